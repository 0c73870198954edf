// Reading files whole: what stands in place of a file, size caps, links.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "regular_file.h"

using kx::files::read_regular;
using kx::files::read_status;

namespace {

std::string folder() { return std::string(std::getenv("TMPDIR")) + "/"; }

void write(const std::string& path, const std::string& text) {
  // The temporary stream is destroyed at the end of the statement, so the text is flushed and the
  // file closed before the caller reads it.
  std::ofstream(path, std::ios::binary) << text;
}

TEST(regular_file, only_a_regular_file_within_its_cap_is_read) {
  const std::string dir = folder();
  write(dir + "small", "12345");
  // One byte more than the cap of 4096 used below.
  write(dir + "big", std::string(4097, 'x'));
  ASSERT_EQ(mkfifo((dir + "fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((dir + "folder").c_str(), 0700), 0);
  ASSERT_EQ(symlink((dir + "small").c_str(), (dir + "link").c_str()), 0);
  // The link appears twice: followed, it reads its target; with no_follow it is refused. /dev/zero
  // reports size 0 and would pass the size check, so only the check for a regular file stops an
  // endless read.
  struct row {
    std::string path;
    bool no_follow;
    read_status expected;
  } rows[] = {
      {dir + "small", false, read_status::ok},
      {dir + "link", false, read_status::ok},
      {dir + "link", true, read_status::not_regular},
      {dir + "big", false, read_status::too_large},
      // A FIFO would block a plain open until a writer comes: refused at once.
      {dir + "fifo", false, read_status::not_regular},
      {"/dev/zero", false, read_status::not_regular},
      {dir + "folder", false, read_status::not_regular},
      {dir + "missing", false, read_status::missing},
      {dir + "missing/below", false, read_status::missing},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.path);
    // A preset text shows that a failed read leaves out untouched, not merely empty.
    std::string out = "kept";
    EXPECT_EQ(read_regular(r.path, 4096, out, r.no_follow), r.expected);
    EXPECT_EQ(out, r.expected == read_status::ok ? "12345" : "kept");
  }
}

}  // namespace
