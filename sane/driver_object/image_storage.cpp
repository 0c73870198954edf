// A page's bytes on the heap or in a mapped file, and the heap limit.
#include "image_storage.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "twain_log.h"

namespace {

// Keeps one page's bytes either in a zeroed heap block or in a file seen through a movable shared
// mapping. allocate() picks the place and falls back to a file when the heap refuses; map_file()
// creates or opens the file and asks view() for the first window. read() and write() copy in
// pieces, calling view() again for each one, so they also work when the whole file cannot be
// mapped at once. release() undoes either form and returns the object to its empty state.
std::atomic<uint64_t> heap_limit_bytes{0x63FFFFF};
constexpr uint64_t default_view = 0x40000000;

// lstat does not follow links, so a dangling symbolic link also counts as an existing name.
bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Creates the file exclusively: at path, else at "<stem>_<n><extension>".
int create_unique(const std::string& path, std::string& made) {
  const size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  // A dot inside a directory name is no extension: "/a.b/page" gives "/a.b/page_1", while
  // "/a.b/page.bmp" gives "/a.b/page_1.bmp".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
  for (unsigned n = 0; n < 100000; ++n) {
    made = n == 0 ? path : path.substr(0, dot) + "_" + std::to_string(n) + path.substr(dot);
    const int fd = ::open(made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    // Only a taken name is worth another try; other errors, such as a missing directory, end the
    // search at once.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

uint64_t image_storage::heap_limit() { return heap_limit_bytes.load(); }
void image_storage::set_heap_limit(uint64_t bytes) { heap_limit_bytes = bytes; }

image_storage::image_storage() : granularity_(static_cast<uint64_t>(sysconf(_SC_PAGESIZE))) {}

image_storage::~image_storage() { release(); }

unsigned char* image_storage::allocate(const std::string& path, uint64_t size, bool force_file) {
  release();
  if (force_file || size > heap_limit() || exists(path)) return map_file(path, size);
  // A size of 0 still asks for one byte, so that a null result means failure and nothing else.
  base_ = static_cast<unsigned char*>(calloc(1, size ? size : 1));
  if (!base_) return map_file(path, size);
  in_memory_ = true;
  size_ = size;
  view_offset_ = 0;
  view_length_ = size;
  return base_;
}

unsigned char* image_storage::map_file(const std::string& name, uint64_t size) {
  release();
  std::string made = name;
  int fd;
  if (size) {
    fd = create_unique(name, made);
    if (fd >= 0) {
      // posix_fallocate returns the error number and does not set errno.
      const int err = posix_fallocate(fd, 0, static_cast<off_t>(size));
      if (err != 0) {
        ::close(fd);
        // file_name_ is not set yet, so release() would not remove this file; it has to go here.
        unlink(made.c_str());
        fd = -1;
      }
    }
    twain_log::line(1, "Mapping %" PRIu64 " bytes to file: %s\r\n", size, made.c_str());
  } else {
    fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || st.st_size <= 0)) {
      ::close(fd);
      fd = -1;
    }
    if (fd >= 0) size = static_cast<uint64_t>(st.st_size);
  }
  if (fd < 0) return nullptr;
  // view() needs the descriptor and the size, and release() needs the name to delete the file if
  // that view fails, so all are set first.
  mapping_ = fd;
  size_ = size;
  file_name_ = made;
  uint64_t wanted = size;
  if (!view(0, &wanted)) {
    // Without a view the file serves nothing; keep no half-made storage.
    release();
    return nullptr;
  }
  return base_;
}

unsigned char* image_storage::view(uint64_t offset, uint64_t* wanted) {
  const uint64_t want = wanted ? *wanted : default_view;
  if (base_ && offset >= view_offset_ &&
      offset - view_offset_ + std::min(want, size_ - std::min(size_, view_offset_)) <= view_length_) {
    // The answer runs to the end of the view and can exceed what was asked, so callers must cap it
    // themselves.
    if (wanted) *wanted = view_offset_ + view_length_ - offset;
    return base_ + (offset - view_offset_);
  }
  if (in_memory_ || offset >= size_ || mapping_ < 0) return nullptr;

  // Moving the view invalidates the pointers that earlier calls returned.
  unmap_view();
  // mmap accepts only page-aligned file offsets. With 4096-byte pages, offset 10000 maps from 8192
  // and the returned pointer is 1808 bytes into the view.
  view_offset_ = offset / granularity_ * granularity_;
  uint64_t length = size_ - view_offset_;
  void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, mapping_, static_cast<off_t>(view_offset_));
  if (p == MAP_FAILED) {
    // Address space may have no free run this long, so ever shorter views are tried, down to about
    // one page.
    length = length / granularity_ * granularity_;
    while (p == MAP_FAILED && length > granularity_) {
      length /= 2;
      p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, mapping_, static_cast<off_t>(view_offset_));
    }
  }
  if (p == MAP_FAILED) {
    view_length_ = 0;
    return nullptr;
  }
  base_ = static_cast<unsigned char*>(p);
  view_length_ = length;
  if (wanted) *wanted = view_offset_ + view_length_ - offset;
  return base_ + (offset - view_offset_);
}

void image_storage::unmap_view() {
  if (in_memory_ || !base_) return;
  munmap(base_, view_length_);
  base_ = nullptr;
  view_length_ = 0;
}

bool image_storage::write(const void* source, size_t* length, uint64_t offset) {
  const auto* from = static_cast<const unsigned char*>(source);
  size_t done = 0;
  while (done < *length) {
    uint64_t available = *length - done;
    unsigned char* to = view(offset + done, &available);
    if (!to) break;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(available, *length - done));
    memcpy(to, from + done, n);
    done += n;
  }
  // The comparison must come before *length is overwritten with the count.
  const bool all = done == *length;
  *length = done;
  return all;
}

int image_storage::read(void* buffer, uint64_t* length, uint64_t offset) {
  if (!length) return 0x100;
  auto* to = static_cast<unsigned char*>(buffer);
  uint64_t done = 0;
  while (done < *length) {
    uint64_t available = *length - done;
    const unsigned char* from = view(offset + done, &available);
    if (!from) break;
    const uint64_t n = std::min(available, *length - done);
    memcpy(to + done, from, static_cast<size_t>(n));
    done += n;
  }
  const bool all = done == *length;
  *length = done;
  return all ? 0 : 0x10C;
}

// May be called repeatedly: the reset fields make a second call do nothing.
void image_storage::release() {
  if (in_memory_)
    free(base_);
  else if (base_)
    munmap(base_, view_length_);
  if (mapping_ >= 0) ::close(mapping_);
  if (delete_on_release_ && !file_name_.empty()) unlink(file_name_.c_str());
  base_ = nullptr;
  mapping_ = -1;
  file_name_.clear();
  size_ = view_offset_ = view_length_ = 0;
  // The flag returns to true here, and allocate() and map_file() both start with a release, so
  // set_delete_on_release(false) has to come after them to keep a file.
  delete_on_release_ = true;
  in_memory_ = false;
}
