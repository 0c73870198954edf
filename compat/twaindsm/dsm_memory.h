// The manager's memory functions: zero-filled global memory blocks (their
// handle is not their bytes: lock it), any party frees with GlobalFree.
#pragma once

#include <twain/twain_types.h>

namespace twaindsm {

Twpp::TW_HANDLE mem_allocate(Twpp::TW_UINT32 size);
void mem_free(Twpp::TW_HANDLE handle);
Twpp::TW_MEMREF mem_lock(Twpp::TW_HANDLE handle);
void mem_unlock(Twpp::TW_HANDLE handle);

}  // namespace twaindsm
