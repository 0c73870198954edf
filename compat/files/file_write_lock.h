// Serialises the writers of one file across threads and processes: each
// read-modify-write of the file runs while holding an exclusive lock on
// "<file>.lock" beside it, so no writer's change is lost to another's.
#pragma once

#include <string>

namespace kx::files {

class file_write_lock {
 public:
  // How long a writer waits for another to finish before it gives up.
  static constexpr int wait_limit_ms = 10000;

  // Waits for the lock of `file` (its lock file is made when missing, mode
  // 0600: only its owner can open it, so nobody else can hold it). A lock
  // file that cannot be opened, that belongs to another user (planted in a
  // folder others may write) or that is not free within wait_limit_ms leaves
  // the object unlocked: held() says so and errno tells why (ETIMEDOUT for
  // the time limit, EPERM for another user's file).
  explicit file_write_lock(const std::string& file);
  ~file_write_lock();
  file_write_lock(const file_write_lock&) = delete;
  file_write_lock& operator=(const file_write_lock&) = delete;

  bool held() const { return fd_ >= 0; }

  // The lock file of a file: its path followed by ".lock".
  static std::string lock_path(const std::string& file);

 private:
  int fd_ = -1;
};

}  // namespace kx::files
