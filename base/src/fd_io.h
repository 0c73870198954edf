// Writing a whole buffer to a file descriptor through interrupted and partial writes.
#ifndef KXBASE_FD_IO_H
#define KXBASE_FD_IO_H

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace kxbase {

// Writes every byte, going on after interrupted or partial writes.
inline bool writeAll(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace kxbase

#endif
