// Records the driver's events as the front end's callback sees them, and
// lets a test wait for one with a time limit.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "kx_scanner.h"

// A copy of one event. The texts are copied because the driver's data is read just during the
// callback. len holds the value behind the driver's pointer, or 0 when there was none.
struct recorded_event {
  kx_scanner* handle = nullptr;
  int code = 0;
  std::string name;  // events 4 and 5: the device name; 7: the text
  std::string vendor, product, type;
  int reconnected = 0;
  unsigned len = 0;
};

class event_recorder {
 public:
  // The driver takes a plain function as its callback, so the recorder is found through this
  // single instance.
  static event_recorder& instance() {
    static event_recorder r;
    return r;
  }
  static int callback(kx_scanner* handle, int code, void* data, unsigned* len, void*) {
    return instance().add(handle, code, data, len);
  }

  // Leaves the hook in place; a test that sets one has to remove it with set_hook(nullptr).
  void clear() {
    std::lock_guard<std::mutex> lock(lock_);
    events_.clear();
    async_answer_ = 0;
  }
  void set_async_answer(int answer) {
    std::lock_guard<std::mutex> lock(lock_);
    async_answer_ = answer;
  }
  // Runs inside every later event, on the thread that sends it.
  void set_hook(std::function<void(const recorded_event&)> hook) {
    std::lock_guard<std::mutex> lock(lock_);
    hook_ = std::move(hook);
  }
  // Code 0 selects every event. The result is a copy, so it can be read while more events arrive.
  std::vector<recorded_event> events(int code = 0) {
    std::lock_guard<std::mutex> lock(lock_);
    std::vector<recorded_event> out;
    for (const auto& e : events_)
      if (code == 0 || e.code == code) out.push_back(e);
    return out;
  }
  // Waits until `count` events of `code` were recorded.
  bool wait_for(int code, size_t count,
                std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    std::unique_lock<std::mutex> lock(lock_);
    // Counts everything recorded since clear(), not just new events. A caller that saw one arrival
    // before has to wait for 2.
    return changed_.wait_for(lock, limit, [&] {
      size_t n = 0;
      for (const auto& e : events_) n += e.code == code;
      return n >= count;
    });
  }

 private:
  int add(kx_scanner* handle, int code, void* data, unsigned* len) {
    recorded_event e;
    e.handle = handle;
    e.code = code;
    if (len) e.len = *len;
    if ((code == SCANNER_EVENT_DEVICE_ARRIVED || code == SCANNER_EVENT_DEVICE_LEFT) && data) {
      const auto* info = static_cast<const device_event_info*>(data);
      e.name = info->name;
      e.vendor = info->vendor;
      e.product = info->product;
      e.type = info->type;
      e.reconnected = info->reconnected;
    } else if (code == SCANNER_EVENT_ERROR && data) {
      e.name = static_cast<const char*>(data);
    }
    std::function<void(const recorded_event&)> hook;
    int answer;
    {
      // The hook is copied under the lock and run after it is released. It may call events() or
      // enter the driver and cause further events, which would deadlock on this non-recursive
      // mutex.
      std::lock_guard<std::mutex> lock(lock_);
      events_.push_back(e);
      hook = hook_;
      answer = async_answer_;
    }
    changed_.notify_all();
    if (hook) hook(e);
    // The configured answer goes to the async question alone; other events get 0.
    return code == SCANNER_EVENT_QUERY_ASYNC ? answer : 0;
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<recorded_event> events_;
  std::function<void(const recorded_event&)> hook_;
  int async_answer_ = 0;
};
