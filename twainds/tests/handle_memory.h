// The bytes behind a TWAIN memory handle: the manager's blocks are global
// memory blocks, whose bytes follow their header; the source's inner tests
// hand plain blocks, which are their bytes.
#pragma once

#include <twain/twain_types.h>
#include <winhandles/global_memory.h>

namespace ds_test {

inline void* locked(Twpp::TW_HANDLE h) {
  winhandles::GlobalBlock* block = winhandles::globalBlockOf(h);
  return block ? static_cast<void*>(block->data) : h;
}

}  // namespace ds_test
