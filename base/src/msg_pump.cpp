// The message-pump exports: a queue of messages run by one thread.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <new>

#include "KxBase.h"

// Stops the build if the layout moves, since separately built libraries would then read the fields
// at wrong offsets.
static_assert(sizeof(KxMsg) == 12 && offsetof(KxMsg, data) == 4,
              "KxMsg is shared across libraries");

struct KxMsgPump_ {
  std::mutex mutex;  // guards queue and accepting
  std::condition_variable posted;
  std::deque<KxMsg> queue;
  bool accepting = true;
};

extern "C" KXBASE_API int KxBase_CreateMsgPump(KxMsgPump* pump) {
  if (!pump) return KXBASE_ERR_INVALIDARG;
  auto* created = new (std::nothrow) KxMsgPump_;
  *pump = created;
  return created ? KXBASE_ERR_OK : KXBASE_ERR_OUTOFMEMORY;
}

extern "C" KXBASE_API int KxBase_PostPumpMessage(KxMsgPump pump, const KxMsg* msg) {
  // An id of 0 is refused because the running loop takes it as the end mark.
  if (!pump || !msg || msg->id == 0) return KXBASE_ERR_INVALIDARG;
  {
    std::lock_guard<std::mutex> hold(pump->mutex);
    if (!pump->accepting) return KXBASE_ERR_FAIL;
    pump->queue.push_back(*msg);
  }
  pump->posted.notify_one();
  return KXBASE_ERR_OK;
}

extern "C" KXBASE_API int KxBase_ExitMsgPump(KxMsgPump pump) {
  if (!pump) return KXBASE_ERR_INVALIDARG;
  {
    std::lock_guard<std::mutex> hold(pump->mutex);
    if (!pump->accepting) return KXBASE_ERR_FAIL;
    // The end mark queues behind the messages already posted, so they are still handled. Clearing
    // accepting under the same lock keeps later ones from landing after it.
    pump->queue.push_back(KxMsg{0, nullptr});
    pump->accepting = false;
  }
  pump->posted.notify_one();
  return KXBASE_ERR_OK;
}

extern "C" KXBASE_API int KxBase_RunMsgPump(KxMsgPump pump, KxMsgPumpFunc func, void* param) {
  if (!pump || !func) return KXBASE_ERR_INVALIDARG;
  for (;;) {
    KxMsg msg;
    {
      std::unique_lock<std::mutex> hold(pump->mutex);
      // Testing the queue covers messages posted before the wait began and wake-ups without cause.
      pump->posted.wait(hold, [&] { return !pump->queue.empty(); });
      // Copied out so that func runs without the mutex and may itself post to this pump or end it.
      msg = pump->queue.front();
      pump->queue.pop_front();
    }
    if (msg.id == 0) return KXBASE_ERR_OK;
    func(pump, &msg, param);
  }
}

extern "C" KXBASE_API int KxBase_DestroyMsgPump(KxMsgPump pump) {
  if (!pump) return KXBASE_ERR_INVALIDARG;
  // The loop must have returned and nobody may still be posting, since the mutex goes too.
  delete pump;
  return KXBASE_ERR_OK;
}
