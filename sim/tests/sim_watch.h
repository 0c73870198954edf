// A provider of the emulator with a pump thread, recording the hot-plug
// notifications it delivers.
#pragma once

#include <condition_variable>
#include <thread>

#include "sim.h"
#include "usb_provider.h"

// Collects the arrivals and departures of one provider: the callback appends each to a list under
// a mutex, a second thread keeps pumping the provider, and the test waits for a count or copies
// the list.
extern "C" void kxsim_make_provider(std::shared_ptr<usbscan::provider>* out);

class sim_watch {
 public:
  sim_watch() {
    kxsim_make_provider(&provider_);
    provider_->start_events([this](const usbscan::usb_device_info& info, bool arrived) {
      std::lock_guard<std::mutex> lock(lock_);
      events_.emplace_back(info, arrived);
      cv_.notify_all();
    });
    pump_ = std::thread([this] {
      while (run_) provider_->pump(run_);
    });
  }
  ~sim_watch() {
    // The flag falls before the interrupt, so a pump call that returns finds the loop condition
    // false and the join can finish.
    run_ = false;
    provider_->interrupt_pump();
    pump_.join();
    provider_->stop_events();
  }
  // Counts from construction, not from this call: with two events already recorded, wait_for(2)
  // returns at once.
  bool wait_for(size_t n, std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
    std::unique_lock<std::mutex> lock(lock_);
    return cv_.wait_for(lock, limit, [&] { return events_.size() >= n; });
  }
  std::vector<std::pair<usbscan::usb_device_info, bool>> events() {
    std::lock_guard<std::mutex> lock(lock_);
    return events_;
  }
  usbscan::provider& provider() { return *provider_; }

 private:
  std::shared_ptr<usbscan::provider> provider_;
  std::atomic<bool> run_{true};
  std::thread pump_;
  std::mutex lock_;
  std::condition_variable cv_;
  std::vector<std::pair<usbscan::usb_device_info, bool>> events_;
};
