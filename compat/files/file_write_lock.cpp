// The lock file beside a file that its writers hold while they rewrite it.
#include "file_write_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kx::files {

std::string file_write_lock::lock_path(const std::string& file) { return file + ".lock"; }

file_write_lock::file_write_lock(const std::string& file) {
  const std::string path = lock_path(file);
  // The lock file is never removed: removing it would let two writers lock
  // two different files of one name. A lock needs only a descriptor, so a
  // writer that may not write the lock file still locks it read-only.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0 && (errno == EACCES || errno == EROFS))
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return;
  }
  // flock, not fcntl locks: those never conflict between threads of one process.
  int rc;
  while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return;
  }
  fd_ = fd;
}

file_write_lock::~file_write_lock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace kx::files
