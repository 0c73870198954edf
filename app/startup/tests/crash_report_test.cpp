// The crash road end to end: the real program killed by SIGSEGV leaves its dump, and its next start reports it once.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <thread>

#include "update_server_fixture.h"

// Handed to posix_spawn, so that the program started by a test inherits what the test set with
// setenv.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using kx::version::test::logged_request;
using kx::version::test::member_names;

// The pending report waits until the collapse switch is not zero, so a dump is posted only after
// an answer like this one.
const char* switches_on =
    R"({"code":1,"data":{"collapse_switch":1,"report_switch":1,"device_info_switch":1}})";

// A file that cannot be opened reads as an empty string, so a missing file shows up in the
// comparisons that follow.
std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Polls a condition until it holds or the limit passes.
bool eventually(const std::function<bool()>& condition, int seconds = 60) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // The condition is tested before the clock, so it is tried at least once.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Runs the real program as a child process, since it has to die by a signal without taking the
// test along. The child's log folder is the link between the two: its day logs tell when the
// window is ready, and the crash files stay there from one start to the next.
class CrashReport : public kx::version::test::UpdateServer {
 protected:
  void SetUp() override {
    UpdateServer::SetUp();
    logs = fs::path(std::getenv("XDG_CONFIG_HOME")) / "DornellScan2" / "Log";
    // Clears dumps and ready lines of an earlier test; a dump left here would be reported by the
    // first start.
    fs::remove_all(logs);
  }
  void TearDown() override {
    // A test that broke off early leaves its program running. The check matters because kill with
    // -1, the value end() leaves behind, would signal every process it may reach.
    if (program > 0) {
      ::kill(program, SIGKILL);
      ::waitpid(program, nullptr, 0);
    }
    UpdateServer::TearDown();
  }

  // How often the main window said it was ready, over the day logs.
  int readyLines() const {
    int count = 0;
    if (!fs::is_directory(logs)) return 0;
    for (const auto& entry : fs::directory_iterator(logs)) {
      if (entry.path().extension() != ".log") continue;
      const std::string text = read(entry.path());
      // Stepping one character past each match keeps find from returning the same one again.
      for (size_t at = 0; (at = text.find("MainWindow: ready", at)) != std::string::npos; ++at) ++count;
    }
    return count;
  }

  // Starts the program offscreen and waits until its window is made (and
  // with it the crash handler registered).
  void start() {
    // Day logs keep the lines of earlier starts, so only a count above this one shows that the new
    // window is ready.
    const int before = readyLines();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const char* argv[] = {KX_DORNELLSCAN2, "-language=english", nullptr};
    ASSERT_EQ(::posix_spawn(&program, KX_DORNELLSCAN2, nullptr, nullptr, const_cast<char**>(argv),
                            environ),
              0);
    ASSERT_TRUE(eventually([&] { return readyLines() > before; })) << "the window never came";
  }

  // Ends the program with a signal; returns the signal that ended it.
  int end(int signal) {
    ::kill(program, signal);
    int status = 0;
    ::waitpid(program, &status, 0);
    // The child has been reaped and its number may be used again, so TearDown must not signal it.
    program = -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }

  size_t countPath(const std::string& path) const {
    size_t n = 0;
    for (const logged_request& r : requests()) n += r.path == path;
    return n;
  }

  fs::path logs;
  pid_t program = -1;
};

TEST_F(CrashReport, ADumpLeftByACrashIsReportedOnceAtTheNextStart) {
  reply("/api/ver/setting", switches_on);
  // The address in this answer has to come back as "crash_data" in the record checked below.
  reply("/api/coollapse/upload", R"({"code":1,"data":{"url":"http://files/crash1"}})");

  start();
  EXPECT_EQ(end(SIGSEGV), SIGSEGV);
  ASSERT_TRUE(fs::exists(logs / "crash.dmp"));
  // Read now, because the next start renames the dump; the copy is compared with the sent file
  // later.
  const std::string dump = read(logs / "crash.dmp");
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(dump.rfind("KXCRASH 1\nsignal 11 SIGSEGV\n", 0), 0u) << dump.substr(0, 80);
  const std::string address = read(logs / "crash.dmp.address");
  EXPECT_TRUE(std::regex_match(address, std::regex("0x[0-9A-F]{16}"))) << address;
  EXPECT_EQ(countPath("/api/coollapse/upload"), 0u);  // nothing from inside the handler

  start();
  ASSERT_TRUE(eventually([&] { return fs::exists(logs / "crash.dmp.sent"); }));
  EXPECT_FALSE(fs::exists(logs / "crash.dmp"));
  EXPECT_FALSE(fs::exists(logs / "crash.dmp.address"));
  EXPECT_EQ(read(logs / "crash.dmp.sent"), dump);
  end(SIGTERM);

  const auto log = requests();
  // The size of the log stands for "not found", which the two ASSERT_LT checks below turn into a
  // failure.
  size_t upload = log.size(), record = log.size();
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i].path == "/api/coollapse/upload") upload = i;
    if (log[i].path == "/api/recode") record = i;
  }
  ASSERT_LT(upload, log.size());
  ASSERT_LT(record, log.size());
  // The record carries the address the upload was answered with, so the upload has to come first.
  EXPECT_LT(upload, record);
  ASSERT_EQ(log[upload].parts.size(), 2u);
  EXPECT_EQ(log[upload].parts[0].first, "file");
  EXPECT_EQ(log[upload].parts[0].second.size(), dump.size());
  EXPECT_EQ(log[upload].part_files[0], "crash.dmp");
  EXPECT_EQ(member_names(log[record].body).back(), "crash_data");
  EXPECT_NE(log[record].body.find(R"("type":3,)"), std::string::npos) << log[record].body;
  EXPECT_NE(log[record].body.find(R"("desc":"crash")"), std::string::npos);
  EXPECT_NE(log[record].body.find(R"("oem":"Dornell","app":"Scanner")"), std::string::npos);
  EXPECT_NE(log[record].body.find(R"("crashaddress":")" + address +
                                  R"(","crash_data":"http://files/crash1")"),
            std::string::npos)
      << log[record].body;

  // A third start has nothing left to send.
  const size_t settings = countPath("/api/ver/setting");
  start();
  ASSERT_TRUE(eventually([&] { return countPath("/api/ver/setting") > settings; }));
  end(SIGTERM);
  EXPECT_EQ(countPath("/api/coollapse/upload"), 1u);
  EXPECT_EQ(countPath("/api/recode"), 1u);
}

TEST_F(CrashReport, ADumpTheServerRefusesStaysForTheNextStart) {
  reply("/api/ver/setting", switches_on);
  reply("/api/coollapse/upload", R"({"code":0})");
  fs::create_directories(logs);
  // The dump is planted by hand, so no crash is needed. Both streams are temporaries that close at
  // the end of their statement, so the files are complete before the program starts and looks for
  // them.
  std::ofstream(logs / "crash.dmp") << "KXCRASH 1\n";
  std::ofstream(logs / "crash.dmp.address") << "0x00000000DEADBEEF";

  start();
  ASSERT_TRUE(eventually([&] { return countPath("/api/coollapse/upload") == 1; }));
  end(SIGTERM);
  // A post that fails ends the report before any file is renamed or removed, so dump and note both
  // remain.
  EXPECT_TRUE(fs::exists(logs / "crash.dmp"));
  EXPECT_TRUE(fs::exists(logs / "crash.dmp.address"));
  EXPECT_FALSE(fs::exists(logs / "crash.dmp.sent"));
  EXPECT_EQ(countPath("/api/recode"), 0u);
}

}  // namespace
