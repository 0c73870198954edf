// Serialises the writers of one file across threads and processes: each
// read-modify-write of the file runs while holding an exclusive lock on
// "<file>.lock" beside it, so no writer's change is lost to another's.
#pragma once

#include <string>

namespace kx::files {

class file_write_lock {
 public:
  // Waits for the lock of `file` (its lock file is made when missing). A
  // lock file that cannot be opened leaves the object unlocked: held() says
  // so and errno tells why.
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
