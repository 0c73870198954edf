// A temporary file mapped through a moving window of memory.
#include "file_map.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "kx_scanner.h"
#include "scanner_log.h"

// mmap accepts file offsets only in whole pages, so the page size is the step to which window
// starts are rounded and by which windows shrink.
file_map::file_map() : granularity_(static_cast<uint32_t>(sysconf(_SC_PAGESIZE))) {}

file_map::~file_map() { close(); }

// Closes whatever was open, so one object can be reused. path_ is set only on success; after a
// failure close() therefore has nothing to delete. Size 0 fails like a full disk, and the file
// just created is removed again.
int file_map::open(const std::string& path, uint32_t size) {
  close();
  int result = SCANNER_ERR_INSUFFICIENT_MEMORY;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    // Room on the disk is taken now: a full disk found later, while writing
    // through the window, would kill the process.
    if (size > 0 && posix_fallocate(fd, 0, size) == 0) {
      handle_ = fd;
      size_ = size;
      result = 0;
    } else {
      ::close(fd);
      unlink(path.c_str());
    }
  }
  log_printf(LOG_LEVEL_DEBUG, "map([%s]%s) = %d\n", "new", path.c_str(), result);
  if (result == 0) path_ = path;
  return result;
}

// Asks for a window from the page holding `offset` to the end of the file, and shrinks it while
// memory is short. With 4096-byte pages, offset 10000 gives a window starting at 8192.
int file_map::map(uint32_t offset) {
  if (offset >= size_) return SCANNER_ERR_OUT_OF_RANGE;
  // Kept only if the window reaches the end of the file. A shrunk window is replaced even when it
  // holds `offset`, since a later start may show more.
  if (view_ && offset >= view_off_ && uint64_t{view_off_} + view_size_ >= size_) return 0;

  unmap();
  view_off_ = offset / granularity_ * granularity_;
  view_size_ = size_ - view_off_;
  void* p = mmap(nullptr, view_size_, PROT_READ | PROT_WRITE, MAP_SHARED, handle_, view_off_);
  if (p == MAP_FAILED) {
    const int first_error = errno;
    // Dropping the partial last page first keeps every shrunk window a whole number of pages:
    // 12388 bytes become 12288.
    view_size_ = view_size_ / granularity_ * granularity_;
    if (view_size_ < granularity_) {
      view_size_ = 0;
      return first_error == ENOMEM ? SCANNER_ERR_INSUFFICIENT_MEMORY : SCANNER_ERR_OUT_OF_RANGE;
    }
    while ((p = mmap(nullptr, view_size_, PROT_READ | PROT_WRITE, MAP_SHARED, handle_,
                     view_off_)) == MAP_FAILED) {
      const int error = errno;
      // Only lack of memory is worth another try, and a window of one page cannot shrink further.
      if (error != ENOMEM || view_size_ < 2 * granularity_) {
        view_size_ = 0;
        return error == ENOMEM ? SCANNER_ERR_INSUFFICIENT_MEMORY : SCANNER_ERR_OUT_OF_RANGE;
      }
      view_size_ -= granularity_;
    }
  }
  view_ = static_cast<uint8_t*>(p);
  return 0;
}

// The pointer holds only until the next remapping or close(). The sums are 64-bit so that an
// offset plus a length near 4 GiB cannot wrap.
uint8_t* file_map::buffer(uint32_t offset, uint32_t* len) {
  const uint64_t wanted = len ? *len : size_;
  if (offset >= size_) return nullptr;
  // A window that holds `offset` but ends too early is kept; the caller gets a lowered `len` and
  // must ask again for the rest.
  if (!view_holds(offset) && map(offset) != 0) return nullptr;
  const uint64_t window_end = uint64_t{view_off_} + view_size_;
  if (window_end < offset + wanted && len) *len = static_cast<uint32_t>(window_end - offset);
  return view_ + (offset - view_off_);
}

// Also run by open() and the destructor, so it must work with nothing open. Unmapping comes first
// because it needs view_size_, which is zeroed below.
void file_map::close() {
  unmap();
  if (handle_ >= 0) ::close(handle_);
  handle_ = -1;
  if (!path_.empty()) unlink(path_.c_str());
  path_.clear();
  size_ = 0;
  view_off_ = 0;
  view_size_ = 0;
}

void file_map::unmap() {
  if (view_) munmap(view_, view_size_);
  view_ = nullptr;
}
