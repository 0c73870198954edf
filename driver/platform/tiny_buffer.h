// The bytes of one image: in memory normally, in a temporary file seen
// through a file_map only when memory cannot be had.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "file_map.h"

class tiny_buffer {
 public:
  explicit tiny_buffer(uint32_t size);
  ~tiny_buffer();
  tiny_buffer(const tiny_buffer&) = delete;
  tiny_buffer& operator=(const tiny_buffer&) = delete;

  // Allocates the bytes, zero-filled; when memory fails and a folder is
  // given, uses the file "<folder>/<name>_<index %05u>.<extension>" instead
  // (name "mapf" and extension "tmp" when empty).
  void init(const std::string& folder, const std::string& name = std::string(),
            const std::string& extension = std::string(), unsigned index = 0);
  // Pointer to the byte at `offset` with `*len` lowered to the bytes there;
  // null when `offset` is not below the size or a window cannot be mapped.
  uint8_t* data(uint32_t offset, uint32_t* len);
  // Points back at the first window of a file-backed buffer; false when it
  // cannot be mapped.
  bool reload();

  uint32_t size() const { return size_; }
  // The backing file; empty for a buffer in memory.
  const std::string& file() const { return map_.path(); }

  // Lets tests stand in for the memory allocation (null restores calloc).
  using allocator = void* (*)(size_t count, size_t size);
  static void set_allocator(allocator alloc);

 private:
  uint32_t size_;
  uint8_t* data_ = nullptr;
  file_map map_;
};
