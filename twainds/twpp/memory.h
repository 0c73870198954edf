// The manager's entry point and the memory functions every container goes
// through, and the guard that keeps the application's container allocated.
#pragma once

#include <twain/twain_types.h>

namespace Twpp {

struct EntryPoints {
  DSMENTRYPROC dsmEntry;
  DSM_MEMALLOCATE allocate;
  DSM_MEMFREE free;
  DSM_MEMLOCK lock;
  DSM_MEMUNLOCK unlock;
};

// The process-wide record: the manager's functions after DAT_ENTRYPOINT,
// before that zero-filled heap blocks of our own.
EntryPoints& entryPoints();
void setEntryPoints(const TW_ENTRYPOINT& e);

TW_HANDLE allocate(TW_UINT32 size);
void freeHandle(TW_HANDLE handle);
void* lock(TW_HANDLE handle);
void unlock(TW_HANDLE handle);

// While a capability triplet runs: the container handle the application passed.
TW_HANDLE appContainerGuard();
void setAppContainerGuard(TW_HANDLE handle);

// Frees a container unless it is the application's own.
void releaseContainer(TW_HANDLE handle);

}  // namespace Twpp
