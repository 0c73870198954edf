// Manual-reset wake-up event for one waiter: a notification that arrives
// while nobody waits is kept for the next wait, which consumes it.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>

class platform_event {
 public:
  platform_event() = default;
  platform_event(const platform_event&) = delete;
  platform_event& operator=(const platform_event&) = delete;

  // Blocks until notified, then resets the event; always true.
  bool wait();
  void notify();
  // True while a thread waits on this event.
  bool is_waiting();
  // Used only in log lines ("USB", "Image", "Waiting PNP"...).
  void set_name(const std::string& name);

 private:
  std::mutex lock_;
  std::condition_variable cond_;
  bool signalled_ = false;
  bool waiting_ = false;
  std::string name_;
};
