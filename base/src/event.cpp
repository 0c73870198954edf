// The event exports: manual- and auto-reset events, waits with and without a time limit.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include "KxBase.h"

// A Set reaches exactly the waiters present at that moment, whatever follows it:
// a manual-reset Set releases all of them even when a Reset comes before they wake,
// and each automatic-reset Set hands itself to one waiter, so two quick Sets release two.
struct KxEvent_ {
  std::mutex mutex;  // guards the fields below
  std::condition_variable changed;
  bool manualReset = false;
  bool signalled = false;
  unsigned long long generation = 0;  // raised by every manual-reset Set
  unsigned waiters = 0;               // automatic reset: threads in a wait
  unsigned handoffs = 0;              // automatic reset: Sets given to waiters not yet awake

  void set() {
    if (manualReset) {
      signalled = true;
      ++generation;
      changed.notify_all();
    } else if (waiters > handoffs) {
      ++handoffs;
      changed.notify_one();
    } else {
      signalled = true;
    }
  }

  // Waits until released or, with a deadline, until it passes. Called with the lock held.
  template <typename Wait>
  bool wait(std::unique_lock<std::mutex>& hold, Wait&& waitFor) {
    if (signalled) {
      if (!manualReset) signalled = false;
      return true;
    }
    if (manualReset) {
      const unsigned long long seen = generation;
      return waitFor(hold, [&] { return signalled || generation != seen; });
    }
    ++waiters;
    const bool released = waitFor(hold, [&] { return handoffs > 0; });
    --waiters;
    if (released) --handoffs;
    return released;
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
  event->set();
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
  event->wait(hold, [&](std::unique_lock<std::mutex>& lock, auto released) {
    event->changed.wait(lock, released);
    return true;
  });
  return KXBASE_ERR_OK;
}

extern "C" KXBASE_API int KxBase_WaitEventTimeout(KxEvent event, unsigned int milliseconds) {
  if (!event) return KXBASE_ERR_INVALIDARG;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  std::unique_lock<std::mutex> hold(event->mutex);
  const bool released = event->wait(hold, [&](std::unique_lock<std::mutex>& lock, auto done) {
    return event->changed.wait_until(lock, deadline, done);
  });
  return released ? KXBASE_ERR_OK : KXBASE_ERR_TIMEOUT;
}
