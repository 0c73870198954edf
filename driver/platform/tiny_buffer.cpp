// The bytes of one image, in memory or in a mapped temporary file.
#include "tiny_buffer.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<tiny_buffer::allocator> memory_allocator{calloc};

}  // namespace

tiny_buffer::tiny_buffer(uint32_t size) : size_(size) {}

tiny_buffer::~tiny_buffer() {
  // A file-backed data_ points into a window of map_ and must not be freed here. Memory from a
  // replaced allocator does end in free(), so that allocator has to return memory free() accepts.
  if (map_.path().empty()) free(data_);
}

void tiny_buffer::set_allocator(allocator alloc) { memory_allocator = alloc ? alloc : calloc; }

void tiny_buffer::init(const std::string& folder, const std::string& name,
                       const std::string& extension, unsigned index) {
  // An empty buffer asks for one byte, because calloc may return null for zero and that would look
  // like a failure.
  data_ = static_cast<uint8_t*>(memory_allocator.load()(size_ ? size_ : 1, 1));
  if (data_ || folder.empty()) return;

  char numbered[24];
  snprintf(numbered, sizeof(numbered), "_%05u.", index);
  std::string path = folder;
  if (path.back() != '/') path += '/';
  path += (name.empty() ? std::string("mapf") : name) + numbered +
          (extension.empty() ? std::string("tmp") : extension);
  if (map_.open(path, size_) == 0 && map_.map(0) == 0) data_ = map_.buffer(0, nullptr);
}

uint8_t* tiny_buffer::data(uint32_t offset, uint32_t* len) {
  if (offset >= size_) return nullptr;
  if (!map_.path().empty()) return map_.buffer(offset, len);
  if (!data_) return nullptr;
  // The subtraction cannot wrap, as offset is below size_ here: size 100, offset 90 and *len 50
  // give 10.
  if (len && *len > size_ - offset) *len = size_ - offset;
  return data_ + offset;
}

bool tiny_buffer::reload() {
  if (map_.path().empty()) return true;
  data_ = map_.map(0) == 0 ? map_.buffer(0, nullptr) : nullptr;
  return data_ != nullptr;
}
