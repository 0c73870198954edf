#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include "KxBase.h"

struct KxEvent_ {
  std::mutex mutex;
  std::condition_variable changed;
  bool manualReset = false;
  bool signalled = false;
  // Raised by every Set of a manual-reset event: a waiter present at the Set is
  // released even when a Reset follows before it wakes.
  unsigned long long generation = 0;

  // Called with the mutex held.
  bool released(unsigned long long seenGeneration) {
    if (signalled) {
      if (!manualReset) signalled = false;
      return true;
    }
    return manualReset && generation != seenGeneration;
  }
};

extern "C" KXBASE_API int KxBase_CreateEvent(int manualReset, int initialState, KxEvent* event) {
  if (!event) return KXBASE_ERR_INVALIDARG;
  auto* created = new (std::nothrow) KxEvent_;
  *event = created;
  if (!created) return KXBASE_ERR_OUTOFMEMORY;
  created->manualReset = manualReset != 0;
  created->signalled = initialState != 0;
  return KXBASE_ERR_OK;
}

extern "C" KXBASE_API int KxBase_DestroyEvent(KxEvent event) {
  if (!event) return KXBASE_ERR_INVALIDARG;
  delete event;
  return KXBASE_ERR_OK;
}

extern "C" KXBASE_API int KxBase_SetEvent(KxEvent event) {
  if (!event) return KXBASE_ERR_INVALIDARG;
  std::lock_guard<std::mutex> hold(event->mutex);
  event->signalled = true;
  if (event->manualReset) {
    ++event->generation;
    event->changed.notify_all();
  } else {
    event->changed.notify_one();
  }
  return KXBASE_ERR_OK;
}

extern "C" KXBASE_API int KxBase_ResetEvent(KxEvent event) {
  if (!event) return KXBASE_ERR_INVALIDARG;
  std::lock_guard<std::mutex> hold(event->mutex);
  event->signalled = false;
  return KXBASE_ERR_OK;
}

extern "C" KXBASE_API int KxBase_WaitEvent(KxEvent event) {
  if (!event) return KXBASE_ERR_INVALIDARG;
  std::unique_lock<std::mutex> hold(event->mutex);
  const unsigned long long seen = event->generation;
  event->changed.wait(hold, [&] { return event->released(seen); });
  return KXBASE_ERR_OK;
}

extern "C" KXBASE_API int KxBase_WaitEventTimeout(KxEvent event, unsigned int milliseconds) {
  if (!event) return KXBASE_ERR_INVALIDARG;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  std::unique_lock<std::mutex> hold(event->mutex);
  const unsigned long long seen = event->generation;
  if (!event->changed.wait_until(hold, deadline, [&] { return event->released(seen); }))
    return KXBASE_ERR_TIMEOUT;
  return KXBASE_ERR_OK;
}
