// An application that leaves in states 4 to 7 without closing, by exit or by
// unloading our manager in the middle of a scan, ends within 5 seconds of
// leaving and without a crash: the source's threads, the SANE library's and
// the settings library's all end. Run without a display and under Xvfb.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "sanitizer_timing.h"
#include "twain_session.h"

extern char** environ;

namespace {

using namespace ds_test;
using clock_type = std::chrono::steady_clock;

struct run_result {
  bool left = false;           // the application said it was leaving
  double seconds_after = -1;   // from then to its end; -1 when it had to be killed
  int status = -1;             // waitpid's status
  std::string output;
};

// Runs exit_app; start_limit for getting to the state, end_limit after it left.
run_result run_app(const std::string& state, const std::string& ending, std::chrono::milliseconds start_limit,
                   std::chrono::milliseconds end_limit) {
  run_result r;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return r;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  const std::string program = program_folder() + "twainds_exit_app";
  char* args[] = {const_cast<char*>(program.c_str()), const_cast<char*>(state.c_str()),
                  const_cast<char*>(ending.c_str()), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, args, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return r;
  }
  auto deadline = clock_type::now() + start_limit;
  clock_type::time_point left_at{};
  bool ended_output = false;
  while (!ended_output) {
    const auto now = clock_type::now();
    if (now >= deadline) break;
    pollfd p{out[0], POLLIN, 0};
    const int wait_ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
    if (poll(&p, 1, wait_ms) <= 0) continue;
    char buffer[256];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) {
      ended_output = true;
      break;
    }
    r.output.append(buffer, static_cast<size_t>(n));
    if (!r.left && r.output.find("leaving\n") != std::string::npos) {
      r.left = true;
      left_at = clock_type::now();
      deadline = left_at + end_limit;
    }
  }
  close(out[0]);
  // The process itself must be gone by the deadline too.
  for (;;) {
    const pid_t done = waitpid(pid, &r.status, WNOHANG);
    if (done == pid) {
      if (r.left) r.seconds_after = std::chrono::duration<double>(clock_type::now() - left_at).count();
      return r;
    }
    if (clock_type::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &r.status, 0);
  r.seconds_after = -1;
  return r;
}

int runs() {
  const char* n = getenv("KX_EXIT_RUNS");  // 20 for the full count
  return n ? atoi(n) : 2;
}

struct leave_case {
  const char* state;
  const char* ending;
};

class LeavingWithoutClosing : public ::testing::TestWithParam<leave_case> {};

TEST_P(LeavingWithoutClosing, EndsWithinFiveSeconds) {
  // An application that never closed leaves its memory behind at exit, by design.
  const char* asan = getenv("ASAN_OPTIONS");
  setenv("ASAN_OPTIONS", (std::string("detect_leaks=0:") + (asan ? asan : "")).c_str(), 1);
  for (int i = 0; i < runs(); ++i) {
    // 5 s, widened in the sanitizer builds, which run the same ending slower.
    const auto end_limit = limit_ms(5000);
    const run_result r = run_app(GetParam().state, GetParam().ending, std::chrono::seconds(120), end_limit);
    ASSERT_TRUE(r.left) << "run " << i << ": never got to state " << GetParam().state << ", status " << r.status
                        << ", output: " << r.output;
    ASSERT_GE(r.seconds_after, 0) << "run " << i << ": still running " << end_limit.count()
                                  << " ms after leaving; output: " << r.output;
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0)
        << "run " << i << ": status " << r.status << ", output: " << r.output;
    if (std::string(GetParam().ending) == "unload") {
      EXPECT_NE(r.output.find("unloaded\n"), std::string::npos) << "run " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(States, LeavingWithoutClosing,
                         ::testing::Values(leave_case{"4", "exit"}, leave_case{"5", "exit"}, leave_case{"6", "exit"},
                                           leave_case{"7", "exit"}, leave_case{"5", "unload"},
                                           leave_case{"6", "unload"}, leave_case{"7", "unload"}),
                         [](const ::testing::TestParamInfo<leave_case>& info) {
                           return std::string(info.param.ending) + "_in_state_" + info.param.state;
                         });

}  // namespace
