// The manager's memory functions: global memory blocks, which carry their
// size, so that whoever reads a container can keep within it.
#include "dsm_memory.h"

#include <winhandles/global_memory.h>

namespace twaindsm {

Twpp::TW_HANDLE mem_allocate(Twpp::TW_UINT32 size) { return GlobalAlloc(GHND, size); }
void mem_free(Twpp::TW_HANDLE handle) { GlobalFree(handle); }
Twpp::TW_MEMREF mem_lock(Twpp::TW_HANDLE handle) { return GlobalLock(handle); }
void mem_unlock(Twpp::TW_HANDLE handle) { GlobalUnlock(handle); }

}  // namespace twaindsm
