// The cancel slots and the stopper thread that passes cancels to the driver.
#include "scan_stopper.h"

#include <semaphore.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <thread>

#include "sane_log.h"
#include "sane_manager.h"

namespace {

struct cancel_slot {
  std::atomic<uintptr_t> handle{0};
  std::atomic<bool> cancelled{false};     // not yet seen by read or start
  std::atomic<bool> stop_pending{false};  // not yet passed to the driver
};

constexpr int slot_count = 16;
cancel_slot slots[slot_count];
sem_t wake;
std::atomic<bool> running{false};
std::atomic<bool> quitting{false};
// Made and joined by start and stop; never a global with a destructor that
// could run while the thread is still up.
std::thread* worker = nullptr;
// Held by the worker while it stops a device, so that forget (called before
// the device is closed) waits for a stop already under way.
std::mutex stopping;

__attribute__((constructor)) void init_semaphore() { sem_init(&wake, 0, 0); }

cancel_slot* slot_of(uintptr_t h, bool claim) {
  for (cancel_slot& s : slots)
    if (s.handle.load() == h) return &s;
  if (!claim) return nullptr;
  for (cancel_slot& s : slots) {
    uintptr_t expected = 0;
    if (s.handle.compare_exchange_strong(expected, h)) return &s;
  }
  return nullptr;
}

void run() {
  while (true) {
    while (sem_wait(&wake) != 0 && errno == EINTR) {
    }
    if (quitting.load()) return;
    for (cancel_slot& s : slots) {
      if (!s.stop_pending.exchange(false)) continue;
      std::lock_guard<std::mutex> hold(stopping);
      auto* driver = reinterpret_cast<kx_scanner*>(s.handle.load());
      sane_log(0, "sane_cancel\n");
      if (driver) kx_scanner_stop(driver);
    }
  }
}

}  // namespace

namespace scan_stopper {

void start() {
  if (running.exchange(true)) return;
  quitting = false;
  worker = new std::thread(run);
}

void stop() {
  if (!running.load()) return;
  quitting = true;
  sem_post(&wake);
  worker->join();
  delete worker;
  worker = nullptr;
  for (cancel_slot& s : slots) {
    s.stop_pending = false;
    s.cancelled = false;
    s.handle = 0;
  }
  running = false;
}

void request(kx_scanner* driver) {
  if (!driver || !running.load()) return;
  cancel_slot* s = slot_of(reinterpret_cast<uintptr_t>(driver), true);
  if (!s) return;
  s->cancelled = true;
  s->stop_pending = true;
  sem_post(&wake);
}

bool take_cancel(kx_scanner* driver) {
  cancel_slot* s = slot_of(reinterpret_cast<uintptr_t>(driver), false);
  return s && s->cancelled.exchange(false);
}

void forget(kx_scanner* driver) {
  cancel_slot* s = slot_of(reinterpret_cast<uintptr_t>(driver), false);
  if (!s) return;
  s->stop_pending = false;
  s->cancelled = false;
  s->handle = 0;
  std::lock_guard<std::mutex> hold(stopping);
}

}  // namespace scan_stopper
