// Ends the process while the driver runs, never uninitialised, as a front end
// may, with a device departure still waiting for the driver's PnP thread:
// that thread handles it after the process's static objects are destroyed.
// Prints "left" once the departure reached the callback; exits 3 when a
// device never arrived.
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "kx_scanner.h"
#include "usb/tests/sim_devices.h"

namespace {

struct seen_events {
  std::mutex lock;
  std::condition_variable changed;
  int arrived = 0;
  int left = 0;
  bool hold = false;  // the next arrival keeps its thread until released
};
// Never destroyed: the callback runs after every destructor of the process.
seen_events* const seen = new seen_events;

int on_event(kx_scanner*, int code, void*, unsigned*, void*) {
  std::unique_lock<std::mutex> lock(seen->lock);
  seen->arrived += code == SCANNER_EVENT_DEVICE_ARRIVED;
  seen->left += code == SCANNER_EVENT_DEVICE_LEFT;
  seen->changed.notify_all();
  if (code == SCANNER_EVENT_DEVICE_ARRIVED && seen->hold)
    seen->changed.wait_for(lock, std::chrono::seconds(30), [] { return !seen->hold; });
  return 0;
}

bool wait_until(int seen_events::*count, int n) {
  std::unique_lock<std::mutex> lock(seen->lock);
  return seen->changed.wait_for(lock, std::chrono::seconds(30), [&] { return seen->*count >= n; });
}

// Registered first, so it runs last: after the destructors of the driver's,
// the edition's and the emulator's static objects.
void release_and_wait() {
  {
    std::lock_guard<std::mutex> lock(seen->lock);
    seen->hold = false;
  }
  seen->changed.notify_all();
  if (wait_until(&seen_events::left, 1)) (void)!write(STDOUT_FILENO, "left\n", 5);
}

}  // namespace

int main() {
  std::atexit(&release_and_wait);
  use_emulator();
  if (!kxsim::plug(loopback_entry("a", 1))) return 2;
  kx_scanner_initialize(&on_event);
  if (!wait_until(&seen_events::arrived, 1)) return 3;
  // Events of the driver's first second come on the USB monitor thread; later
  // ones are queued for the PnP thread, which the second arrival then holds.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  {
    std::lock_guard<std::mutex> lock(seen->lock);
    seen->hold = true;
  }
  if (!kxsim::plug(loopback_entry("b", 2))) return 2;
  if (!wait_until(&seen_events::arrived, 2)) return 3;
  // Queued behind the held arrival.
  kxsim::unplug("a");
  return 0;
}
