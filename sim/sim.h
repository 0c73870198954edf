// The emulated USB devices of a process: plug, unplug and replug on demand,
// fault injection, the transfer trace and strict-mode violations. One
// emulator per process (libkxsim.so); the driver reaches the same one
// through its "sim" back end (KX_USB_BACKEND=sim). See sim/README.md.
#pragma once

#include "kxsim_api.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "model.h"

namespace kxsim {

struct device_spec {
  std::string id;  // name in commands and the trace, e.g. "fremo1"
  uint16_t vendor_id = 0;
  uint16_t product_id = 0;
  uint16_t bcd_device = 0x0100;
  std::string serial;
  uint8_t bus = 1;
  std::vector<uint8_t> ports{1};
  // Device number on the bus; 0: the bus's next one at every plug, as a
  // Linux host counts. A fixed number gives two processes that emulate the
  // same device the same identity.
  uint8_t address = 0;
  // Raw descriptors sent instead of those built from the model (for
  // malformed-descriptor tests). Empty: built.
  std::vector<uint8_t> raw_device_descriptor;
  std::vector<std::vector<uint8_t>> raw_configs;
  nlohmann::json config = nlohmann::json::object();  // handed to the model
};

// Plugs a device in (hot-plug arrival). Fails (false) when the id is in use
// by a plugged device or its port by another device. The model lives until remove().
KXSIM_API bool plug(const device_spec& spec, std::unique_ptr<model> m);
// Plugs a device by its model name in the registry (see model_registry.h)
// with the scenario entry `entry` (fields in sim/README.md).
KXSIM_API bool plug(const nlohmann::json& entry, std::string* error = nullptr);
// Plugs a known device in again at its last (or the given) port chain.
KXSIM_API bool plug_again(const std::string& id);
// The device leaves: transfers in flight answer `how`, later ones
// LIBUSB_ERROR_NO_DEVICE. The device stays known for replug.
KXSIM_API bool unplug(const std::string& id, disconnect how = disconnect::nodev);
// Unplug (when plugged) then plug; an empty chain keeps the port (same device path, new
// address), another chain is another port.
KXSIM_API bool replug(const std::string& id, const std::vector<uint8_t>& ports = {}, uint8_t bus = 0);
// Forgets a device (unplugging it first).
KXSIM_API void remove(const std::string& id);
// Unplugs and forgets every device, clears faults, trace and violations and
// turns hot-plug back on: a clean emulator for the next test. Timed steps
// still to come are dropped; one under way ends, its notices sent, first.
KXSIM_API void reset();

// Hot-plug delivery: off makes the back end fall back to its 1000 ms rescan.
KXSIM_API void set_hotplug(bool on);
KXSIM_API bool hotplug();
// A notification without a change of state: an arrival of a plugged device
// again, or a departure of a device path never plugged.
KXSIM_API bool notify_arrival(const std::string& id);
KXSIM_API void notify_departure(const std::string& device_path, uint16_t vid, uint16_t pid);
// The back end's device path of a device ("sim#vid_...#<bus>-<ports>#{sim}").
KXSIM_API std::string device_path(const std::string& id);

enum class fault_kind {
  stall,            // LIBUSB_ERROR_PIPE at once
  timeout,          // LIBUSB_ERROR_TIMEOUT at once, nothing moved
  timeout_real,     // waits out the host's time-out, then LIBUSB_ERROR_TIMEOUT
  short_read,       // an IN transfer moves at most `bytes`
  partial_timeout,  // moves at most `bytes`, then LIBUSB_ERROR_TIMEOUT with that count
  busy,             // an OUT transfer takes `bytes`, then LIBUSB_ERROR_BUSY
  delay,            // the transfer starts after `delay`
  disconnect,       // the device leaves `delay` after the transfer started
  open_error,       // opening answers `code` (LIBUSB_ERROR_ACCESS, _BUSY, _IO)
};

struct fault {
  fault_kind kind = fault_kind::stall;
  int endpoint = -1;  // -1 any transfer; 0 control transfers; else the endpoint address
  int request = -1;   // control transfers: bRequest to match, -1 any
  int count = 1;      // how often it fires; -1 always
  size_t bytes = 0;
  size_t min_length = 0;  // fires only on a transfer of at least this many bytes
  std::chrono::milliseconds delay{0};
  int code = 0;                          // open_error's result
  disconnect how = disconnect::nodev;    // disconnect's code for transfers in flight
};
KXSIM_API bool inject(const std::string& id, const fault& f);
KXSIM_API void clear_faults(const std::string& id);

// Strict mode (on by default): violations are recorded.
KXSIM_API void set_strict(const std::string& id, bool on);
KXSIM_API std::vector<std::string> violations(const std::string& id);

enum class transfer_kind { control, bulk, interrupt };
struct trace_entry {
  std::chrono::steady_clock::time_point time;
  std::thread::id thread;
  std::string device;
  transfer_kind kind = transfer_kind::control;
  uint8_t endpoint = 0;
  uint8_t bmRequestType = 0;
  uint8_t bRequest = 0;
  uint16_t wValue = 0;
  uint16_t wIndex = 0;
  int length = 0;       // asked
  int transferred = 0;  // moved
  int result = 0;       // 0 or LIBUSB_ERROR_*
  std::vector<uint8_t> data;  // the bytes moved, at most the first 4096
};
// Entries of one device (all when `id` is empty), oldest first; the newest
// 200000 entries and 32 MiB of data are kept.
KXSIM_API std::vector<trace_entry> trace(const std::string& id = "");
KXSIM_API void clear_trace();

// Queues data on an IN endpoint from outside the model (tests).
KXSIM_API bool send(const std::string& id, uint8_t endpoint, std::vector<uint8_t> bytes);
// Bytes queued on an IN endpoint and not read by the host (0 for an unknown
// device): a scan that ends with bytes left behind missed some.
KXSIM_API size_t pending(const std::string& id, uint8_t endpoint);
// Runs `fn` with the device's model under its model lock.
KXSIM_API bool with_model(const std::string& id, const std::function<void(model&)>& fn);

// Runs one command line of the control language (sim/README.md); the answer
// starts with "ok" or "error".
KXSIM_API std::string execute(const std::string& line);

// Sends one command line to the control socket of another process at
// `path`; false when the socket cannot be reached. The answer is the other
// side's line without "\n".
KXSIM_API bool control_request(const std::string& path, const std::string& line,
                               std::string& answer);

// Loads a scenario file (JSON): plugs its present devices and runs its timed
// steps. Done at start-up for KX_SIM_SCENARIO.
KXSIM_API bool load_scenario(const std::string& path, std::string* error = nullptr);

}  // namespace kxsim
