// The manager's memory functions: plain heap blocks, a handle is the block itself.
#pragma once

#include <twain/twain_types.h>

namespace twaindsm {

Twpp::TW_HANDLE mem_allocate(Twpp::TW_UINT32 size);
void mem_free(Twpp::TW_HANDLE handle);
Twpp::TW_MEMREF mem_lock(Twpp::TW_HANDLE handle);
void mem_unlock(Twpp::TW_HANDLE handle);

}  // namespace twaindsm
