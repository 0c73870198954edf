// One USB device seen by the back end: reference counted, kept in the
// context's list while the context runs, refreshed when it comes back.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "usb_backend.h"

namespace usbscan {

// An open of a device. Transfers hold the guard shared; closing, and the
// refresh of a returning device, hold it exclusively, so they wait for the
// transfers in flight.
struct libusb_device_handle {
  usbscan_device* dev = nullptr;  // holds a reference
  std::shared_mutex guard;
  std::unique_ptr<device_handle> io;  // null once the device was closed under it
};

class usbscan_device {
 public:
  // A new device holding one reference (for the caller).
  static usbscan_device* create(std::shared_ptr<provider> p, const usb_device_info& info);

  void ref() { count_.fetch_add(1, std::memory_order_relaxed); }
  void unref();

  usb_device_info info() const;
  bool online() const { return online_.load(); }
  void set_online(bool on) { online_.store(on); }

  // Reads the descriptors through the provider once; true when they are held.
  bool read_descriptors();
  // The stored device descriptor, or one made from the ids of the device's
  // information while the device cannot be read (a departed device).
  libusb_device_descriptor device_descriptor();
  const libusb_config_descriptor* config(uint8_t index);
  int address();

  int lock(std::unique_ptr<device_lock>& out, std::string& holder, std::string& where);
  int open(libusb_device_handle** out);
  void forget(libusb_device_handle* h);
  // Takes the strings and numbers of a returning device; drops the old
  // descriptors and closes an open left from the previous attachment.
  void refresh_from(const usbscan_device& other);

 private:
  usbscan_device(std::shared_ptr<provider> p, const usb_device_info& info);
  void drop_descriptors_locked();

  std::atomic<int> count_{1};
  std::shared_ptr<provider> provider_;  // the provider lives until the last device
  std::atomic<bool> online_{true};
  mutable std::mutex state_lock_;  // info, descriptors, open handle
  usb_device_info info_;
  bool descriptors_read_ = false;
  libusb_device_descriptor device_desc_;
  std::vector<libusb_config_descriptor> configs_;
  libusb_device_handle* open_ = nullptr;
};

}  // namespace usbscan
