// The manager's entry point and the memory functions every container goes
// through, and the guard that keeps the application's container allocated.
#pragma once

#include <atomic>
#include <cstddef>

#include <twain/twain_types.h>

namespace Twpp {

struct EntryPoints {
  std::atomic<DSMENTRYPROC> dsmEntry;  // set and forgotten while event threads notify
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
// The size the allocating memory functions recorded for a block (ours and
// our manager's are GlobalAlloc blocks); SIZE_MAX for a handle that is not
// such a block, whose size only its own functions know.
size_t blockSize(TW_HANDLE handle);

// While a capability triplet runs, the container handle the application
// passed is guarded; the triplets of several applications may run at once.
void guardAppContainer(TW_HANDLE handle);
void unguardAppContainer(TW_HANDLE handle);

// Frees a container unless it is the application's own.
void releaseContainer(TW_HANDLE handle);

}  // namespace Twpp
