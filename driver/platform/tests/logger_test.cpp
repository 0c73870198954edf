/*
 * Drives the process-wide scanner_logger through setup, writing, copying, clearing and shutdown,
 * and reads the log file back to compare it. The Logger fixture first removes the old log and
 * debug.cfg; a test then writes a configuration if it needs one, calls setup() and logs through
 * log_printf or kx_scanner_log. Time prefixes are masked before whole files are compared with
 * fixed text. The LogFolder tests run without setup(): they check which folders and files are
 * accepted, by owner, mode and link.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "kx_scanner.h"
#include "platform/driver_paths.h"
#include "platform/log_folder.h"
#include "platform/scanner_log.h"
#include "platform/scanner_logger.h"
#include "second_user.h"
#include "time_stamp.h"

namespace {

const std::string equals_line = std::string(73, '=') + "\n";

// Reads in binary so that the byte order mark and line ends compare exactly; a file that cannot be
// opened gives an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

struct Logger : ::testing::Test {
  std::string data = get_local_data_path();
  std::string log_file = data + "/Log/t_host.log";

  // Leaves each test with no configuration and no log file. The results are ignored on purpose:
  // the folder may exist already, and the files may not.
  void SetUp() override {
    mkdir((data + "/config").c_str(), 0755);
    unlink((data + "/config/debug.cfg").c_str());
    unlink(log_file.c_str());
  }
  // The logger outlives the fixture, so it is shut down here even when a failed ASSERT leaves the
  // test early. Tests that shut it down themselves make this a second call.
  void TearDown() override { scanner_logger::instance().shutdown(); }

  // Call this before setup(). The unnamed stream truncates the old text and closes at once, so
  // setup() finds the complete new file.
  void configure(const std::string& text) {
    std::ofstream(data + "/config/debug.cfg", std::ios::binary) << text;
  }
};

TEST_F(Logger, DataFolderIsTheEditionFolderOfXdgDataHome) {
  EXPECT_EQ(data, std::string(getenv("XDG_DATA_HOME")) + "/DornellScan");
}

TEST_F(Logger, WithoutConfigurationLogsToTheHostProgramsFile) {
  ASSERT_EQ(scanner_logger::instance().setup(), 0);
  EXPECT_EQ(scanner_logger::instance().path(), log_file);
  EXPECT_TRUE(kx_scanner_log_is_enable(LOG_LEVEL_ALL));
  log_printf(LOG_LEVEL_ALL, "hello %d\n", 5);
  // A null text must add nothing: the expected file below goes from "hello 5" straight to "ready
  // line".
  kx_scanner_log(nullptr);
  kx_scanner_log("ready line\n");
  scanner_logger::instance().shutdown();

  // The file's own path opens it, never a frontend's standard error.
  const std::string told = "TIME---># Log to file: '" + log_file + "'\n";
  const std::string expected = "\xEF\xBB\xBF" + equals_line +
                               "=====TIME--->===== started.\n" + told +
                               "TIME--->hello 5\n"
                               "ready line\n"
                               "=====TIME--->===== exited.\n" +
                               equals_line + "\n\n\n\n";
  // The mark and the header lines are compared too, so a change to the log's layout has to be made
  // here as well.
  EXPECT_EQ(mask_time(read_file(log_file)), expected);

  // Opened again: no second byte order mark, a second header.
  ASSERT_EQ(scanner_logger::instance().setup(), 0);
  scanner_logger::instance().shutdown();
  EXPECT_EQ(mask_time(read_file(log_file)),
            expected + equals_line + "=====TIME--->===== started.\n" + told +
                "=====TIME--->===== exited.\n" + equals_line + "\n\n\n\n");
}

TEST_F(Logger, LinesAreCutAt511Bytes) {
  ASSERT_EQ(scanner_logger::instance().setup(), 0);
  log_printf(LOG_LEVEL_ALL, "%s\n", std::string(600, 'x').c_str());
  // Read while the logger is still open, so the test also depends on a line reaching the file
  // without a shutdown.
  const std::string text = read_file(log_file);
  const auto start = text.find("--->x");
  ASSERT_NE(start, std::string::npos);
  // The cut line has lost its line end: the file ends with it.
  EXPECT_EQ(text.find_first_not_of('x', start + 4), std::string::npos);
  // The time prefix counts towards the limit: 19 bytes of date and time, 4 of "--->" and 488 of
  // the 600 x's make 511.
  EXPECT_EQ(text.size() - start + 19, 511u);  // 19 = the date and time before "--->"
}

TEST_F(Logger, RestartsPastTenMebibytes) {
  ASSERT_EQ(scanner_logger::instance().setup(), 0);
  const std::string filler(400, 'f');
  struct stat st {};
  off_t last = 0;
  int crossing = -1;
  for (int i = 0; i < 40000 && crossing < 0; ++i) {
    log_printf(LOG_LEVEL_ALL, "line %06d %s\n", i, filler.c_str());
    ASSERT_EQ(stat(log_file.c_str(), &st), 0);
    // The file only grows until it restarts, so the first drop in size marks the line that caused
    // it.
    if (st.st_size < last) crossing = i;
    last = st.st_size;
  }
  ASSERT_GE(crossing, 0) << "the file never restarted";
  EXPECT_GE(last, 0);
  char crossing_line[32];
  snprintf(crossing_line, sizeof(crossing_line), "line %06d", crossing);
  log_printf(LOG_LEVEL_ALL, "after\n");
  const std::string text = mask_time(read_file(log_file));
  // The line that crossed the limit is not carried over: the new file holds the mark, one header
  // and what was logged afterwards.
  EXPECT_EQ(text, "\xEF\xBB\xBF" + equals_line + "=====TIME--->===== trcated.\nTIME--->after\n");
  EXPECT_EQ(text.find(crossing_line), std::string::npos);
}

TEST_F(Logger, TypeNoneWritesNothing) {
  configure("[log]\ntype=none\n");
  // Capturing starts before setup(), so output from opening the logger would be caught as well.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ASSERT_EQ(scanner_logger::instance().setup(), 0);
  log_printf(LOG_LEVEL_FATAL, "nowhere\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(exists(log_file));
}

TEST_F(Logger, TypeConsoleWritesToStderrOnly) {
  configure("[log]\ntype = Console\n");  // the value is compared exactly
  ASSERT_EQ(scanner_logger::instance().setup(), 0);
  // "Console" with a capital does not select the console, and the log file is made as if no type
  // were given.
  EXPECT_TRUE(exists(log_file));
  scanner_logger::instance().shutdown();

  configure("[log]\ntype=console\n");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ASSERT_EQ(scanner_logger::instance().setup(), 0);
  log_printf(LOG_LEVEL_DEBUG, "to the console\n");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_NE(err.find("--->to the console\n"), std::string::npos) << err;
}

TEST_F(Logger, LevelWarningDropsDebugLines) {
  configure("[log]\nlevel=warning\n");
  ASSERT_EQ(scanner_logger::instance().setup(), 0);
  EXPECT_FALSE(kx_scanner_log_is_enable(LOG_LEVEL_ALL));
  EXPECT_FALSE(kx_scanner_log_is_enable(LOG_LEVEL_DEBUG));
  EXPECT_TRUE(kx_scanner_log_is_enable(LOG_LEVEL_WARNING));
  EXPECT_TRUE(kx_scanner_log_is_enable(LOG_LEVEL_FATAL));
  log_printf(LOG_LEVEL_DEBUG, "dropped\n");
  log_printf(LOG_LEVEL_WARNING, "kept\n");
  const std::string text = read_file(log_file);
  EXPECT_EQ(text.find("dropped"), std::string::npos);
  EXPECT_NE(text.find("--->kept\n"), std::string::npos);

  // Shutting down returns to the first state: console, level 0.
  scanner_logger::instance().shutdown();
  EXPECT_TRUE(kx_scanner_log_is_enable(LOG_LEVEL_ALL));
}

TEST_F(Logger, ConfiguredFolderAndFallbacks) {
  const std::string folder = std::string(getenv("KX_TEST_ROOT")) + "/mylogs";
  configure("[log]\npath=" + folder + "\n");
  ASSERT_EQ(scanner_logger::instance().setup(), 0);
  EXPECT_EQ(scanner_logger::instance().path(), folder + "/t_host.log");
  scanner_logger::instance().shutdown();

  // A relative folder lies beside the configuration file, wherever the
  // process runs.
  configure("[log]\npath=relative-logs\n");
  ASSERT_EQ(scanner_logger::instance().setup(), 0);
  EXPECT_EQ(scanner_logger::instance().path(), data + "/config/relative-logs/t_host.log");
  scanner_logger::instance().shutdown();

  // A folder that cannot be made: the data folder's "Log" is used.
  configure("[log]\npath=/no/such/parent/logs\n");
  ASSERT_EQ(scanner_logger::instance().setup(), 0);
  EXPECT_EQ(scanner_logger::instance().path(), log_file);
}

TEST_F(Logger, CopyAndClear) {
  // This has to run before setup(), while the logger is still in its console state.
  EXPECT_EQ(scanner_logger::instance().copy_log(), "") << "the console cannot be copied";
  ASSERT_EQ(scanner_logger::instance().setup(), 0);
  log_printf(LOG_LEVEL_ALL, "something\n");
  const std::string copy = scanner_logger::instance().copy_log();
  EXPECT_EQ(copy, log_file + ".txt");
  // Compared before clear_log(), which empties the log but is not expected to touch the copy.
  EXPECT_EQ(read_file(copy), read_file(log_file));

  scanner_logger::instance().clear_log();
  EXPECT_EQ(mask_time(read_file(log_file)),
            "\xEF\xBB\xBF" + equals_line + "=====TIME--->===== trcated.\n");
  // The log and its copy are the user's alone.
  for (const std::string& file : {log_file, copy}) {
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
  }
}

TEST(LogFolder, SharedFolderIsMadePrivateAndNeverALink) {
  const std::string root = getenv("KX_TEST_ROOT");
  const std::string made = root + "/private-log";
  ASSERT_TRUE(usable_private_log_folder(made));
  struct stat st {};
  // lstat looks at the name itself, so a link here would show its own mode and not that of its
  // target.
  ASSERT_EQ(lstat(made.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The second call meets a folder that already exists and must accept it.
  EXPECT_TRUE(usable_private_log_folder(made));

  const std::string link = root + "/linked-log";
  ASSERT_EQ(symlink(made.c_str(), link.c_str()), 0);
  EXPECT_FALSE(usable_private_log_folder(link));
  // The same link passes the plain check: only the private one refuses links.
  EXPECT_TRUE(usable_log_folder(link));
  std::ofstream(root + "/plain-file") << "x";
  EXPECT_FALSE(usable_log_folder(root + "/plain-file"));
  EXPECT_FALSE(usable_log_folder(root + "/no/such/parent"));
}

// The temporary folder is shared: a "Log" folder there that another user
// made is not ours to write into; one of ours is closed to others.
TEST(LogFolder, SharedFolderOfAnotherUserIsNotUsed) {
  const std::string root = getenv("KX_TEST_ROOT");
  const std::string open_folder = root + "/open-log";
  ASSERT_EQ(mkdir(open_folder.c_str(), 0777), 0);
  // mkdir's mode is reduced by the umask, for example 0777 to 0755 under 022, so chmod sets the
  // open mode for certain.
  ASSERT_EQ(chmod(open_folder.c_str(), 0777), 0);
  // A folder of our own is accepted although it is open to everyone, but its mode is narrowed to
  // 0700 on the way.
  EXPECT_TRUE(usable_private_log_folder(open_folder));
  struct stat st {};
  ASSERT_EQ(stat(open_folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  kxtest::second_user other;
  // Giving a folder to another user needs privileges; without them only the checks above count.
  if (!other.available()) GTEST_SKIP() << other.why_not();
  const std::string theirs = root + "/their-log";
  ASSERT_EQ(mkdir(theirs.c_str(), 0777), 0);
  ASSERT_EQ(chown(theirs.c_str(), other.uid(), other.gid()), 0);
  EXPECT_FALSE(usable_private_log_folder(theirs));
}

TEST(LogFolder, LogFileIsNeverALink) {
  const std::string root = getenv("KX_TEST_ROOT");
  std::ofstream(root + "/victim") << "keep";
  ASSERT_EQ(symlink((root + "/victim").c_str(), (root + "/linked.log").c_str()), 0);
  // The result must be null and the link's target unchanged, so the refusal has to come before
  // anything is written or truncated.
  EXPECT_EQ(scanner_logger::open_file(root + "/linked.log", false), nullptr);
  EXPECT_EQ(read_file(root + "/victim"), "keep");
}

}  // namespace
