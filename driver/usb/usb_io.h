// One opened USB device in the hands of a scanner object: exclusive use
// across processes, the endpoint table, and control, bulk and interrupt
// transfers whose results are driver status codes.
#pragma once

#include <atomic>
#include <memory>
#include <cstdint>
#include <shared_mutex>
#include <string>

#include "usb_backend.h"

class usb_io {
 public:
  // Reference count 1, closed, time-out 1000 ms, last error
  // SCANNER_ERR_NOT_START.
  usb_io(usbscan::libusb_context* ctx, usbscan::libusb_device* dev,
         const usbscan::libusb_device_descriptor& desc);
  usb_io(const usb_io&) = delete;
  usb_io& operator=(const usb_io&) = delete;

  int add_ref();
  // Destroys the object when the count drops from 1; answers the new count.
  int release();
  int ref_count() const { return ref_.load(); }

  // Exclusive use, then the back end's open, the endpoint table and the
  // claim bookkeeping. Leaves the last error (and error text) set.
  void open();
  bool is_open() const;

  int control_io(uint8_t type, uint8_t request, uint16_t value, uint16_t index, void* data,
                 int* length);
  int read_bulk(void* data, int* length);
  int write_bulk(void* data, int* length);
  int read_interrupt(void* data, int* length);
  uint32_t set_timeout(uint32_t ms);
  int close();

  uint32_t timeout() const { return timeout_.load(); }
  int last_error() const { return last_error_.load(); }
  void set_last_error(int status) { last_error_.store(status); }
  std::string error_text() const;
  uint16_t vendor_id() const { return vid_; }
  uint16_t product_id() const { return pid_; }
  uint16_t release_number() const { return release_; }
  uint16_t address() const { return address_; }
  usbscan::libusb_device* device() const { return dev_; }

  struct endpoint {
    uint8_t address = 0xFF;
    uint8_t config = 0xFF;
    uint8_t iface = 0xFF;
    uint8_t claimed = 0;
    uint16_t max_packet = 0;
  };
  // Rows by transfer type (control .. bulk stream), IN at 0 and OUT at 1.
  endpoint endpoint_entry(int type, bool in) const;

 private:
  ~usb_io();
  bool check_exclusive_use();
  void build_endpoint_table();
  int claim_interfaces(bool claim);
  void close_locked();
  int store(int status);

  std::atomic<int> ref_{1};
  // Exclusive use across processes, held from a successful open to close.
  std::unique_ptr<usbscan::device_lock> token_;
  usbscan::libusb_device_handle* handle_ = nullptr;
  usbscan::libusb_context* ctx_;
  usbscan::libusb_device* dev_;  // referenced for the object's life
  uint16_t release_;
  uint16_t vid_;
  uint16_t pid_;
  uint16_t address_ = 0;
  std::atomic<uint32_t> timeout_{1000};
  std::atomic<int> last_error_;
  std::string error_text_;
  endpoint table_[5][2];
  // Transfers hold it shared; open and close exclusively, so closing waits
  // for the transfers in flight.
  mutable std::shared_mutex io_lock_;
};
