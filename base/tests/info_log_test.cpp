// The process log, seen from fresh processes whose configuration the test prepares.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "KxBase.h"
#include "svc_test_util.h"

namespace {

// A shape has one character for each character of the text it describes, so its length also tells
// where the prefix of a line ends.
const std::string kTimeShape = "[####/##/##-##:##:##.###]";
const std::string kIdShape = "[0x%%%%%%%%/0x%%%%%%%%]";

std::string today() {
  KxTimeInfo t{};
  KxBase_GetLocalTime(&t);
  char name[32];
  snprintf(name, sizeof name, "%04d%02d%02d.log", t.year, t.month, t.day);
  return name;
}

class InfoLog : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder named after the running test keeps the configuration and log of one test away from
    // the others.
    home_ = kxtest::freshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    logFolder_ = home_ + "/base_svc_probe/Log/";
  }

  void configure(const std::string& info) {
    kxtest::run("mkdir -p '" + home_ + "/base_svc_probe/Cfg'");
    kxtest::writeFile(home_ + "/base_svc_probe/Cfg/config.ini", "[info]\r\n" + info);
  }

  // The variable is set for this one command only, and each call starts a new process that reads
  // the configuration afresh. The arguments reach the shell as written, so callers may pass quotes
  // and redirections.
  std::string probe(const std::string& args) {
    return kxtest::run("XDG_CONFIG_HOME='" + home_ + "' " + kxtest::binFolder() +
                       "base_svc_probe " + args);
  }

  std::string dayFile() { return kxtest::readFile(logFolder_ + today()); }

  std::string home_, logFolder_;
};

TEST_F(InfoLog, DefaultLineFormat) {
  EXPECT_EQ(probe("line 2 text"), "0\n");
  EXPECT_TRUE(kxtest::matchesShape(dayFile(), kTimeShape + " [ERR] text\r\n")) << dayFile();
}

TEST_F(InfoLog, IdsAndBareText) {
  configure("showTime=0\r\nshowId=1\r\n");
  EXPECT_EQ(probe("line 8 text"), "0\n");
  EXPECT_TRUE(kxtest::matchesShape(dayFile(), kIdShape + " [DES] text\r\n")) << dayFile();
  configure("showTime=0\r\nshowType=0\r\n");
  probe("line 1 bare");
  // The line from the first probe is still in the file. Finding the text directly between two line
  // ends therefore proves that it has no prefix.
  EXPECT_NE(dayFile().find("\r\nbare\r\n"), std::string::npos) << dayFile();
}

TEST_F(InfoLog, Results) {
  // Types 0 and 32 and an empty text give 3. A type left out by the configured mask gives 1: 15 is
  // 1 + 2 + 4 + 8, which lacks 16.
  struct Case {
    const char* config;
    const char* args;
    const char* result;
  } cases[] = {
      {"", "line 3 text", "3\n"},
      {"", "line 0 text", "3\n"},
      {"", "line 32 text", "3\n"},
      {"", "line 2 ''", "3\n"},
      {"type=15\r\n", "line 16 text", "1\n"},
      {"type=0\r\n", "line 2 text", "1\n"},
  };
  for (const Case& c : cases) {
    configure(c.config);
    EXPECT_EQ(probe(c.args), c.result) << c.config << c.args;
  }
  // None of the refused or filtered lines may have reached the file.
  EXPECT_EQ(dayFile(), "");

  // Earlier probes may have created the folder, so it is removed to show that a call with both
  // outputs off succeeds without making one.
  kxtest::run("rm -rf '" + logFolder_ + "'");
  configure("writeLog=0\r\nwriteConsole=0\r\n");
  EXPECT_EQ(probe("line 2 text"), "0\n");
  EXPECT_FALSE(kxtest::exists(logFolder_));
}

TEST_F(InfoLog, LongTextIsCutTo1023Characters) {
  configure("showTime=0\r\nshowType=0\r\n");
  EXPECT_EQ(probe("long"), "0\n");
  EXPECT_EQ(dayFile(), std::string(1023, 'x') + "\r\n");
}

TEST_F(InfoLog, ConsoleIsStandardError) {
  configure("writeLog=0\r\nwriteConsole=1\r\nshowTime=0\r\n");
  // The redirection belongs to the probe's command line, which leaves only the result on standard
  // output.
  EXPECT_EQ(probe("line 4 warned 2>'" + home_ + "/stderr'"), "0\n");
  EXPECT_EQ(kxtest::readFile(home_ + "/stderr"), "[WAR] warned\r\n");
}

TEST_F(InfoLog, ThreadsAndProcessesNeverTearALine) {
  configure("showId=1\r\n");
  constexpr int kThreads = 8, kLines = 10000;
  const std::string command = "XDG_CONFIG_HOME='" + home_ + "' " + kxtest::binFolder() +
                              "base_svc_probe threads " + std::to_string(kThreads) + " " +
                              std::to_string(kLines);
  // Both processes run in the background at once; without the wait the file could be read before
  // they finish.
  kxtest::run(command + " & " + command + " & wait");
  std::istringstream lines(dayFile());
  const std::string prefix = kTimeShape + " " + kIdShape + " [DEB] ";
  std::map<std::string, int> next;
  std::string line;
  int count = 0;
  // getline drops the line feed but keeps the carriage return, which is why the scan format ends
  // with one.
  while (std::getline(lines, line)) {
    ASSERT_TRUE(line.size() > prefix.size() &&
                kxtest::matchesShape(line.substr(0, prefix.size()), prefix))
        << line;
    int pid = 0, thread = 0, sequence = 0, used = 0;
    // %n stores the characters read but is not counted in the result, so a full match returns 3.
    ASSERT_EQ(std::sscanf(line.c_str() + prefix.size(),
                          "p%d t%d n%d the quick brown fox jumps over the lazy dog\r%n", &pid,
                          &thread, &sequence, &used),
              3)
        << line;
    // Any text left over from another writer would make the line longer than what was scanned.
    ASSERT_EQ(line.size(), prefix.size() + used) << line;
    const std::string writer = std::to_string(pid) + "/" + std::to_string(thread);
    // A new writer starts at 0 in the map, so a lost, repeated or reordered line breaks its
    // sequence.
    ASSERT_EQ(sequence, next[writer]) << line;
    ++next[writer];
    ++count;
  }
  // 2 processes x 8 threads x 10000 lines = 160000.
  EXPECT_EQ(count, 2 * kThreads * kLines);
  EXPECT_EQ(next.size(), size_t(2 * kThreads));
}

TEST_F(InfoLog, FolderAndDayFileComeBackAfterDisableDeleteEnable) {
  EXPECT_EQ(probe("clear '" + logFolder_ + "'"), "0 1 0 1 0\n");
  EXPECT_NE(dayFile().find("[WAR] after clear\r\n"), std::string::npos);
}

TEST(LogFile, AppendsLinesWithCrLf) {
  const std::string path = kxtest::freshFolder("logfile") + "/own.log";
  KxLogFile log = nullptr;
  ASSERT_EQ(KxBase_OpenLog(path.c_str(), &log), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(KxBase_WriteLog(log, "abc"), 0);
  EXPECT_EQ(KxBase_WriteLog(log, ""), 3);
  uint64_t size = 0;
  EXPECT_EQ(KxBase_GetLogFileSize(log, &size), 0);
  // Three lines of 3 characters plus CR LF are 15 bytes; the refused empty text added nothing.
  EXPECT_EQ(size, 15u);
  EXPECT_EQ(KxBase_CloseLog(log), 0);
  EXPECT_EQ(kxtest::readFile(path), "abc\r\nabc\r\nabc\r\n");
  // Readable by its owner only, also a log an earlier version left open to all.
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Widens the rights on purpose: opening an existing log must bring them back to 0600.
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  ASSERT_EQ(KxBase_OpenLog(path.c_str(), &log), 0);
  EXPECT_EQ(KxBase_CloseLog(log), 0);
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The path runs through a regular file as if it were a folder, so opening fails with 4, whereas
  // a null path gives 3.
  EXPECT_EQ(KxBase_OpenLog((path + "/no/such").c_str(), &log), 4);
  EXPECT_EQ(KxBase_OpenLog(nullptr, &log), 3);
}

}  // namespace
