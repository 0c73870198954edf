// A child process that opens an emulated device (the shared one, or one on a
// port of its choice) and keeps it, so a test can see what a second process
// is told. Needs USB_HOLDER, the path of
// the usb_holder program.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern char** environ;

class holder {
 public:
  // `port`: the port of the device it plugs (0: the shared device). `prefix`
  // runs the program through another (setpriv, as another user); `env`
  // entries ("NAME=value") replace those of this process.
  explicit holder(int port = 0, const std::vector<std::string>& prefix = {},
                  const std::vector<std::string>& env = {}) {
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> words = prefix;
    words.push_back(USB_HOLDER);
    if (port) words.push_back(std::to_string(port));
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    std::vector<std::string> vars = env;
    for (char** e = environ; *e; ++e) {
      const std::string var = *e;
      bool replaced = false;
      for (const auto& mine : env)
        replaced = replaced || var.compare(0, var.find('=') + 1, mine, 0, mine.find('=') + 1) == 0;
      if (!replaced) vars.push_back(var);
    }
    std::vector<char*> envp;
    for (auto& v : vars) envp.push_back(&v[0]);
    envp.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') answer_ += c;
    close(out[0]);
  }
  ~holder() { stop(); }
  holder(const holder&) = delete;
  holder& operator=(const holder&) = delete;

  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  pid_t pid() const { return pid_; }
  const std::string& answer() const { return answer_; }

 private:
  pid_t pid_ = -1;
  std::string answer_;
};
