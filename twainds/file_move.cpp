// rename, or copy, flush and unlink when the target lies on another filesystem.
#include "file_move.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Gives a file a new name, by rename where possible and by copying where rename reports EXDEV.
// copyFile returns 0 or an errno value, retries reads and writes interrupted by a signal,
// continues after short writes and deletes the target if an error follows its opening. moveFile
// unlinks the source after a complete copy.
int copyFile(const std::string& source, const std::string& target) {
  const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    const int error = errno;
    close(in);
    return error;
  }
  char buffer[1 << 16];
  int error = 0;
  for (;;) {
    const ssize_t n = read(in, buffer, sizeof(buffer));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    for (ssize_t done = 0; done < n && !error;) {
      const ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno != EINTR) error = errno;
      if (w > 0) done += w;
    }
    if (error) break;
  }
  // The data must reach the disk before moveFile deletes the source, and close may still report a
  // write error, so both results count.
  if (!error && fsync(out) != 0) error = errno;
  if (close(out) != 0 && !error) error = errno;
  close(in);
  if (error) unlink(target.c_str());
  return error;
}

}  // namespace

int moveFile(const std::string& source, const std::string& target) {
  struct stat a {}, b {};
  if (stat(source.c_str(), &a) == 0 && stat(target.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino)
    return 0;
  if (rename(source.c_str(), target.c_str()) == 0) return 0;
  if (errno != EXDEV) return errno;
  const int error = copyFile(source, target);
  if (error) return error;
  unlink(source.c_str());
  return 0;
}
