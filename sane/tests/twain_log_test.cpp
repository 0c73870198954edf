// The TWAIN log: UTF-16LE with one byte-order mark, a header per opening, a
// separator on later openings, the level from "debug.cfg", the restart past
// 10 MiB, and writers on many threads while it closes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <regex>
#include <thread>
#include <vector>

#include "test_support.h"
#include "twain_log.h"
#include "utf16_text.h"

using sane_test::fresh_folder;
using sane_test::read_file;
using sane_test::run;
using sane_test::write_file;

namespace {

// The ASCII text of UTF-16LE bytes after the mark ('?' for anything else).
std::string ascii_of(const std::string& bytes) {
  // Each two-byte unit gives one character, so character k comes from byte 2 + 2k. Input of two
  // bytes or fewer gives an empty text.
  std::string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    text += bytes[i + 1] == 0 && static_cast<unsigned char>(bytes[i]) < 0x80 ? bytes[i] : '?';
  return text;
}

// Gives each test a folder named after it, with Log/ and config/ side by side, the layout in which
// the level is read from config/debug.cfg. The log is shared by the whole process, so TearDown
// closes it even when a failed ASSERT left the test early.
class TwainLog : public ::testing::Test {
 protected:
  void SetUp() override {
    base = fresh_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    log_dir = base + "Log/";
    mkdir(log_dir.c_str(), 0700);
    mkdir((base + "config/").c_str(), 0700);
  }
  void TearDown() override { twain_log::close(); }

  void set_level(const std::string& folder, const std::string& level) {
    write_file(folder + "debug.cfg", "[log]\ntwain-level=" + level + "\n");
  }
  std::string file() { return twain_log::path(); }

  std::string base, log_dir;
};

TEST_F(TwainLog, FirstOpeningWritesMarkAndHeaderThatOutsideToolsRead) {
  twain_log::open_in(log_dir);
  ASSERT_TRUE(twain_log::is_open());
  twain_log::line(1, "hello %s\r\n", "world");
  twain_log::close();

  EXPECT_EQ(file(), log_dir + "t_sane_log_twain.log");
  const std::string bytes = read_file(file());
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE"));
  const std::string kind = run("file -b '" + file() + "'");
  EXPECT_TRUE(std::regex_search(kind, std::regex("UTF-16")) &&
              std::regex_search(kind, std::regex("little-endian", std::regex::icase)))
      << kind;

  // Converting from UTF-16LE keeps the mark as a character at the start of the text, so the
  // pattern below is not anchored there.
  const std::string text = run("iconv -f UTF-16LE -t UTF-8 '" + file() + "'");
  const std::regex header("==================\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d---> - 1, Proc " +
                          std::to_string(getpid()) + "==================\r\nhello world\r\n$");
  EXPECT_TRUE(std::regex_search(text, header)) << text;
}

TEST_F(TwainLog, LaterOpeningAppendsSeparatorWithoutSecondMark) {
  twain_log::open_in(log_dir);
  twain_log::close();
  const size_t first_size = read_file(file()).size();
  twain_log::open_in(log_dir);
  twain_log::close();

  const std::string bytes = read_file(file());
  EXPECT_EQ(bytes.find("\xFF\xFE"), 0u);
  EXPECT_EQ(bytes.find("\xFF\xFE", 2), std::string::npos);
  // Turns a byte size into a character index without the mark: a first file of 202 bytes has 100
  // characters after it, and 202 / 2 - 1 = 100 is where the second opening starts.
  const std::string second = ascii_of(bytes).substr(first_size / 2 - 1);
  EXPECT_EQ(second.rfind("\r\n\r\n\r\n" + std::string(55, '=') + "\r\n==================", 0), 0u)
      << second;
}

TEST_F(TwainLog, LevelComesFromConfigBesideTheLogFolder) {
  // A line is written when its level is at least the configured one, and a missing debug.cfg
  // counts as 1: configured 2 drops a line of level 1 and keeps one of level 2.
  struct {
    const char* configured;  // null: no debug.cfg
    int line_level;
    bool written;
  } cases[] = {
      {nullptr, 1, true}, {nullptr, 0, false}, {"0", 0, true},
      {"2", 1, false},    {"2", 2, true},      {"3", 5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.configured ? c.configured : "none") + " / " + std::to_string(c.line_level));
    unlink((base + "config/debug.cfg").c_str());
    if (c.configured) set_level(base + "config/", c.configured);
    twain_log::open_in(log_dir);
    twain_log::line(c.line_level, "probe line\r\n");
    twain_log::close();
    const std::string text = ascii_of(read_file(file()));
    // The file grows from case to case, so only its last 12 characters count, the length of the
    // probe line with its line end. When the line is dropped, the new header stands there instead.
    EXPECT_EQ(text.size() >= 12 && text.compare(text.size() - 12, 12, "probe line\r\n") == 0, c.written);
  }
}

TEST_F(TwainLog, FolderNotNamedLogReadsItsOwnConfig) {
  const std::string other = base + "Other/";
  mkdir(other.c_str(), 0700);
  set_level(other, "3");
  // A decoy: were this level used, the header would show 0 and the line of level 2 would be kept.
  set_level(base + "config/", "0");
  twain_log::open_in(other);
  twain_log::line(2, "dropped\r\n");
  twain_log::line(3, "kept\r\n");
  twain_log::close();
  const std::string text = ascii_of(read_file(file()));
  EXPECT_NE(text.find(" - 3, Proc "), std::string::npos);
  EXPECT_EQ(text.find("dropped"), std::string::npos);
  EXPECT_NE(text.find("kept"), std::string::npos);
}

TEST_F(TwainLog, MissingFolderLeavesTheLogClosedAndSilent) {
  twain_log::open_in(base + "missing/Log/");
  EXPECT_FALSE(twain_log::is_open());
  twain_log::line(5, "nothing\r\n");
  EXPECT_FALSE(twain_log::is_open());
}

TEST_F(TwainLog, WideTextIsWrittenAsUtf16WithSurrogates) {
  twain_log::open_in(log_dir);
  const size_t before = read_file(file()).size();
  twain_log::write(wide_to_utf16(L"A\u00e9\U0001F600\r\n"), 1);
  twain_log::close();
  // U+1F600 is the pair D83D DE00, stored low byte first as 3D D8 00 DE. The length 12 is given
  // because the bytes hold zeros, at which a plain literal would end.
  EXPECT_EQ(read_file(file()).substr(before), std::string("A\0\xE9\0\x3D\xD8\x00\xDE\r\0\n\0", 12));
}

TEST_F(TwainLog, LineCrossingTenMegabytesRestartsTheFile) {
  twain_log::open_in(log_dir);
  const std::u16string block(32768, u'x');  // 64 KiB per write
  long written = static_cast<long>(read_file(file()).size());
  // Stops at the last block that still fits. With a limit of 10 MiB, 160 blocks would fill it
  // exactly, so the mark and header leave room for 159.
  while (written + 65536 <= twain_log::restart_size) {
    twain_log::write(block, 1);
    written += 65536;
  }
  ASSERT_EQ(static_cast<long>(read_file(file()).size()), written);
  twain_log::write(block, 1);  // crosses the limit: goes with the deleted file
  const std::string bytes = read_file(file());
  EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE"));
  const std::regex restarted("^==================[^=]+---> \\(Truncated when size > 10MB\\) ==================\r\n$");
  EXPECT_TRUE(std::regex_search(ascii_of(bytes), restarted)) << ascii_of(bytes);
  twain_log::line(1, "after\r\n");
  twain_log::close();
  EXPECT_NE(ascii_of(read_file(file())).find("==================\r\nafter\r\n"), std::string::npos);
}

TEST_F(TwainLog, EightWritersNeverTearALine) {
  twain_log::open_in(log_dir);
  constexpr int threads = 8, lines = 10000;
  std::vector<std::thread> writers;
  for (int t = 0; t < threads; ++t)
    writers.emplace_back([t] {
      for (int i = 0; i < lines; ++i) twain_log::line(1, "writer %d line %05d\r\n", t, i);
    });
  for (auto& w : writers) w.join();
  twain_log::close();

  const std::string text = ascii_of(read_file(file()));
  // The 18 equals signs and the line end make 20 characters. The first match is the end of the
  // header, as the signs at its start are followed by the date.
  const size_t body = text.find("==================\r\n") + 20;
  std::vector<int> next(threads, 0);
  std::istringstream in(text.substr(body));
  std::string line;
  int count = 0;
  const std::regex form("writer (\\d) line (\\d{5})\r");
  while (std::getline(in, line)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, form)) << line;
    const int t = std::stoi(m[1]);
    EXPECT_EQ(std::stoi(m[2]), next[t]++);  // each writer's lines in its own order
    ++count;
  }
  // Catches lines missing from the end of a writer's run, which the order check above cannot see.
  EXPECT_EQ(count, threads * lines);
}

TEST_F(TwainLog, ClosingWhileEightThreadsWriteIsSafe) {
  twain_log::open_in(log_dir);
  std::atomic<bool> done{false};
  std::atomic<int> written{0};
  std::mutex m;
  std::condition_variable enough;
  std::vector<std::thread> writers;
  for (int t = 0; t < 8; ++t)
    writers.emplace_back([&, t] {
      for (int i = 0; !done; ++i) {
        twain_log::line(1, "writer %d line %d\r\n", t, i);
        // The atomic increment gives 2000 to exactly one thread. It takes the lock before
        // notifying, so the wake-up cannot fall between the waiter's check of the count and its
        // sleep.
        if (++written == 2000) {
          std::lock_guard<std::mutex> lock(m);
          enough.notify_all();
        }
      }
    });
  {
    std::unique_lock<std::mutex> lock(m);
    ASSERT_TRUE(enough.wait_for(lock, std::chrono::seconds(30), [&] { return written >= 2000; }));
  }
  twain_log::close();  // the writers keep going through and after the close
  // Set only after the close, so that writers can still call line() on a closed log; the check
  // below shows that this does not reopen it.
  done = true;
  for (auto& w : writers) w.join();
  EXPECT_FALSE(twain_log::is_open());

  // How many lines got in before the close is left to timing, so only their form is checked. A
  // last line cut short would lack the carriage return and fail.
  const std::string text = ascii_of(read_file(file()));
  std::istringstream in(text.substr(text.find("==================\r\n") + 20));
  std::string line;
  const std::regex form("writer \\d line \\d+\r");
  while (std::getline(in, line)) EXPECT_TRUE(std::regex_match(line, form)) << line;
}

}  // namespace
