// A temporary file seen through a window of memory: the backing of image
// buffers when process memory runs out. The window's start is aligned to the
// allocation granularity and shrinks when the address space is short.
#pragma once

#include <cstdint>
#include <string>

class file_map {
 public:
  file_map();
  ~file_map();
  file_map(const file_map&) = delete;
  file_map& operator=(const file_map&) = delete;

  // Creates the file with `size` bytes (replacing any file of that name);
  // 0 or SCANNER_ERR_INSUFFICIENT_MEMORY.
  int open(const std::string& path, uint32_t size);
  // Makes the window show the file from `offset`; 0, SCANNER_ERR_OUT_OF_RANGE
  // or SCANNER_ERR_INSUFFICIENT_MEMORY.
  int map(uint32_t offset);
  // Pointer to the byte at `offset`, remapping when needed. `len` (null for
  // everything up to the end) is lowered to the bytes the window holds there.
  uint8_t* buffer(uint32_t offset, uint32_t* len);
  // Unmaps, deletes the file and resets.
  void close();

  const std::string& path() const { return path_; }
  uint32_t size() const { return size_; }
  uint32_t granularity() const { return granularity_; }
  uint32_t view_offset() const { return view_off_; }
  uint32_t view_size() const { return view_size_; }

 private:
  void unmap();
  bool view_holds(uint32_t offset) const {
    return view_ && offset >= view_off_ && offset - view_off_ < view_size_;
  }

  uint32_t size_ = 0;
  uint32_t granularity_;
  int handle_ = -1;
  uint8_t* view_ = nullptr;
  std::string path_;
  uint32_t view_off_ = 0;
  uint32_t view_size_ = 0;
};
