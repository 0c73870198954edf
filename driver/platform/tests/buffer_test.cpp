/*
 * Tests the image buffer in its two forms, process memory and a temporary file, and the file
 * window beneath the second. A replaced allocator that always fails forces the buffer into its
 * file, and a child process with limited address space forces the window to shrink. Files are made
 * in the current folder, and several tests check that they are gone once their owner is closed or
 * destroyed.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "kx_scanner.h"
#include "platform/file_map.h"
#include "platform/tiny_buffer.h"

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string here() {
  char cwd[4096];
  return getcwd(cwd, sizeof(cwd)) ? cwd : ".";
}

TEST(TinyBuffer, MemoryBufferLowersLength) {
  tiny_buffer buf(1000);
  buf.init(here(), "usb", "jpg", 1);
  EXPECT_TRUE(buf.file().empty());
  uint32_t len = 100;
  uint8_t* p = buf.data(990, &len);
  ASSERT_NE(p, nullptr);
  // 990 + 100 passes the end of the 1000 bytes, so only 10 are left. Offset 1000 itself is already
  // outside and gives null.
  EXPECT_EQ(len, 10u);
  EXPECT_EQ(p[9], 0);
  len = 100;
  EXPECT_EQ(buf.data(1000, &len), nullptr);
  EXPECT_TRUE(buf.reload());
}

// The allocator is set for the class, not for one buffer, so TearDown must put the default back or
// later tests would fail to allocate too.
struct failing_allocation : ::testing::Test {
  static void* fail(size_t, size_t) { return nullptr; }
  void SetUp() override { tiny_buffer::set_allocator(fail); }
  void TearDown() override { tiny_buffer::set_allocator(nullptr); }
};

TEST_F(failing_allocation, FallsBackToAFileThatGoesWithTheBuffer) {
  const std::string path = here() + "/usb_00007.jpg";
  {
    tiny_buffer buf(100000);
    // The folder has a trailing "/" here and none in the next test; both must give a path with a
    // single one. The number 7 is padded to five digits.
    buf.init(here() + "/", "usb", "jpg", 7);
    EXPECT_EQ(buf.file(), path);
    ASSERT_TRUE(exists(path));
    uint32_t len = 100000;
    uint8_t* p = buf.data(0, &len);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(len, 100000u);
    // A pattern that depends on the position shows up wrong offsets: the last byte, 99999 * 7 cut
    // to eight bits, is 89.
    for (uint32_t i = 0; i < len; ++i) p[i] = static_cast<uint8_t>(i * 7);
    ASSERT_TRUE(buf.reload());
    len = 10;
    p = buf.data(99995, &len);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(len, 5u);
    EXPECT_EQ(p[4], static_cast<uint8_t>(99999 * 7));
    len = 10;
    EXPECT_EQ(buf.data(100000, &len), nullptr);
  }
  EXPECT_FALSE(exists(path));
}

// With neither memory nor a usable file, init() reports nothing; the failure shows as null from
// data().
TEST_F(failing_allocation, DefaultNamesAndNoFolder) {
  {
    tiny_buffer buf(10);
    buf.init(here());
    EXPECT_EQ(buf.file(), here() + "/mapf_00000.tmp");
  }
  tiny_buffer none(10);
  none.init("");
  uint32_t len = 1;
  EXPECT_EQ(none.data(0, &len), nullptr);
  tiny_buffer missing(10);
  missing.init(here() + "/no-such-folder", "final", "dat", 3);
  EXPECT_EQ(missing.data(0, &len), nullptr);
}

TEST(FileMap, OpenMapAndClose) {
  file_map map;
  const uint32_t g = map.granularity();
  ASSERT_EQ(g, static_cast<uint32_t>(sysconf(_SC_PAGESIZE)));
  const std::string path = here() + "/window.dat";
  // The 100 extra bytes make the last page a partial one. With 4096-byte pages the file has 12388
  // bytes.
  const uint32_t size = 3 * g + 100;
  ASSERT_EQ(map.open(path, size), 0);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, size);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  EXPECT_EQ(map.map(size), SCANNER_ERR_OUT_OF_RANGE);
  ASSERT_EQ(map.map(2 * g + 5), 0);
  // The start is rounded down from 2g + 5 to 2g, which leaves g + 100 bytes to the end of the
  // file.
  EXPECT_EQ(map.view_offset(), 2 * g);
  EXPECT_EQ(map.view_size(), g + 100);

  // Below the window: the map moves back; the length stays as asked.
  uint32_t len = 50;
  uint8_t* p = map.buffer(10, &len);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(len, 50u);
  EXPECT_EQ(map.view_offset(), 0u);
  memset(p, 0xAB, 50);
  len = 1000;
  // The window now starts at 0 and holds the whole file, so this needs no remapping; only the
  // length is lowered to the last 10 bytes.
  EXPECT_NE(map.buffer(size - 10, &len), nullptr);
  EXPECT_EQ(len, 10u);
  EXPECT_EQ(map.buffer(size, &len), nullptr);

  map.close();
  EXPECT_FALSE(exists(path));
  EXPECT_EQ(map.size(), 0u);
  EXPECT_EQ(map.open(here() + "/no-such-folder/x.dat", 10), SCANNER_ERR_INSUFFICIENT_MEMORY);
}

TEST(FileMap, DoesNotFollowALinkToAnotherFile) {
  const std::string target = here() + "/target.txt";
  std::ofstream(target) << "keep";
  const std::string link = here() + "/link.dat";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  file_map map;
  // Opening truncates, so following the link would have emptied the target. The text read back
  // below proves that it did not.
  EXPECT_EQ(map.open(link, 4096), SCANNER_ERR_INSUFFICIENT_MEMORY);
  std::ifstream in(target);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "keep");
}

// The address space of the process, in bytes.
size_t address_space() {
  // The first field of statm is the total size in pages. The result is 0 when it cannot be read.
  FILE* f = fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  if (f) {
    if (fscanf(f, "%lu", &pages) != 1) pages = 0;
    fclose(f);
  }
  return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Runs in a child whose address space is limited; exits 0 when all holds.
void shrinking_windows(const std::string& path) {
  file_map map;
  const uint32_t g = map.granularity();
  const uint32_t size = 64u << 20;
  // Each check has its own exit code, since the code is all that the parent sees of a failure.
  if (map.open(path, size) != 0) _exit(10);
  rlimit limit{};
  // Only 8 MiB more may be mapped, so the 64 MiB file cannot fit in one window. The hard limit is
  // lowered too, which an ordinary process cannot undo; hence the child process.
  limit.rlim_cur = limit.rlim_max = address_space() + (8u << 20);
  if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(11);

  if (map.map(0) != 0) _exit(12);
  const uint32_t window = map.view_size();
  // The window must have shrunk, yet still be made of whole pages.
  if (window == 0 || window >= size || window % g != 0) _exit(13);

  // Beyond the window: remapped so that the window holds the offset, the
  // length lowered to the window's end.
  const uint32_t offset = 40u << 20;
  // 24 MiB of the file lie beyond this offset, so if the 20 MiB are lowered, it is the window's
  // end that does it and not the file's.
  uint32_t len = 20u << 20;
  uint8_t* p = map.buffer(offset, &len);
  if (!p) _exit(14);
  if (map.view_offset() != offset / g * g) _exit(15);
  if (map.view_size() % g != 0) _exit(16);
  if (len != map.view_offset() + map.view_size() - offset) _exit(17);
  // Writing the last byte promised would crash the child if the reported length went past the
  // mapping.
  p[len - 1] = 1;
  _exit(0);
}

TEST(FileMapDeathTest, ShrinksWindowsWhenAddressSpaceIsShort) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizers reserve more address space than the limit allows";
#endif
  // This style runs the test program anew for the child instead of only forking, so the child does
  // not depend on threads of the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(shrinking_windows(here() + "/big.dat"), ::testing::ExitedWithCode(0), "");
}

}  // namespace
