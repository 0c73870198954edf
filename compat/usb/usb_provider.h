// The seam under the driver's USB back end: one provider reaches the devices
// (libusb-1.0 for real hardware, the emulator of sim/ for tests). The back
// end above it keeps every rule of its own (device list, dedup, open rules,
// error names); a provider only moves bytes and reports what it sees.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device_lock.h"
#include "usb_codes.h"

namespace usbscan {

// What one enumeration or notification yields for a device.
struct usb_device_info {
  // "usb#vid_%04x&pid_%04x#<bus>-<port.port...>#{<provider>}": the part before
  // "#{" identifies the physical port, so a device replugged there is the same.
  std::string device_path;
  std::string driver_key;
  std::string description;
  std::string hub_path;
  uint32_t vendor_id = 0;
  uint32_t product_id = 0;
  uint32_t port_number = 0;  // last port of the chain
  int32_t usb_address = -1;  // (bus << 8) | device number on Linux
};

// Builds the device path of a device on a bus and port chain.
std::string make_device_path(const char* scheme, uint16_t vid, uint16_t pid, uint8_t bus,
                             const std::vector<uint8_t>& ports, const char* provider);

// Raw descriptors of one device as the device sends them.
struct raw_descriptors {
  std::vector<uint8_t> device;                // the 18-byte device descriptor
  std::vector<std::vector<uint8_t>> configs;  // each configuration with its interfaces and endpoints
  int32_t usb_address = -1;
};

// One opened device. Destroying it closes the device; the owner makes sure
// that no transfer runs on it then.
class device_handle {
 public:
  virtual ~device_handle() = default;
  // Count of bytes moved (0 or more) or a LIBUSB_ERROR_* code. A control
  // transfer whose wait runs out answers LIBUSB_ERROR_TIMEOUT.
  virtual int control(uint8_t request_type, uint8_t request, uint16_t value, uint16_t index,
                      uint8_t* data, uint16_t length, unsigned timeout_ms) = 0;
  // 0 or a LIBUSB_ERROR_* code; *transferred is always the true byte count,
  // also after a time-out.
  virtual int bulk(uint8_t endpoint, uint8_t* data, int length, int* transferred,
                   unsigned timeout_ms) = 0;
  virtual int interrupt(uint8_t endpoint, uint8_t* data, int length, int* transferred,
                        unsigned timeout_ms) = 0;
  virtual void set_timeout(unsigned timeout_ms) = 0;
};

class provider {
 public:
  // Called from the provider's event context with a device that arrived
  // (true) or left (false). It must only record and post: no transfer.
  using event_sink = std::function<void(const usb_device_info&, bool arrived)>;

  virtual ~provider() = default;
  // Name for the log, e.g. "libusb" or "SIMULATED".
  virtual std::string name() const = 0;
  // Every device present now. 0 or a LIBUSB_ERROR_* code.
  virtual int enumerate(std::vector<usb_device_info>& out) = 0;
  // True when start_events() delivers arrivals and departures by itself;
  // otherwise the back end rescans every second.
  virtual bool has_hotplug() const = 0;
  // Starts (stops) delivery of hot-plug events to the sink. 0 or an error.
  virtual int start_events(event_sink sink) = 0;
  virtual void stop_events() = 0;
  // Handles pending events for at most about 100 ms; run by the monitor
  // thread while `run` is set. interrupt_pump() makes a running pump return.
  virtual void pump(const std::atomic<bool>& run) = 0;
  virtual void interrupt_pump() = 0;
  virtual int read_descriptors(const usb_device_info& info, raw_descriptors& out) = 0;
  // 0 with the handle set, or a LIBUSB_ERROR_* code.
  virtual int open(const usb_device_info& info, std::unique_ptr<device_handle>& out) = 0;
  // Takes the device's exclusive-use lock (device_lock.h): 0 with `out` set,
  // LIBUSB_ERROR_BUSY with `holder` naming the process that holds it, or
  // another LIBUSB_ERROR_* code. `where` receives what is locked, for the log.
  virtual int lock(const usb_device_info& info, std::unique_ptr<device_lock>& out,
                   std::string& holder, std::string& where) = 0;
};

// The device node of a device on Linux ("/dev/bus/usb/BBB/DDD"), empty when
// its address is unknown.
std::string device_node(const usb_device_info& info);

// The provider over libusb-1.0, or null with *error set when libusb cannot
// start.
std::shared_ptr<provider> make_libusb_provider(int* error);

}  // namespace usbscan
