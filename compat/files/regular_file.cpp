// Opening and reading regular files with a size cap.
#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kx::files {

const char* read_status_text(read_status s) {
  switch (s) {
    case read_status::ok: return "ok";
    case read_status::missing: return "no such file";
    case read_status::not_regular: return "not a regular file";
    case read_status::too_large: return "file too large";
    case read_status::failed: return "cannot be read";
  }
  // Reached only by a value that is none of the enumerators. With no default label, compilers can
  // still warn when a new status lacks its case.
  return "cannot be read";
}

namespace {

// Both ways of opening end here. The checks look at the descriptor, not at the path again, so the
// file checked is the file read even if the name is replaced meanwhile. fd stays -1 unless the
// result is ok.
read_status open_checked(int folder, const std::string& path, std::size_t max_bytes, int& fd,
                         bool no_follow) {
  fd = -1;
  // O_NONBLOCK makes the open of a FIFO without a writer return at once, and O_NOCTTY keeps a
  // terminal from becoming the controlling one.
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (no_follow) flags |= O_NOFOLLOW;
  const int opened = ::openat(folder, path.c_str(), flags);
  if (opened < 0) {
    // ENOTDIR means a file stands where the path needs a folder, so nothing can exist below it.
    if (errno == ENOENT || errno == ENOTDIR) return read_status::missing;
    // With O_NOFOLLOW this is a link as the last component; without it, a chain of links that does
    // not end.
    if (errno == ELOOP) return read_status::not_regular;
    return read_status::failed;
  }
  struct stat st {};
  read_status result = read_status::ok;
  if (::fstat(opened, &st) != 0)
    result = read_status::failed;
  else if (!S_ISREG(st.st_mode))
    result = read_status::not_regular;
  else if (static_cast<unsigned long long>(st.st_size) > max_bytes)
    result = read_status::too_large;
  else if (::fcntl(opened, F_SETFL, ::fcntl(opened, F_GETFL) & ~O_NONBLOCK) != 0)
    result = read_status::failed;
  if (result != read_status::ok) {
    // close may change errno, which callers read to learn why a file failed.
    const int saved = errno;
    ::close(opened);
    errno = saved;
    return result;
  }
  fd = opened;
  return read_status::ok;
}

}  // namespace

read_status open_regular(const std::string& path, std::size_t max_bytes, int& fd, bool no_follow) {
  return open_checked(AT_FDCWD, path, max_bytes, fd, no_follow);
}

// Only the last component is guarded against links, so name should be a single part without
// slashes.
read_status open_regular_at(int folder, const std::string& name, std::size_t max_bytes, int& fd) {
  return open_checked(folder, name, max_bytes, fd, true);
}

// Bytes gather in a local string and reach out only at the end of the file, which keeps out
// unchanged on failure. With a cap of 4096, a file of 4096 bytes passes and one of 4097 is too
// large.
read_status read_opened(int fd, std::size_t max_bytes, std::string& out) {
  std::string data;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return read_status::failed;
    if (n == 0) break;
    // The file may grow while it is read: the cap holds for what is read too.
    if (data.size() + static_cast<std::size_t>(n) > max_bytes) return read_status::too_large;
    data.append(buf, static_cast<std::size_t>(n));
  }
  out.swap(data);
  return read_status::ok;
}

read_status read_regular(const std::string& path, std::size_t max_bytes, std::string& out,
                         bool no_follow) {
  int fd = -1;
  const read_status opened = open_regular(path, max_bytes, fd, no_follow);
  if (opened != read_status::ok) return opened;
  const read_status result = read_opened(fd, max_bytes, out);
  ::close(fd);
  return result;
}

}  // namespace kx::files
