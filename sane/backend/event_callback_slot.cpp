// The process's one event callback and its user value, under a lock.
#include "event_callback_slot.h"

#include <mutex>

namespace {
std::mutex callback_lock;
event_callback slot;
}  // namespace

namespace callback_slot {

void store(sane_event_callback callback, void* user) {
  std::lock_guard<std::mutex> guard(callback_lock);
  slot.callback = callback;
  slot.user = user;
}

void clear() { store(nullptr, nullptr); }

event_callback current() {
  std::lock_guard<std::mutex> guard(callback_lock);
  return slot;
}

bool registered() { return current().callback != nullptr; }

}  // namespace callback_slot
