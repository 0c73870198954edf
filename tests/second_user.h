// A throwaway local user for tests of what another user of the machine can
// do: made with useradd when the object is built, removed with userdel when
// it goes. Only root can make one (CI runs as root); where it cannot be made,
// available() is false and why_not() says why, for the test to skip with.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace kxtest {

class second_user {
 public:
  second_user() {
    if (::geteuid() != 0) {
      why_ = "not root: no second local user can be made";
      return;
    }
    static unsigned counter = 0;
    name_ = "kxt" + std::to_string(::getpid()) + "x" + std::to_string(counter++);
    if (run_tool({"useradd", "--system", "--no-create-home", "--no-user-group", "--shell",
                  "/usr/sbin/nologin", name_}) != 0) {
      why_ = "useradd " + name_ + " failed";
      name_.clear();
      return;
    }
    const passwd* pw = ::getpwnam(name_.c_str());
    if (!pw) {
      why_ = "the new user " + name_ + " is not known";
      return;
    }
    uid_ = pw->pw_uid;
    gid_ = pw->pw_gid;
  }
  ~second_user() {
    if (!name_.empty()) run_tool({"userdel", name_});
  }
  second_user(const second_user&) = delete;
  second_user& operator=(const second_user&) = delete;

  bool available() const { return uid_ != 0; }
  const std::string& why_not() const { return why_; }
  uid_t uid() const { return uid_; }
  gid_t gid() const { return gid_; }

  // Runs `body` in a forked child that has become this user (no
  // supplementary groups); the child's exit code is body's result. Answers
  // the child's process id; finish it with wait().
  template <typename Body>
  pid_t start(Body body) const {
    const pid_t child = ::fork();
    if (child == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(gid_) != 0 || ::setuid(uid_) != 0) _exit(125);
      _exit(body());
    }
    return child;
  }
  // The exit code of a child (100 + signal when it was killed).
  static int wait(pid_t child) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
  }
  template <typename Body>
  int run(Body body) const {
    return wait(start(body));
  }

  // The words that run a program as this user: setpriv and its options.
  std::vector<std::string> command_prefix() const {
    return {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid_),
            "--regid=" + std::to_string(gid_), "--clear-groups", "--"};
  }

 private:
  static int run_tool(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? wait(pid) : -1;
  }

  std::string name_;
  std::string why_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

}  // namespace kxtest
