// The one-waiter wake-up event.
#include "platform_event.h"

#include "scanner_log.h"

// The name is copied under the lock but logged outside it, so writing the log never holds up
// notify().
bool platform_event::wait() {
  std::string name;
  {
    std::lock_guard<std::mutex> lock(lock_);
    name = name_;
  }
  const std::string address = log_address(this);
  log_printf(LOG_LEVEL_DEBUG, "platform_event(%s - %s) --> waiting...\n", address.c_str(),
             name.c_str());
  {
    std::unique_lock<std::mutex> lock(lock_);
    waiting_ = true;
    // The wait gives up the lock while asleep. Testing signalled_ lets an earlier notify() end it
    // at once and sends a spurious wake-up back to sleep.
    cond_.wait(lock, [this] { return signalled_; });
    signalled_ = false;
    waiting_ = false;
  }
  log_printf(LOG_LEVEL_DEBUG, "platform_event(%s - %s) --> %s.\n", address.c_str(), name.c_str(),
             "waited");
  return true;
}

// The signal is a flag, not a count: two calls before a wait release only one wait.
void platform_event::notify() {
  std::lock_guard<std::mutex> lock(lock_);
  signalled_ = true;
  cond_.notify_one();
}

bool platform_event::is_waiting() {
  std::lock_guard<std::mutex> lock(lock_);
  return waiting_;
}

void platform_event::set_name(const std::string& name) {
  std::lock_guard<std::mutex> lock(lock_);
  name_ = name;
}
