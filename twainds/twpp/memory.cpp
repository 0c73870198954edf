// The source's memory functions and the application-container guard.
#include "memory.h"

#include <winhandles/global_memory.h>

namespace Twpp {

namespace {

// Moveable, zero-filled blocks, as the manager's.
TW_HANDLE ownAllocate(TW_UINT32 size) { return GlobalAlloc(GHND, size); }
void ownFree(TW_HANDLE handle) { GlobalFree(handle); }
TW_MEMREF ownLock(TW_HANDLE handle) { return GlobalLock(handle); }
void ownUnlock(TW_HANDLE handle) { GlobalUnlock(handle); }

EntryPoints s_entryPoints{nullptr, &ownAllocate, &ownFree, &ownLock, &ownUnlock};
TW_HANDLE s_appContainerGuard = nullptr;

}  // namespace

EntryPoints& entryPoints() { return s_entryPoints; }

void setEntryPoints(const TW_ENTRYPOINT& e) {
  s_entryPoints = {e.DSM_Entry, e.DSM_MemAllocate, e.DSM_MemFree, e.DSM_MemLock, e.DSM_MemUnlock};
}

TW_HANDLE allocate(TW_UINT32 size) { return s_entryPoints.allocate ? s_entryPoints.allocate(size) : nullptr; }
void freeHandle(TW_HANDLE handle) {
  if (handle && s_entryPoints.free) s_entryPoints.free(handle);
}
void* lock(TW_HANDLE handle) { return s_entryPoints.lock ? s_entryPoints.lock(handle) : nullptr; }
void unlock(TW_HANDLE handle) {
  if (s_entryPoints.unlock) s_entryPoints.unlock(handle);
}

TW_HANDLE appContainerGuard() { return s_appContainerGuard; }
void setAppContainerGuard(TW_HANDLE handle) { s_appContainerGuard = handle; }

void releaseContainer(TW_HANDLE handle) {
  if (handle && handle != s_appContainerGuard) freeHandle(handle);
}

}  // namespace Twpp
