// Reading scheme files whole and replacing them atomically.
#include "scheme_file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

#include "regular_file.h"

namespace gb {

namespace {

// Reads scheme files whole and replaces them through a temporary file. fd_holder closes its
// descriptor on every way out of write_file_atomic, unless release() has handed it over.
class fd_holder {
 public:
  explicit fd_holder(int fd) : fd_(fd) {}
  ~fd_holder() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor twice.
  fd_holder(const fd_holder&) = delete;
  fd_holder& operator=(const fd_holder&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

}  // namespace

bool read_whole_file(const std::string& path, std::string& out, bool no_follow) {
  const kx::files::read_status status = kx::files::read_regular(path, max_scheme_file_bytes, out, no_follow);
  if (status == kx::files::read_status::too_large || status == kx::files::read_status::not_regular)
    std::fprintf(stderr, "scheme: %s refused: %s\n", path.c_str(), kx::files::read_status_text(status));
  return status == kx::files::read_status::ok;
}

int write_file_atomic(const std::string& path, const std::string& data) {
  static std::atomic<unsigned> counter{0};
  // Process id and counter keep concurrent writers apart, and the same folder keeps the rename
  // within one file system.
  std::string temp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  fd_holder fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (fd.get() < 0) return errno;
  size_t done = 0;
  int err = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd.get(), data.data() + done, data.size() - done);
    // An interrupted write is repeated; a short one continues from done.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // The data is flushed before the rename, so the final name does not move to content still
  // waiting to be written.
  if (!err && ::fsync(fd.get()) != 0) err = errno;
  // release() keeps the destructor from closing again; an error reported by close also cancels the
  // rename.
  if (::close(fd.release()) != 0 && !err) err = errno;
  if (!err && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err) ::unlink(temp.c_str());
  return err;
}

std::string folder_of(const std::string& path) {
  size_t at = path.find_last_of("/\\");
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

}  // namespace gb
