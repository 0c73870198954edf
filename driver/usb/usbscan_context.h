// The back end's context: the list of devices seen, the registered hot-plug
// callbacks, the message thread that turns provider notifications into list
// updates, and the monitor (provider events, start-up rescan, polling).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "usb_backend.h"

namespace usbscan {

class usbscan_context {
 public:
  explicit usbscan_context(std::shared_ptr<provider> p);
  ~usbscan_context();
  usbscan_context(const usbscan_context&) = delete;
  usbscan_context& operator=(const usbscan_context&) = delete;

  const std::shared_ptr<provider>& backend() const { return provider_; }

  libusb_hotplug_callback_handle register_callback(libusb_hotplug_callback_fn fn, void* user);
  void deregister_callback(libusb_hotplug_callback_handle handle);

  // The monitor: see libusb_handle_events.
  int handle_events();
  // Ends the monitor and the message thread and drops the device list.
  void stop();
  // True once the monitor listens for hot-plug events and made its first
  // scan, waiting at most `limit`.
  bool wait_monitoring(std::chrono::milliseconds limit);

  // A notification from the provider (any thread): posted to the message
  // thread, which updates the list.
  void post(const usb_device_info& info, bool arrived);
  // Compares the present devices with the previous scan and reports the
  // differences.
  void rescan();
  // The list update of one arrival or departure (takes the list lock).
  void device_event(usbscan_device* dev, bool arrival);

 private:
  struct callback_record {
    libusb_hotplug_callback_fn fn;
    void* user;
  };
  void message_loop();
  void notify_locked(usbscan_device* dev, int event);

  std::shared_ptr<provider> provider_;
  std::atomic<bool> run_{true};
  bool polling_ = false;

  std::mutex list_lock_;  // callbacks and devices
  std::list<callback_record> callbacks_;
  std::vector<usbscan_device*> devices_;

  std::mutex queue_lock_;  // the message thread's queue
  std::condition_variable queue_cv_;
  std::deque<std::pair<usbscan_device*, bool>> queue_;
  bool queue_quit_ = false;
  std::thread message_thread_;

  std::vector<usb_device_info> previous_scan_;  // monitor thread only

  std::mutex monitoring_lock_;  // the monitoring flag
  std::condition_variable monitoring_cv_;
  bool monitoring_ = false;
};

}  // namespace usbscan
