// Hostile files made here, a few bytes each claiming huge pictures: every
// load ends with its format's error, in a child process whose peak memory
// stays small (and whose address space is limited outside the sanitizer).
#include "fmt_test_util.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// In kibibytes, so 300 MiB. One 16384 x 16384 picture at 24 bits needs 16384 * 16384 * 3 =
// 805306368 bytes, or 768 MiB, so a load that allocates and touches its pixels lands far above the
// limit.
constexpr long kPeakLimitKb = 300 * 1024;

// Overwrites two bytes in place, high byte first: 16000 is 0x3E80 and becomes 3E 80. The string
// must already reach past at + 1, since operator[] does not grow it.
void Put16Be(std::string* s, size_t at, uint32_t v) {
  (*s)[at] = char(v >> 8);
  (*s)[at + 1] = char(v);
}
std::string Le16(uint32_t v) { return std::string{char(v), char(v >> 8)}; }
// The narrowing to char drops the higher bits, so no masks are needed: 0x00FFFFFF becomes FF FF FF
// 00.
std::string Le32(uint32_t v) { return Le16(v) + Le16(v >> 16); }
std::string Be32(uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// The CRC-32 that PNG prescribes, bit by bit with the reflected polynomial, starting from all ones
// and inverted at the end. The chunks need correct sums, or a decoder could reject the file for
// its checksum and never get to the claimed size.
uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFF;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

std::string PngChunk(const std::string& type, const std::string& data) {
  // The length counts the data alone, while the checksum covers type and data together.
  return Be32(uint32_t(data.size())) + type + data + Be32(Crc32(type + data));
}

// 24-bit, 16384 x 16384, 16 bytes of pixels.
std::string HugeBmp() {
  const uint32_t side = 16384;
  // Pixels start at 14 + 40 = 54 and the file ends at 54 + 16 = 70, so the offsets are consistent
  // and only the dimensions overstate what is there.
  std::string s = "BM" + Le32(70) + Le32(0) + Le32(54);
  s += Le32(40) + Le32(side) + Le32(side) + Le16(1) + Le16(24) + Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(0) +
       Le32(0);
  return s + std::string(16, '\x7f');
}

// RLE8, 16384 x 16384, a two-colour table and a stream that ends at once.
std::string HugeRleBmp() {
  const uint32_t side = 16384;
  // The table of two 4-byte colours moves the pixel offset to 54 + 8 = 62, and the two stream
  // bytes make the file 64 long.
  std::string s = "BM" + Le32(64) + Le32(0) + Le32(62);
  s += Le32(40) + Le32(side) + Le32(side) + Le16(1) + Le16(8) + Le32(1) + Le32(2) + Le32(0) + Le32(0) + Le32(2) +
       Le32(0);
  // The explicit length keeps the leading zero byte, which would otherwise end the literal. In
  // RLE8 the pair 0, 1 marks the end of the bitmap.
  return s + Le32(0) + Le32(0x00FFFFFF) + std::string("\0\x01", 2);
}

// RGB, 16384 x 16384, one tiny compressed block of image data.
std::string HugePng() {
  // After the two sides come bit depth 8, colour type 2 (RGB), and zeros for compression, filter
  // and interlace.
  std::string ihdr = Be32(16384) + Be32(16384) + std::string{8, 2, 0, 0, 0};
  const std::string idat("\x78\x9c\x63\x60\x00\x00\x00\x02\x00\x01", 10);
  return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) + PngChunk("IDAT", idat) +
         PngChunk("IEND", "");
}

// 8-bit gray, 16384 x 16384, one uncompressed strip of 10 bytes.
std::string HugeTiff() {
  const uint16_t entries = 8;
  std::string s = "II" + Le16(42) + Le32(8) + Le16(entries);
  // Header 8, entry count 2, eight entries of 12 bytes and the 4-byte offset of the next
  // directory: the strip starts at 110. Adding an entry means raising the count above, or this
  // offset points into the directory.
  const uint32_t dataAt = 8 + 2 + entries * 12 + 4;
  // Each entry holds one value. Type 3 is a 16-bit value that sits in the first half of the 4-byte
  // field, so it is padded behind; type 4 fills the field.
  const auto entry = [](uint16_t tag, uint16_t type, uint32_t value) {
    return Le16(tag) + Le16(type) + Le32(1) + (type == 3 ? Le16(value) + Le16(0) : Le32(value));
  };
  // TIFF wants directory entries in ascending tag order. Tag 278 puts all 16384 rows in one strip,
  // and tag 279 admits that the strip has 10 bytes.
  s += entry(256, 4, 16384) + entry(257, 4, 16384) + entry(258, 3, 8) + entry(259, 3, 1) + entry(262, 3, 1) +
       entry(273, 4, dataAt) + entry(278, 4, 16384) + entry(279, 4, 10);
  return s + Le32(0) + std::string(10, '\x40');
}

// A screen of 16384 x 16384 over one pixel of frame.
std::string HugeScreenGif() {
  // The lengths 9 and 16 are spelled out because the literals contain zero bytes. The flag byte
  // 0x80 announces a colour table of two entries, the six bytes after the background and aspect
  // bytes.
  return "GIF89a" + Le16(16384) + Le16(16384) + std::string("\x80\0\0" "\0\0\0\xff\xff\xff", 9) +
         std::string("\x2c\0\0\0\0\x01\0\x01\0\0" "\x02\x02\x44\x01\0" "\x3b", 16);
}

// A small JPEG of our writer whose frame header is made to claim the size.
std::string JpegClaiming(uint32_t width, uint32_t height, bool progressive) {
  const std::string small = TempPath("small.jpg");
  Image image = MakeImage(32, 32, KXBASE_IMGTYPE_RGB);
  EXPECT_EQ(KxImgFmt_SaveJpegImage(image.get(), nullptr, small.c_str()), 0);
  std::string s = ReadFile(small);
  if (progressive) {
    // jpegtran rearranges the same coefficients into several scans, so the frame marker becomes FF
    // C2 where a baseline file has FF C0.
    Shell("jpegtran -progressive '" + small + "' > '" + small + ".p'");
    s = ReadFile(small + ".p");
  }
  const size_t sof = s.find(progressive ? "\xff\xc2" : "\xff\xc0");
  EXPECT_NE(sof, std::string::npos);
  // Behind the marker (2 bytes), the segment length (2) and the sample precision (1) comes the
  // height at 5, then the width at 7.
  Put16Be(&s, sof + 5, height);
  Put16Be(&s, sof + 7, width);
  return s;
}

// One page; the box and the claimed page count are given.
std::string SmallPdf(const std::string& box, const std::string& count) {
  std::string s = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  const std::string objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count " + count + " >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [" + box + "] /Contents 4 0 R >>",
      "<< /Length 0 >>\nstream\n\nendstream",
  };
  for (size_t i = 0; i < 4; ++i) {
    // The offset is taken before the object is appended, because the cross-reference table must
    // give the byte where each "N 0 obj" begins.
    offsets.push_back(s.size());
    s += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = s.size();
  s += "xref\n0 5\n0000000000 65535 f \n";
  for (size_t o : offsets) {
    char line[32];
    // A cross-reference entry is exactly 20 bytes: 10 digits, space, 5 digits, space, letter, and
    // a two-byte line end, here space and newline. Readers may seek by that size, so the trailing
    // space matters.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
    s += line;
  }
  return s + "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

struct ChildRun {
  bool exited = false;
  int code = -1;
  long peakKb = 0;  // beyond what the test process held at the fork
};

long RssKb() {
  // On Linux ru_maxrss is a high-water mark in kibibytes, the unit of kPeakLimitKb.
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  return self.ru_maxrss;
}

// Runs the load in a child and reports its result and its peak memory.
ChildRun InChild(const std::function<int()>& load) {
  const long before = RssKb();
  const pid_t child = fork();
  if (child == 0) {
    // AddressSanitizer reserves terabytes of address space for its shadow memory, so a 4 GiB limit
    // would break the child there. The cast to rlim_t comes before the shift, as 4 << 30 does not
    // fit an int.
    if (!kSanitized) {
      const rlimit rl{rlim_t(4) << 30, rlim_t(4) << 30};
      setrlimit(RLIMIT_AS, &rl);
    }
    // _exit leaves without running the exit handlers and static destructors copied from the test
    // process. A parent sees only the low 8 bits of an exit status, so the code is cut here and
    // the expected code is cut the same way: 300 would arrive as 44.
    _exit(load() & 0xFF);
  }
  int status = 0;
  rusage usage{};
  // wait4 gives the usage of this one child. RUSAGE_CHILDREN would give the largest of all
  // children waited for, so one heavy case would spoil those after it.
  wait4(child, &status, 0, &usage);
  ChildRun r;
  r.exited = WIFEXITED(status);
  // A child killed by a signal has no exit status and keeps -1, with exited false.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.peakKb = usage.ru_maxrss - before;
  return r;
}

int LoadImage(const std::function<int(KxImage*)>& load) {
  KxImage image = nullptr;
  const int rc = load(&image);
  KxBase_DestroyImage(image);
  return rc;
}

TEST(Hostile, small_files_claiming_huge_pictures_fail_without_taking_the_memory) {
  const std::string bmp = TempPath("huge.bmp"), png = TempPath("huge.png"), tif = TempPath("huge.tif"),
                    jpg = TempPath("huge.jpg"), progressive = TempPath("huge-p.jpg"), pdf = TempPath("huge.pdf"),
                    gif = TempPath("huge.gif"), rle = TempPath("huge-rle.bmp");
  // The files are written before any fork, so the children's figures contain the loads and not the
  // making of the files.
  WriteFile(bmp, HugeBmp());
  WriteFile(png, HugePng());
  WriteFile(tif, HugeTiff());
  WriteFile(jpg, JpegClaiming(16000, 16000, false));
  // A progressive file makes libjpeg keep the coefficients of the whole picture across its scans,
  // so it can run out of memory even when rows are decoded one at a time.
  WriteFile(progressive, JpegClaiming(20000, 20000, true));
  // 7200 points are 100 inches, which at 200 dpi makes 20000 pixels a side.
  WriteFile(pdf, SmallPdf("0 0 7200 7200", "1"));
  WriteFile(gif, HugeScreenGif());
  WriteFile(rle, HugeRleBmp());
  struct Case {
    const char* name;
    std::function<int(KxImage*)> load;
    int code;
  } cases[] = {
      {"bmp", [&](KxImage* i) { return KxImgFmt_LoadBmpImage(bmp.c_str(), nullptr, 0, 0, i); }, KXIMGFMT_ERR_FAIL},
      {"rle bmp", [&](KxImage* i) { return KxImgFmt_LoadBmpImage(rle.c_str(), nullptr, 0, 0, i); },
       KXIMGFMT_ERR_FAIL},
      {"png", [&](KxImage* i) { return KxImgFmt_LoadPngImage(png.c_str(), nullptr, 0, 0, i); }, KXBASE_ERR_FAIL},
      {"tiff", [&](KxImage* i) { return KxImgFmt_LoadTiffImage(tif.c_str(), nullptr, 0, 0, i); }, KXIMGFMT_ERR_FAIL},
      {"jpeg", [&](KxImage* i) { return KxImgFmt_LoadJpegImage(jpg.c_str(), nullptr, 0, 0, i); }, KXIMGFMT_ERR_FAIL},
      {"progressive jpeg",
       [&](KxImage* i) { return KxImgFmt_LoadJpegImage(progressive.c_str(), nullptr, 0, 0, i); }, KXIMGFMT_ERR_FAIL},
      {"pdf at 200 dpi", [&](KxImage* i) { return KxImgFmt_LoadPdfImage(pdf.c_str(), nullptr, 0, 0, i); },
       KXIMGFMT_ERR_FAIL},
      // The way OFD pages are decoded.
      {"progressive jpeg in memory",
       [&](KxImage* i) {
         const std::string bytes = ReadFile(progressive);
         KxBuffer buffer = nullptr;
         // The string outlives the buffer made over it, so this holds whether or not the buffer
         // copies its data.
         KxBase_CreateBufferWithData(const_cast<char*>(bytes.data()), bytes.size(), &buffer);
         const int rc = KxImgFmt_LoadJpegImageFromBuffer(buffer, nullptr, 0, 0, i);
         KxBase_DestroyBuffer(buffer);
         return rc;
       },
       KXIMGFMT_ERR_FAIL},
      {"gif screen", [&](KxImage* i) { return KxImgFmt_LoadGifImage(gif.c_str(), nullptr, nullptr, 0, 0, i); },
       KXBASE_ERR_FILEERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildRun r = InChild([&] { return LoadImage(c.load); });
    ASSERT_TRUE(r.exited) << "the load crashed";
    EXPECT_EQ(r.code, c.code & 0xFF);
    EXPECT_LT(r.peakKb, kPeakLimitKb);
  }
  // The information of each stays readable: only the pixels are refused.
  KxBmpLoadInfo bi{};
  // With a null image pointer the load stops at the information, so the same file that failed
  // above returns 0.
  EXPECT_EQ(KxImgFmt_LoadBmpImage(bmp.c_str(), &bi, 0, 0, nullptr), 0);
  EXPECT_EQ(bi.width, 16384u);
  KxJpegLoadInfo ji{};
  EXPECT_EQ(KxImgFmt_LoadJpegImage(progressive.c_str(), &ji, 0, 0, nullptr), 0);
  EXPECT_EQ(ji.width, 20000u);
  KxPdfPageInfo pi{};
  EXPECT_EQ(KxImgFmt_LoadPdfImage(pdf.c_str(), &pi, 0, 0, nullptr), 0);
  // The page size is reported in points, not in the 20000 pixels of a 200 dpi rendering.
  EXPECT_EQ(pi.width, 7200u);
}

TEST(Hostile, a_pdf_page_count_is_the_pages_that_are_there) {
  const std::string pdf = TempPath("count.pdf");
  for (const char* claimed : {"2147483647", "1", "0"}) {
    SCOPED_TRACE(claimed);
    WriteFile(pdf, SmallPdf("0 0 612 792", claimed));
    KxPdfReader reader = nullptr;
    ASSERT_EQ(KxImgFmt_OpenPdfReader(pdf.c_str(), &reader), 0);
    // Starts at a value no case expects, so a call that leaves it unwritten is noticed.
    uint32_t count = 99;
    EXPECT_EQ(KxImgFmt_GetPdfPageCount(reader, &count), 0);
    // A count below the pages there stays: MuPDF finds no more.
    EXPECT_EQ(count, std::string(claimed) == "0" ? 0u : 1u);
    KxImgFmt_ClosePdfReader(reader);
  }
}

}  // namespace
