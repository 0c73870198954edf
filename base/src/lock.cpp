// The lock exports: a recursive lock across threads.
#include <mutex>
#include <new>

#include "KxBase.h"

struct KxLock_ {
  // Recursive, so the holding thread may enter again; it must leave as often as it entered before
  // another thread gets in.
  std::recursive_mutex mutex;
};

extern "C" KXBASE_API int KxBase_CreateLock(KxLock* lock) {
  if (!lock) return KXBASE_ERR_INVALIDARG;
  // The nothrow form keeps an exception from crossing the C interface; on failure *lock becomes
  // null.
  auto* created = new (std::nothrow) KxLock_;
  *lock = created;
  return created ? KXBASE_ERR_OK : KXBASE_ERR_OUTOFMEMORY;
}

extern "C" KXBASE_API int KxBase_DestroyLock(KxLock lock) {
  if (!lock) return KXBASE_ERR_INVALIDARG;
  // No thread may hold or wait for the lock at this point.
  delete lock;
  return KXBASE_ERR_OK;
}

extern "C" KXBASE_API int KxBase_EnterLock(KxLock lock) {
  if (!lock) return KXBASE_ERR_INVALIDARG;
  lock->mutex.lock();
  return KXBASE_ERR_OK;
}

extern "C" KXBASE_API int KxBase_LeaveLock(KxLock lock) {
  if (!lock) return KXBASE_ERR_INVALIDARG;
  lock->mutex.unlock();
  return KXBASE_ERR_OK;
}
