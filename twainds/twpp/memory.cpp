// The source's memory functions and the application-container guard.
#include "memory.h"

#include <cstdint>
#include <mutex>
#include <set>

#include <winhandles/global_memory.h>

namespace Twpp {

namespace {

// Moveable, zero-filled blocks, as the manager's.
TW_HANDLE ownAllocate(TW_UINT32 size) { return GlobalAlloc(GHND, size); }
void ownFree(TW_HANDLE handle) { GlobalFree(handle); }
TW_MEMREF ownLock(TW_HANDLE handle) { return GlobalLock(handle); }
void ownUnlock(TW_HANDLE handle) { GlobalUnlock(handle); }

EntryPoints s_entryPoints{nullptr, &ownAllocate, &ownFree, &ownLock, &ownUnlock};
std::mutex s_guardLock;  // s_guarded
std::multiset<TW_HANDLE> s_guarded;

}  // namespace

EntryPoints& entryPoints() { return s_entryPoints; }

void setEntryPoints(const TW_ENTRYPOINT& e) {
  s_entryPoints.dsmEntry = e.DSM_Entry;
  // The same manager hands the same functions to every open; the instances
  // of other applications use them meanwhile, so they are written only when
  // they change.
  if (s_entryPoints.allocate != e.DSM_MemAllocate) s_entryPoints.allocate = e.DSM_MemAllocate;
  if (s_entryPoints.free != e.DSM_MemFree) s_entryPoints.free = e.DSM_MemFree;
  if (s_entryPoints.lock != e.DSM_MemLock) s_entryPoints.lock = e.DSM_MemLock;
  if (s_entryPoints.unlock != e.DSM_MemUnlock) s_entryPoints.unlock = e.DSM_MemUnlock;
}

TW_HANDLE allocate(TW_UINT32 size) { return s_entryPoints.allocate ? s_entryPoints.allocate(size) : nullptr; }
void freeHandle(TW_HANDLE handle) {
  if (handle && s_entryPoints.free) s_entryPoints.free(handle);
}
void* lock(TW_HANDLE handle) { return s_entryPoints.lock ? s_entryPoints.lock(handle) : nullptr; }
void unlock(TW_HANDLE handle) {
  if (s_entryPoints.unlock) s_entryPoints.unlock(handle);
}

size_t blockSize(TW_HANDLE handle) {
  return winhandles::globalBlockOf(handle) ? GlobalSize(handle) : SIZE_MAX;
}

void guardAppContainer(TW_HANDLE handle) {
  std::lock_guard<std::mutex> hold(s_guardLock);
  s_guarded.insert(handle);
}

void unguardAppContainer(TW_HANDLE handle) {
  std::lock_guard<std::mutex> hold(s_guardLock);
  const auto it = s_guarded.find(handle);
  if (it != s_guarded.end()) s_guarded.erase(it);
}

void releaseContainer(TW_HANDLE handle) {
  if (!handle) return;
  {
    std::lock_guard<std::mutex> hold(s_guardLock);
    if (s_guarded.count(handle)) return;
  }
  freeHandle(handle);
}

}  // namespace Twpp
