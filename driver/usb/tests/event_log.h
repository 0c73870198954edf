// Records hot-plug callbacks and lets a test wait for them with a limit.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "usb/usb_backend.h"

struct seen_event {
  int code;
  usbscan::libusb_device* dev;
  std::string path;
  uint32_t vid;
  uint32_t pid;
  std::thread::id thread;
  std::chrono::steady_clock::time_point when;
};

class event_log {
 public:
  void add(int code, usbscan::libusb_device* dev, uint32_t vid, uint32_t pid) {
    {
      std::lock_guard<std::mutex> lock(lock_);
      events_.push_back({code, dev, usbscan::libusb_get_device_info(dev).device_path, vid, pid,
                         std::this_thread::get_id(), std::chrono::steady_clock::now()});
    }
    cv_.notify_all();
  }
  // True when at least n events arrived within the limit, which only bounds a
  // lost event: a loaded machine may take seconds to deliver one.
  bool wait_for(size_t n, std::chrono::milliseconds limit = std::chrono::milliseconds(30000)) {
    std::unique_lock<std::mutex> lock(lock_);
    return cv_.wait_for(lock, limit, [&] { return events_.size() >= n; });
  }
  std::vector<seen_event> events() {
    std::lock_guard<std::mutex> lock(lock_);
    return events_;
  }
  size_t size() {
    std::lock_guard<std::mutex> lock(lock_);
    return events_.size();
  }

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  std::vector<seen_event> events_;
};
