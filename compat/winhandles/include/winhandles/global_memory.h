// Global memory blocks: the handle points to a header (magic, lock count,
// size) followed by the data. Every library allocates from the same libc heap,
// so a block made by one may be freed by another.
#pragma once

#include <winhandles/handles.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

enum : unsigned {
  GMEM_FIXED = 0x0000,
  GMEM_MOVEABLE = 0x0002,
  GMEM_ZEROINIT = 0x0040,
  GHND = GMEM_MOVEABLE | GMEM_ZEROINIT,
  GPTR = GMEM_FIXED | GMEM_ZEROINIT,
};

namespace winhandles {

constexpr uint32_t kGlobalMagic = 0x4B58474Du;  // "KXGM"

struct GlobalBlock {
  uint32_t magic;
  uint32_t lockCount;
  uint64_t size;
  alignas(16) unsigned char data[];
};
static_assert(offsetof(GlobalBlock, data) == 16, "data follows a 16-byte header");

inline GlobalBlock* globalBlockOf(HGLOBAL handle) {
  auto* block = static_cast<GlobalBlock*>(handle);
  return block != nullptr && block->magic == kGlobalMagic ? block : nullptr;
}

}  // namespace winhandles

inline HGLOBAL GlobalAlloc(unsigned flags, size_t bytes) {
  using winhandles::GlobalBlock;
  if (bytes > SIZE_MAX - sizeof(GlobalBlock)) return nullptr;
  void* raw = (flags & GMEM_ZEROINIT) ? std::calloc(1, sizeof(GlobalBlock) + bytes)
                                      : std::malloc(sizeof(GlobalBlock) + bytes);
  if (raw == nullptr) return nullptr;
  auto* block = static_cast<GlobalBlock*>(raw);
  block->magic = winhandles::kGlobalMagic;
  block->lockCount = 0;
  block->size = bytes;
  return block;
}

// Null for a handle that is not a live block.
inline void* GlobalLock(HGLOBAL handle) {
  winhandles::GlobalBlock* block = winhandles::globalBlockOf(handle);
  if (block == nullptr) return nullptr;
  ++block->lockCount;
  return block->data;
}

// Nonzero while the block stays locked.
inline int GlobalUnlock(HGLOBAL handle) {
  winhandles::GlobalBlock* block = winhandles::globalBlockOf(handle);
  if (block == nullptr || block->lockCount == 0) return 0;
  return --block->lockCount != 0;
}

inline size_t GlobalSize(HGLOBAL handle) {
  winhandles::GlobalBlock* block = winhandles::globalBlockOf(handle);
  return block == nullptr ? 0 : static_cast<size_t>(block->size);
}

// Null on success; the handle itself when it is not a live block.
inline HGLOBAL GlobalFree(HGLOBAL handle) {
  winhandles::GlobalBlock* block = winhandles::globalBlockOf(handle);
  if (block == nullptr) return handle;
  block->magic = 0;
  std::free(block);
  return nullptr;
}
