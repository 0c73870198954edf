/*
 * Each test writes a small settings file into the working folder and reads it back through
 * read_string. One file with many odd lines covers the lookup rules; the others cover a missing
 * file, the length limit and files that must not be read at all.
 */
#include "private_profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace {

std::string write_file(const std::string& name, const std::string& text) {
  // The unnamed stream closes at the end of this statement, so the text is on disk before the name
  // is returned.
  std::ofstream(name, std::ios::binary) << text;
  return name;
}

using kx::profile::read_string;

TEST(PrivateProfile, LookupRules) {
  const std::string file = write_file("rules.cfg",
                                      "\xEF\xBB\xBF[Log]\r\n"
                                      "  Type = console  \r\n"
                                      "level=warning\r\n"
                                      "level=fatal\r\n"
                                      "; path=commented\r\n"
                                      "quoted=\"  spaced \"\r\n"
                                      "single='x'\r\n"
                                      "mixed=\"x'\r\n"
                                      "empty=\r\n"
                                      "noequal\r\n"
                                      "two==b=c\r\n"
                                      "[ other ] trailing text\n"
                                      "key=value\n"
                                      "[log]\n"
                                      "path=second section\n");
  // The fallback "default" for "path" shows two rules at once: the commented line does not count,
  // and neither does the second section named "log".
  struct row {
    const char* section;
    const char* key;
    const char* expected;
  } rows[] = {
      {"log", "type", "console"}, {"LOG", "TYPE", "console"},     {"log", "level", "warning"},
      {"log", "path", "default"}, {"log", "quoted", "  spaced "}, {"log", "single", "x"},
      {"log", "mixed", "\"x'"},   {"log", "empty", ""},           {"log", "noequal", "default"},
      {"log", "two", "=b=c"},     {"other", "key", "value"},      {"missing", "key", "default"},
  };
  for (const auto& r : rows)
    EXPECT_EQ(read_string(file, r.section, r.key, "default"), r.expected)
        << r.section << "/" << r.key;
}

TEST(PrivateProfile, MissingFileAndLengthLimit) {
  EXPECT_EQ(read_string("no-such.cfg", "log", "type", "file"), "file");
  // The value of 300 characters is longer than the default limit of 259, so the first check sees
  // exactly 259 of them.
  const std::string file = write_file("long.cfg", "[a]\nk=" + std::string(300, 'v') + "\n");
  EXPECT_EQ(read_string(file, "a", "k"), std::string(259, 'v'));
  EXPECT_EQ(read_string(file, "a", "k", "", 5), "vvvvv");
}

// What cannot be a settings file reads as a missing one, at once: a FIFO
// would block the reader, a huge file stall it.
TEST(PrivateProfile, FifoOrHugeFileGivesTheFallback) {
  // mkfifo fails when the name exists, so the working folder must not hold one yet.
  ASSERT_EQ(mkfifo("fifo.cfg", 0600), 0);
  EXPECT_EQ(read_string("fifo.cfg", "log", "type", "file"), "file");
  write_file("huge.cfg", "[log]\ntype=none\n");
  // The file grows to 64 MiB, past the reader's 4 MiB limit, but still begins with a valid entry.
  // Getting "file" and not "none" shows that it was refused for its size.
  ASSERT_EQ(truncate("huge.cfg", off_t(64) << 20), 0);
  EXPECT_EQ(read_string("huge.cfg", "log", "type", "file"), "file");
}

}  // namespace
