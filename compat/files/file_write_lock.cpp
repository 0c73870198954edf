// The lock file beside a file that its writers hold while they rewrite it.
#include "file_write_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace kx::files {

std::string file_write_lock::lock_path(const std::string& file) { return file + ".lock"; }

file_write_lock::file_write_lock(const std::string& file) {
  const std::string path = lock_path(file);
  // The lock file is never removed: removing it would let two writers lock
  // two different files of one name.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return;
  struct stat st {};
  int refusal = 0;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    refusal = EINVAL;
  else if (st.st_uid != ::geteuid())
    refusal = EPERM;  // another user's file: whoever could open it could hold it
  else if ((st.st_mode & 0077) != 0 && ::fchmod(fd, 0600) != 0)
    refusal = errno;  // an older lock file others could read, and so lock
  if (refusal != 0) {
    ::close(fd);
    errno = refusal;
    return;
  }
  // flock, not fcntl locks: those never conflict between threads of one
  // process. Waiting in steps rather than blocking lets a writer give up.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_limit_ms);
  auto pause = std::chrono::milliseconds(1);
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    if (err == EINTR) continue;
    if (err != EWOULDBLOCK || std::chrono::steady_clock::now() >= end) {
      ::close(fd);
      errno = err == EWOULDBLOCK ? ETIMEDOUT : err;
      return;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(10));
  }
  fd_ = fd;
}

file_write_lock::~file_write_lock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace kx::files
