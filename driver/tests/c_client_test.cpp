// Runs the C front end against the driver library over the emulator, in a
// process of its own.
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "edition.h"

namespace {

// Writes a one-device scenario, points the driver at the emulator through the environment and runs
// the client as a child that inherits it. Returns the child's exit code, -1 when it could not be
// started, or 128 plus the signal number when a signal ended it: signal 11 gives 139.
int run_client(const char* library, const char* mode, const char* model) {
  const std::string root = getenv("KX_TEST_ROOT");
  const std::string scenario = root + "/scenario.json";
  // The ids come from the first supported row, so the driver library recognises the emulated
  // device whatever model it plays.
  const auto& row = kx::edition::supported_devices().front();
  std::ofstream(scenario) << R"({"devices":[{"id":"dev","model":")" << model << R"(","vendor_id":)"
                          << row.vendor_id << R"(,"product_id":)" << row.product_id
                          << R"(,"ports":[1]}]})";
  setenv("KX_USB_BACKEND", "sim", 1);
  setenv("KX_SIM_SCENARIO", scenario.c_str(), 1);
  const char* sockets = getenv("KX_TEST_SOCKETS");
  // The mode is part of the socket's name, which keeps the "full" and "shipped" runs apart.
  setenv("KX_SIM_CONTROL", (std::string(sockets ? sockets : root.c_str()) + "/sim-" + mode + ".sock").c_str(), 1);
  char* argv[] = {const_cast<char*>(SCANNER_CLIENT), const_cast<char*>(library),
                  const_cast<char*>(mode), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, SCANNER_CLIENT, nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(c_front_end, open_unplug_replug_close) {
  EXPECT_EQ(run_client(TEST_FAMILY_LIBRARY, "full", "loopback"), 0);
}

TEST(c_front_end, shipped_library_opens_its_device_with_the_fremo_family) {
  EXPECT_EQ(run_client(SCANNER_LIBRARY, "shipped", "fremo"), 0);
}

// The host program named "tolvik" runs the driver in English.
std::string description_in(const std::string& host) {
  const std::string root = getenv("KX_TEST_ROOT");
  const std::string copy = root + "/" + host;
  setenv("KX_USB_BACKEND", "sim", 1);
  // run_client sets these two in this same process, and the child started below would inherit
  // them.
  unsetenv("KX_SIM_SCENARIO");
  unsetenv("KX_SIM_CONTROL");
  // The copy differs from the client just in its file name, so a change of language can come from
  // nothing else.
  std::filesystem::copy_file(SCANNER_CLIENT, copy,
                             std::filesystem::copy_options::overwrite_existing);
  FILE* out = popen(("'" + copy + "' " + SCANNER_LIBRARY + " describe").c_str(), "r");
  if (!out) return {};
  char line[256] = {};
  // fgets keeps the newline, hence the "\n" in the expected text. With no output the zeroed buffer
  // gives an empty string.
  fgets(line, sizeof line, out);
  pclose(out);
  return line;
}

TEST(c_front_end, tolvik_host_switches_to_english) {
  const std::string chinese = std::string("非法的参数调用") + "\n";
  const std::string english = description_in("tolvik");
  EXPECT_FALSE(english.empty());
  EXPECT_NE(english, chinese);
  // Case is ignored but the whole name must match, so the ".exe" form stays Chinese.
  EXPECT_EQ(description_in("TOLVIK"), english);
  EXPECT_EQ(description_in("tolvik.exe"), chinese);
  EXPECT_EQ(description_in("scanimage"), chinese);
}

}  // namespace
