// The device side of an emulated USB device. A family emulator (or a test)
// derives from kxsim::model and speaks its protocol from the device's side
// of the wire; the emulator core moves the bytes, keeps the endpoint queues,
// injects faults and records the trace.
//
// Threading: every hook of a model, and every task it schedules, runs under
// the device's model lock, so a model needs no lock of its own. Host reads
// wait for data without that lock: a control transfer is answered while a
// bulk or interrupt read of the host blocks.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kxsim {

class paper_stack;

struct setup_packet {
  uint8_t bmRequestType = 0;
  uint8_t bRequest = 0;
  uint16_t wValue = 0;
  uint16_t wIndex = 0;
  uint16_t wLength = 0;
  bool is_in() const { return (bmRequestType & 0x80) != 0; }
};

// How the device side answers a host transfer.
enum class answer {
  ok,       // accepted / data given
  stall,    // the host sees LIBUSB_ERROR_PIPE
  timeout,  // the device does not answer: the host waits out its time-out
};

// How a device leaves: what the host's transfers in flight answer.
enum class disconnect {
  nodev,  // LIBUSB_ERROR_NO_DEVICE (what Linux reports)
  io,     // LIBUSB_ERROR_IO
  pipe,   // LIBUSB_ERROR_PIPE
};

// Endpoints and descriptors a model declares (see descriptor_builder.h).
struct endpoint_spec {
  uint8_t address = 0;     // bit 7 set: IN
  uint8_t attributes = 2;  // 2 bulk, 3 interrupt
  uint16_t max_packet = 512;
  uint8_t interval = 0;
};

struct interface_spec {
  uint8_t number = 0;
  uint8_t interface_class = 0xFF;
  std::vector<endpoint_spec> endpoints;
};

// What a model sees of its device. Valid from on_attach to on_detach.
class device_port {
 public:
  virtual ~device_port() = default;
  // Queues data on an IN endpoint. On a bulk endpoint one call is one
  // message: a host read takes at most the rest of the front message (a
  // short packet ends a transfer). On an interrupt endpoint it is one packet.
  virtual void send(uint8_t endpoint, std::vector<uint8_t> bytes) = 0;
  // The same with bytes the model keeps as well (an image it may have to
  // send again): queued as they are, without a copy.
  virtual void send(uint8_t endpoint, std::shared_ptr<const std::vector<uint8_t>> bytes) = 0;
  // Bytes queued and not yet read on an IN endpoint.
  virtual size_t pending(uint8_t endpoint) const = 0;
  virtual void clear(uint8_t endpoint) = 0;
  // Runs `task` on the device's model thread after `delay` (scaled by
  // KX_TIME_SCALE), under the model lock. Tasks pending at an unplug are
  // dropped.
  virtual void schedule(std::chrono::milliseconds delay, std::function<void()> task) = 0;
  // Records a protocol violation (counted in strict mode).
  virtual void violation(const std::string& what) = 0;
  // The device leaves (after the current hook returns), as if unplugged.
  virtual void unplug(disconnect how) = 0;
  virtual paper_stack& paper() = 0;
  // The scenario entry of this device (an empty object when plugged from C++).
  virtual const nlohmann::json& config() const = 0;
  virtual const std::string& id() const = 0;
};

class model {
 public:
  virtual ~model() = default;
  // The device's interfaces and endpoints; asked once at plug.
  virtual std::vector<interface_spec> interfaces() const = 0;
  // A control transfer. For an IN request fill `data` (the host receives at
  // most wLength bytes of it); for an OUT request `data` holds what the host
  // sent.
  virtual answer on_control(const setup_packet& setup, std::vector<uint8_t>& data) = 0;
  // Bytes the host sent on a bulk OUT endpoint.
  virtual answer on_bulk_out(uint8_t endpoint, const std::vector<uint8_t>& data) {
    (void)endpoint;
    (void)data;
    return answer::ok;
  }
  // A host read found nothing queued on the endpoint: the model may send now.
  virtual void on_in_request(uint8_t endpoint) { (void)endpoint; }
  // The device was plugged in (power on) / left. A model starts fresh at
  // every attach.
  virtual void on_attach(device_port& port) { (void)port; }
  virtual void on_detach() {}
};

}  // namespace kxsim
