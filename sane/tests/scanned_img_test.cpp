// The scanned page: its BMP file image as outside readers see it, row and
// pixel order by transfer mechanism, memory versus mapped file, views under
// an address-space limit, and files under a full disk or shared names.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <regex>
#include <vector>

#include "image_storage.h"
#include "scanned_img.h"
#include "test_support.h"
#include "twain_log.h"

using sane_test::fresh_folder;
using sane_test::read_file;
using sane_test::run;
using sane_test::write_file;

namespace {

// Drops the test's reference at the end of a scope.
struct img_ref {
  // Takes over the caller's reference without adding one, so an img_ref must not be copied: each
  // copy would release the same reference again.
  explicit img_ref(scanned_img* p) : img(p) {}
  ~img_ref() {
    if (img) img->release();
  }
  scanned_img* operator->() const { return img; }
  scanned_img* img;
};

SANE_Parameters page_params(SANE_Frame format, int depth, int width, int lines, int bpl) {
  SANE_Parameters p{};
  p.format = format;
  p.last_frame = SANE_TRUE;
  p.depth = depth;
  p.pixels_per_line = width;
  p.lines = lines;
  p.bytes_per_line = bpl;
  return p;
}

// Rows whose every byte tells row and column apart.
std::vector<unsigned char> pattern(int lines, int bpl) {
  std::vector<unsigned char> bytes(static_cast<size_t>(lines) * bpl);
  // Row 1, column 2 holds 37 + 22 + 1 = 60. Values wrap at 256, so a row repeats itself after 256
  // columns.
  for (int r = 0; r < lines; ++r)
    for (int c = 0; c < bpl; ++c) bytes[static_cast<size_t>(r) * bpl + c] = static_cast<unsigned char>(r * 37 + c * 11 + 1);
  return bytes;
}

// Goes through read() instead of opening a file, so it works for pages in memory and in mapped
// files alike. The length passed in is the room available and comes back as the count copied. The
// checks are EXPECT because ASSERT cannot be used in a function that returns a value.
std::string stored_bytes(scanned_img* img) {
  std::string bytes(static_cast<size_t>(img->bytes()), '\0');
  uint64_t length = bytes.size();
  EXPECT_EQ(img->read(&bytes[0], &length, 0), 0);
  EXPECT_EQ(length, bytes.size());
  return bytes;
}

// Each byte passes through unsigned char first; a plain char of 0x80 or more could be
// sign-extended and spoil the higher bytes. Example: 23 2E 00 00 gives 0x2E23, which is 11811.
uint32_t le32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

class ScannedImg : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder carries the running test's name, which keeps the files of different tests apart.
    dir = fresh_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The limit is static and outlives a test, so it is set here and again in TearDown; otherwise
    // a test that lowers it would push the next test's pages into files. 0x63FFFFF is 104857599,
    // one byte below 100 MiB.
    image_storage::set_heap_limit(0x63FFFFF);
  }
  void TearDown() override { image_storage::set_heap_limit(0x63FFFFF); }

  // The caller owns the returned reference and must release it. The size of rows is passed as it
  // is, so a test can hand over fewer bytes than the parameters promise.
  scanned_img* make(const SANE_Parameters& p, const std::vector<unsigned char>& rows, int mechanism,
                    int dpi = 300, const std::string& name = "img_00001.bmp") {
    return new scanned_img(nullptr, &p, rows.data(), rows.size(), dpi, dir + name, mechanism, nullptr);
  }

  // File names are appended with no separator, so the path has to end in a slash.
  std::string dir;
};

TEST_F(ScannedImg, BmpPagesOpenInImageMagickWithSizeDepthAndResolution) {
  struct {
    SANE_Frame format;
    int depth, width, bpl;
    uint32_t palette;
    const char* depth_seen;  // what identify reports
  } cases[] = {
      {SANE_FRAME_GRAY, 1, 2500, 316, 8, "1"},  // the driver pads 1-bit rows to 4 bytes
      {SANE_FRAME_GRAY, 1, 20, 3, 8, "1"},      // rows it did not pad are padded here
      {SANE_FRAME_GRAY, 8, 101, 101, 1024, "8"},
      {SANE_FRAME_RGB, 8, 101, 303, 0, "8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth * (c.format == SANE_FRAME_RGB ? 3 : 1));
    const int lines = 7;
    img_ref img(make(page_params(c.format, c.depth, c.width, lines, c.bpl), pattern(lines, c.bpl), TRANSFER_NATIVE));
    // Rounds a row up to a multiple of 4 bytes, as BMP requires: 3 becomes 4, 101 becomes 104, 303
    // becomes 304, and 316 stays.
    const uint32_t line = (static_cast<uint32_t>(c.bpl) + 3) / 4 * 4;
    // For the 101-pixel gray page this is 54 + 1024 + 104 * 7 = 1806 bytes. It is an ASSERT
    // because the header reads below index into these bytes.
    ASSERT_EQ(img->bytes(), 54u + c.palette + line * lines);
    EXPECT_EQ(img->header_size(), static_cast<int>(54 + c.palette));
    EXPECT_EQ(img->pixel_offset(), 54u + c.palette);
    EXPECT_EQ(img->line_bytes(), static_cast<int>(line));
    EXPECT_STREQ(img->file(), "");

    const std::string b = stored_bytes(img.img);
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(le32(b, 2), img->bytes());
    EXPECT_EQ(le32(b, 10), 54u + c.palette);
    EXPECT_EQ(le32(b, 14), 40u);
    EXPECT_EQ(le32(b, 34), line * lines);
    // BMP stores resolution in pixels per metre: 300 / 0.0254 is 11811 after rounding.
    EXPECT_EQ(le32(b, 38), 11811u);
    EXPECT_EQ(le32(b, 42), 11811u);
    if (c.depth == 1) {
      // Two palette entries of four bytes each: 0 is black, 1 is white. The explicit length of 8
      // is needed because the literal contains zero bytes.
      EXPECT_EQ(b.substr(54, 8), std::string("\0\0\0\0\xFF\xFF\xFF\0", 8));
    }
    if (c.palette == 1024) {
      // Entry 200 starts at 54 + 800 and reads 0x00C8C8C8: blue, green and red are all 200, and
      // the fourth byte is 0.
      EXPECT_EQ(le32(b, 54 + 4 * 200), 200u * 0x010101);
    }

    const std::string file = dir + "page.bmp";
    write_file(file, b);
    // The resolution is reported per centimetre, 118.11, so multiplying by 100 gives 11811 again.
    // Error output is merged into the result, so a failed command shows up in the comparison.
    const std::string seen = run("identify -format '%m %w %h %z %[fx:round(resolution.x*100)] %[fx:round(resolution.y*100)] %U' '" +
                                 file + "' 2>&1");
    EXPECT_EQ(seen, "BMP3 " + std::to_string(c.width) + " 7 " + c.depth_seen +
                        " 11811 11811 PixelsPerCentimeter")
        << seen;
  }
}

TEST_F(ScannedImg, NativeIsBottomUpBgrAndMemoryIsTopDownRgb) {
  // 2x2 colour page: row 0 red, green; row 1 blue, white.
  const std::vector<unsigned char> rows = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  const SANE_Parameters p = page_params(SANE_FRAME_RGB, 8, 2, 2, 6);
  img_ref native(make(p, rows, TRANSFER_NATIVE, 200, "native.bmp"));
  img_ref memory(make(p, rows, TRANSFER_MEMORY, 200, "memory.bmp"));

  const std::string n = stored_bytes(native.img);
  const std::string m = stored_bytes(memory.img);
  // Lines of 8 bytes; native: the driver's last row first, in BGR.
  EXPECT_EQ(n.substr(54, 6), std::string("\xFF\0\0\xFF\xFF\xFF", 6));
  // The second stored line is the driver's row 0: red FF 00 00 becomes 00 00 FF, while green reads
  // the same both ways. Only 6 of the 8 bytes are compared; the last two are padding.
  EXPECT_EQ(n.substr(62, 6), std::string("\0\0\xFF\0\xFF\0", 6));
  // Memory transfer keeps the driver's row order and its RGB byte order.
  EXPECT_EQ(m.substr(54, 6), std::string("\xFF\0\0\0\xFF\0", 6));
  EXPECT_EQ(m.substr(62, 6), std::string("\0\0\xFF\xFF\xFF\xFF", 6));

  // An outside reader sees the native page the right way up and in colour.
  const std::string file = dir + "native_out.bmp";
  write_file(file, n);
  EXPECT_EQ(run("convert '" + file + "' -format '%[pixel:p{0,0}] %[pixel:p{1,0}] %[pixel:p{0,1}]' info:"),
            "srgb(255,0,0) srgb(0,255,0) srgb(0,0,255)");
}

TEST_F(ScannedImg, PageOverHeapLimitGoesToMappedFileThatLivesWithTheImage) {
  twain_log::open_in(dir);
  // The limit is 1334 bytes. The small page fits it exactly; one more row makes 54 + 1024 + 320 =
  // 1398 bytes and needs a file.
  image_storage::set_heap_limit(54 + 1024 + 64 * 4);  // exactly one 64x4 gray page
  const SANE_Parameters small = page_params(SANE_FRAME_GRAY, 8, 64, 4, 64);
  const SANE_Parameters large = page_params(SANE_FRAME_GRAY, 8, 64, 5, 64);
  {
    img_ref in_memory(make(small, pattern(4, 64), TRANSFER_NATIVE));
    EXPECT_STREQ(in_memory->file(), "");
  }
  std::string path;
  {
    img_ref in_file(make(large, pattern(5, 64), TRANSFER_NATIVE));
    path = in_file->file();
    EXPECT_EQ(path, dir + "img_00001.bmp");
    // Read while the image is still alive: the file must already hold what read() returns.
    EXPECT_EQ(read_file(path), stored_bytes(in_file.img));
  }
  EXPECT_NE(access(path.c_str(), F_OK), 0) << "deleted with the image";
  // The log is closed before iconv reads it from disk.
  twain_log::close();
  const std::string log = run("iconv -f UTF-16LE -t UTF-8 '" + twain_log::path() + "'");
  EXPECT_NE(log.find("Mapping 1398 bytes to file: " + path + "\r\n"), std::string::npos) << log;
}

TEST_F(ScannedImg, KeepFileDecidesWhetherTheFileOutlivesTheImage) {
  // With a limit of 0 even this tiny page goes to a file, which gives keep_file something to act
  // on.
  image_storage::set_heap_limit(0);
  const SANE_Parameters p = page_params(SANE_FRAME_GRAY, 8, 8, 2, 8);
  for (bool keep : {true, false}) {
    std::string path;
    {
      img_ref img(make(p, pattern(2, 8), TRANSFER_FILE, 200, keep ? "kept.bmp" : "dropped.bmp"));
      path = img->file();
      img->keep_file(true);
      // The second call withdraws the first, so the last value set before release decides.
      if (!keep) img->keep_file(false);
    }
    EXPECT_EQ(access(path.c_str(), F_OK) == 0, keep) << path;
  }
}

TEST_F(ScannedImg, ExactHeapLimitStaysInMemoryAndOneByteMoreIsMapped) {
  twain_log::open_in(dir);
  ASSERT_EQ(image_storage::heap_limit(), 0x63FFFFFu);
  // A plain (non-BMP) format stores rows without header, so a page of one
  // row is exactly its bytes.
  final_image_format jpeg{};
  jpeg.format = 13;
  std::vector<unsigned char> row(104857600, 7);
  SANE_Parameters p = page_params(SANE_FRAME_GRAY, 8, 104857599, 1, 104857599);
  // The buffer holds one byte more than this page needs; the surplus is ignored and bytes()
  // follows the parameters.
  img_ref at_limit(new scanned_img(nullptr, &p, row.data(), row.size(), 200, dir + "a.bmp", 0, &jpeg));
  EXPECT_EQ(at_limit->bytes(), 104857599u);
  EXPECT_STREQ(at_limit->file(), "");
  p = page_params(SANE_FRAME_GRAY, 8, 104857600, 1, 104857600);
  img_ref over(new scanned_img(nullptr, &p, row.data(), row.size(), 200, dir + "b.bmp", 0, &jpeg));
  EXPECT_EQ(over->bytes(), 104857600u);
  EXPECT_EQ(std::string(over->file()), dir + "b.bmp");
  EXPECT_EQ(over->pixel_offset(), 0u);
  twain_log::close();
  const std::string log = run("iconv -f UTF-16LE -t UTF-8 '" + twain_log::path() + "'");
  EXPECT_NE(log.find("Mapping 104857600 bytes to file: " + dir + "b.bmp\r\n"), std::string::npos);
}

TEST_F(ScannedImg, RowsShorterThanTheDriverSaysAreRefused) {
  const SANE_Parameters p = page_params(SANE_FRAME_GRAY, 8, 16, 4, 16);
  // 48 bytes are supplied where 4 rows of 16 need 64. The constructor still yields an object, but
  // an empty one: size 0, no file, and no data from read() or data().
  const std::vector<unsigned char> short_rows(16 * 3);
  img_ref img(make(p, short_rows, TRANSFER_NATIVE));
  EXPECT_EQ(img->bytes(), 0u);
  uint64_t length = 4;
  char buffer[4];
  EXPECT_EQ(img->read(buffer, &length, 0), SCANNER_ERR_NO_DATA);
  int wanted = 4;
  EXPECT_EQ(img->data(0, &wanted), nullptr);
  EXPECT_STREQ(img->file(), "");
}

TEST_F(ScannedImg, ReadAndDataStopAtTheEndOfTheImage) {
  image_storage::set_heap_limit(0);
  const SANE_Parameters p = page_params(SANE_FRAME_GRAY, 8, 16, 4, 16);
  img_ref img(make(p, pattern(4, 16), TRANSFER_MEMORY));
  const uint64_t size = img->bytes();
  std::vector<char> buffer(static_cast<size_t>(size) + 10);
  uint64_t length = size + 10;
  // Asking for 10 bytes too many returns a nonzero code, yet length is set to the count that was
  // really there.
  EXPECT_EQ(img->read(buffer.data(), &length, 0), 0x10C);
  EXPECT_EQ(length, size);
  length = 1;
  EXPECT_EQ(img->read(buffer.data(), nullptr, 0), 0x100);
  int wanted = 1;
  // Offset size is one past the last byte, so there is nothing to point at.
  EXPECT_EQ(img->data(size, &wanted), nullptr);
  wanted = 8;
  const unsigned char* last = img->data(size - 8, &wanted);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(wanted, 8);
}

// Runs fn in a child process; its exit code.
template <class Fn>
int in_child(Fn fn) {
  // Buffered output is flushed before the fork, or parent and child could both write it. The child
  // leaves through _exit, skipping the exit handlers inherited from the test program. A check that
  // fails in the child would not reach the parent, so fn reports through its exit code; death by a
  // signal becomes 128 plus the signal number.
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) _exit(fn());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The first number in statm is the total program size in pages. If it cannot be read the result is
// 0.
long mapped_bytes() {
  long pages = 0;
  FILE* f = fopen("/proc/self/statm", "r");
  if (f) {
    if (fscanf(f, "%ld", &pages) != 1) pages = 0;
    fclose(f);
  }
  return pages * sysconf(_SC_PAGESIZE);
}

TEST_F(ScannedImg, ViewIsHalvedUntilItFitsTheAddressSpace) {
  const uint64_t size = 64 << 20;
  const std::string path = dir + "big.bin";
  const int code = in_child([&] {
    image_storage storage;
    if (!storage.map_file(path, size)) return 10;
    // The view is dropped before the address space is measured, so the 64 MiB are not counted in
    // the limit set next.
    storage.unmap_view();
    rlimit limit{};
    // Leaves about 40 MiB of room: a 64 MiB view cannot fit, half of it can. The limit is set in a
    // child because it would otherwise hamper the tests that follow.
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(mapped_bytes() + (40 << 20));
    if (setrlimit(RLIMIT_AS, &limit) != 0) return 11;
    uint64_t wanted = size;
    if (!storage.view(0, &wanted)) return 12;
    if (wanted >= size || wanted < (16 << 20)) return 13;  // halved, not whole
    std::vector<char> tail(1 << 20);
    uint64_t length = tail.size();
    // The last MiB lies past the first view: a new view is taken for it.
    if (storage.read(tail.data(), &length, size - tail.size()) != 0) return 14;
    return 0;
  });
  EXPECT_EQ(code, 0);
}

TEST_F(ScannedImg, TwoProcessesWithTheSameNamesNeverShareAFile) {
  const int pages = 20;
  auto scan = [&](unsigned char mark) {
    // mark is copied because the parameter is gone once scan returns; the inner function runs
    // later.
    return [&, mark] {
      image_storage::set_heap_limit(0);
      std::vector<scanned_img*> kept;
      std::vector<unsigned char> rows(64 * 64, mark);
      const SANE_Parameters p = page_params(SANE_FRAME_GRAY, 8, 64, 64, 64);
      for (int i = 1; i <= pages; ++i) {
        char name[32];
        snprintf(name, sizeof(name), "img_%05d.bmp", i);
        kept.push_back(new scanned_img(nullptr, &p, rows.data(), rows.size(), 200, dir + name, 0, nullptr));
      }
      int bad = 0;
      // Checked only after all 20 pages exist, so a file overwritten by the other process would
      // show the wrong last byte or size. The number of bad pages becomes the exit code.
      for (scanned_img* img : kept) {
        const std::string bytes = read_file(img->file());
        if (bytes.size() != img->bytes() || static_cast<unsigned char>(bytes.back()) != mark) ++bad;
        img->release();
      }
      return bad;
    };
  };
  fflush(nullptr);
  // Forked directly, since in_child waits for its child and the two scans would then run one after
  // the other.
  const pid_t a = fork();
  if (a == 0) _exit(scan(1)());
  const pid_t b = fork();
  if (b == 0) _exit(scan(2)());
  int sa = 0, sb = 0;
  waitpid(a, &sa, 0);
  waitpid(b, &sb, 0);
  EXPECT_TRUE(WIFEXITED(sa) && WEXITSTATUS(sa) == 0) << sa;
  EXPECT_TRUE(WIFEXITED(sb) && WEXITSTATUS(sb) == 0) << sb;
  EXPECT_EQ(run("ls '" + dir + "' | wc -l"), "0\n") << "every file went with its image";
}

// A disk that fills up: a small tmpfs in a private mount namespace when the
// test may mount, else a file-size limit, which fails the allocation the same
// way. Exit 0 (tmpfs) or 1 (size limit) when the page was dropped cleanly.
TEST_F(ScannedImg, FullDiskDropsThePageWithoutACrash) {
  const std::string mount_point = dir + "small/";
  mkdir(mount_point.c_str(), 0700);
  const int code = in_child([&] {
    // By default, exceeding the file-size limit kills the process with this signal. Ignored, the
    // call fails with an error instead, which is the case under test.
    signal(SIGXFSZ, SIG_IGN);
    int how = 0;
    // The mounts are made private first, so the tmpfs does not spread to the parent's namespace.
    // It disappears when the child ends.
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=1m") != 0) {
      rlimit limit{};
      limit.rlim_cur = limit.rlim_max = 1 << 20;
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 20;
      how = 1;
    }
    image_storage::set_heap_limit(0);
    std::vector<unsigned char> rows(600 * 1024, 9);
    const SANE_Parameters p = page_params(SANE_FRAME_GRAY, 8, 1024, 600, 1024);
    auto* first = new scanned_img(nullptr, &p, rows.data(), rows.size(), 200, mount_point + "img_00001.bmp", 0, nullptr);
    // Each page takes 615478 bytes, so two exceed the 1 MiB tmpfs. The size limit counts per file,
    // and the second page would fit under it, so it is made only on tmpfs.
    auto* second = how == 0 ? new scanned_img(nullptr, &p, rows.data(), rows.size(), 200,
                                              mount_point + "img_00002.bmp", 0, nullptr)
                            : nullptr;
    rows.resize(1200 * 1024);
    const SANE_Parameters big = page_params(SANE_FRAME_GRAY, 8, 1024, 1200, 1024);
    // At 1229878 bytes this page is over 1 MiB by itself and must fail in both setups.
    auto* too_big = new scanned_img(nullptr, &big, rows.data(), rows.size(), 200, mount_point + "img_00003.bmp", 0, nullptr);
    int result = how;
    if (first->bytes() == 0 || too_big->bytes() != 0 || (second && second->bytes() != 0)) result = 21;
    // A dropped page must not leave a partial file behind.
    if (access((mount_point + "img_00003.bmp").c_str(), F_OK) == 0) result = 22;
    first->release();
    if (second) second->release();
    too_big->release();
    return result;
  });
  // 20 means the limit could not be set, 21 a page wrongly kept or lost, 22 a leftover file, and
  // values above 128 a crash.
  ASSERT_TRUE(code == 0 || code == 1) << code;
  RecordProperty("full_disk", code == 0 ? "tmpfs" : "RLIMIT_FSIZE");
}

}  // namespace
