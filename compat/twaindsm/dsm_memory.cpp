// The manager's memory functions: calloc'ed blocks that any party frees with free.
#include "dsm_memory.h"

#include <cstdlib>

namespace twaindsm {

Twpp::TW_HANDLE mem_allocate(Twpp::TW_UINT32 size) { return calloc(size, 1); }
void mem_free(Twpp::TW_HANDLE handle) { free(handle); }
Twpp::TW_MEMREF mem_lock(Twpp::TW_HANDLE handle) { return handle; }
void mem_unlock(Twpp::TW_HANDLE) {}

}  // namespace twaindsm
