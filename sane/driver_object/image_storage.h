// The bytes of one scanned page: one heap block up to the heap limit,
// otherwise a file mapped into memory through one view at a time.
//
// Files are made with posix_fallocate, never sparse: a full disk fails the
// allocation instead of raising SIGBUS while the page is copied. A name that
// already exists is never truncated (another image, or another process, may
// have it mapped): a free variant of the name is taken instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class image_storage {
 public:
  image_storage();
  ~image_storage();
  image_storage(const image_storage&) = delete;
  image_storage& operator=(const image_storage&) = delete;

  // The start of the bytes, or null when neither memory nor a file could be had.
  unsigned char* allocate(const std::string& path, uint64_t size, bool force_file);
  // size 0 maps the existing file whole.
  unsigned char* map_file(const std::string& name, uint64_t size);
  // The byte at offset; *wanted in: bytes wanted (null: 0x40000000), out:
  // bytes available from there. Null when no view can be had.
  unsigned char* view(uint64_t offset, uint64_t* wanted);
  // Gives the current view of a file back; the file stays mapped.
  void unmap_view();
  // True when every byte was written, else *length = the bytes written.
  bool write(const void* source, size_t* length, uint64_t offset);
  // 0; 256 for a null length; 268 when a view fails (*length = bytes copied).
  int read(void* buffer, uint64_t* length, uint64_t offset);
  void release();

  uint64_t size() const { return size_; }
  bool in_memory() const { return in_memory_; }
  const std::string& file_name() const { return file_name_; }
  void set_delete_on_release(bool remove) { delete_on_release_ = remove; }

  // Pages above this many bytes go to a file (0x63FFFFF; tests lower it).
  static uint64_t heap_limit();
  static void set_heap_limit(uint64_t bytes);

 private:
  uint64_t size_ = 0;
  uint64_t view_offset_ = 0;
  uint64_t granularity_;
  uint64_t view_length_ = 0;
  int mapping_ = -1;  // the file's descriptor while it is mapped
  bool in_memory_ = false;
  unsigned char* base_ = nullptr;
  std::string file_name_;
  bool delete_on_release_ = true;
};
