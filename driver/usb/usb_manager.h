// The USB context of the driver process: the back end, its hot-plug
// callbacks turned into USB_EVENT_DEVICE_ARRIVED / _LEFT for one handler,
// the PnP and monitor threads, and opening devices.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/platform_event.h"
#include "usb_backend.h"

class usb_io;

enum {
  USB_EVENT_DEVICE_ARRIVED = 1,
  USB_EVENT_DEVICE_LEFT = 2,
};

using usb_event_handler = void (*)(int event, usbscan::libusb_device* device, int vid, int pid,
                                   void* user_data);

class usb_manager {
 public:
  // The process-wide object, created on first use.
  static usb_manager* instance();
  // Destroys the process-wide object (the device manager's uninitialize).
  static void clear();

  // 0, or SCANNER_ERR_USB_INIT_FAILED when the back end could not start (an
  // unknown KX_USB_BACKEND, libusb unavailable): then no device is seen.
  int init_result() const { return ctx_ ? 0 : init_error_; }

  // Sets the handler of arrivals and departures; the first call starts the
  // monitor and returns once the devices already present were reported.
  void register_hotplug(usb_event_handler handler, void* user_data);
  int open(usbscan::libusb_device* device, usb_io** out, std::string* error_text = nullptr);

  usb_manager(const usb_manager&) = delete;
  usb_manager& operator=(const usb_manager&) = delete;

 private:
  struct usb_event {
    usbscan::libusb_context* ctx = nullptr;
    usbscan::libusb_device* dev = nullptr;  // one reference
    int code = 0;
    std::chrono::steady_clock::time_point reported;
  };

  usb_manager();
  ~usb_manager();
  static int on_usb_event(usbscan::libusb_context* ctx, usbscan::libusb_device* dev, int event,
                          void* user);
  void notify_usb_event(usb_event& e);
  void pnp_loop();
  void monitor_loop();

  std::atomic<bool> run_{true};
  std::mutex handler_lock_;  // handler and its user data
  usb_event_handler handler_;
  void* user_ = nullptr;
  usbscan::libusb_context* ctx_ = nullptr;
  int init_error_ = 0;
  std::thread pnp_thread_;
  std::thread monitor_thread_;
  usbscan::libusb_hotplug_callback_handle hotplug_handle_ = 0;
  bool registered_ = false;
  std::chrono::steady_clock::time_point created_;

  std::mutex queue_lock_;  // the event queue and the count of events not yet handled
  std::condition_variable queue_cv_;
  std::condition_variable handled_cv_;
  std::deque<usb_event> queue_;
  int unhandled_ = 0;  // queued events whose handler has not returned yet
  bool queue_quit_ = false;
  platform_event wake_;
};
