// The in-process interface of sim.h over the process's emulator.
#include "model_registry.h"
#include "paper_stack.h"
#include "sim.h"
#include "sim_device.h"
#include "world.h"

namespace kxsim {

namespace {
uint16_t id_value(const nlohmann::json& v) {
  // Base 0 reads the prefix: "0x10" gives 16, "16" gives 16 and "010" gives 8. Text that is no
  // number throws, which add_from_entry turns into its error.
  if (v.is_string()) return uint16_t(std::stoul(v.get<std::string>(), nullptr, 0));
  return v.get<uint16_t>();
}
}  // namespace

bool plug(const device_spec& spec, std::unique_ptr<model> m) {
  return world::get().add(spec, std::move(m), true);
}

// Shared by plug(json) and the scenario: a device from its entry, plugged
// when `plug_now`.
bool add_from_entry(const nlohmann::json& entry, bool plug_now, std::string* error) {
  device_spec spec;
  std::string model_name;
  try {
    spec.id = entry.at("id").get<std::string>();
    model_name = entry.at("model").get<std::string>();
    spec.vendor_id = id_value(entry.at("vendor_id"));
    spec.product_id = id_value(entry.at("product_id"));
    if (entry.contains("bcd_device")) spec.bcd_device = id_value(entry.at("bcd_device"));
    spec.serial = entry.value("serial", std::string());
    spec.bus = entry.value("bus", uint8_t(1));
    spec.address = entry.value("address", uint8_t(0));
    if (entry.contains("ports")) spec.ports = entry.at("ports").get<std::vector<uint8_t>>();
    // The whole entry travels with the device; the sim_device constructor takes "paper" from it.
    spec.config = entry;
  } catch (const std::exception& e) {
    if (error) *error = std::string("device entry: ") + e.what();
    return false;
  }
  // A paper entry the stack cannot hold is the scenario's error, never an
  // empty feeder.
  if (entry.contains("paper")) {
    // This stack is thrown away after the check. The device loads the same entry again in its
    // constructor and ignores the result there, so a malformed entry has to be caught here.
    paper_stack check;
    std::string why;
    if (!check.load(entry.at("paper"), &why)) {
      if (error) *error = "device " + spec.id + ": " + why;
      return false;
    }
  }
  std::unique_ptr<model> m = make_model(model_name, entry, error);
  if (!m) return false;
  if (!world::get().add(spec, std::move(m), plug_now)) {
    if (error) *error = "device " + spec.id + " is plugged already";
    return false;
  }
  // Comes after add, because set_strict finds the device by id and does nothing for an unknown
  // one.
  if (!entry.value("strict", true)) set_strict(spec.id, false);
  return true;
}

bool plug(const nlohmann::json& entry, std::string* error) {
  return add_from_entry(entry, true, error);
}

bool plug_again(const std::string& id) {
  auto dev = world::get().find(id);
  if (!dev) return false;
  uint8_t bus = 0;
  std::vector<uint8_t> ports;
  dev->last_port(bus, ports);
  // Bus 0 stands for a device that has no last port yet, such as one loaded with "present": false;
  // the port from its entry is used then.
  if (bus == 0) {
    bus = dev->spec().bus;
    ports = dev->spec().ports;
  }
  return world::get().plug(id, bus, ports);
}

bool unplug(const std::string& id, disconnect how) { return world::get().unplug(id, how); }

// Whichever of bus and ports is left out comes from the spec, not from the last port. With a spec
// of bus 1, ports {1}, asking for ports {3} gives bus 1, port 3, and asking only for bus 2 gives
// bus 2, port 1. Leaving out both returns to the last port.
bool replug(const std::string& id, const std::vector<uint8_t>& ports, uint8_t bus) {
  if (!world::get().find(id)) return false;
  // The result is ignored on purpose of the contract: a known device that is already unplugged is
  // simply plugged.
  world::get().unplug(id, disconnect::nodev);
  if (ports.empty() && bus == 0) return plug_again(id);
  auto dev = world::get().find(id);
  if (!dev) return false;
  return world::get().plug(id, bus ? bus : dev->spec().bus,
                           ports.empty() ? dev->spec().ports : ports);
}

void remove(const std::string& id) { world::get().remove(id); }
void reset() { world::get().reset(); }

void set_hotplug(bool on) { world::get().set_hotplug(on); }
bool hotplug() { return world::get().hotplug(); }

bool notify_arrival(const std::string& id) {
  auto dev = world::get().find(id);
  if (!dev || !dev->plugged()) return false;
  world::get().broadcast(dev->info(), true);
  return true;
}

void notify_departure(const std::string& device_path, uint16_t vid, uint16_t pid) {
  // No device is looked up, so the path may be one that was never plugged; only these three fields
  // are filled.
  usbscan::usb_device_info info;
  info.device_path = device_path;
  info.vendor_id = vid;
  info.product_id = pid;
  world::get().broadcast(info, false);
}

std::string device_path(const std::string& id) {
  auto dev = world::get().find(id);
  return dev ? dev->info().device_path : std::string();
}

bool inject(const std::string& id, const fault& f) {
  auto dev = world::get().find(id);
  if (!dev) return false;
  dev->inject(f);
  return true;
}

void clear_faults(const std::string& id) {
  if (auto dev = world::get().find(id)) dev->clear_faults();
}

void set_strict(const std::string& id, bool on) {
  if (auto dev = world::get().find(id)) dev->set_strict(on);
}

std::vector<std::string> violations(const std::string& id) {
  auto dev = world::get().find(id);
  return dev ? dev->violations() : std::vector<std::string>{};
}

std::vector<trace_entry> trace(const std::string& id) { return world::get().trace(id); }
void clear_trace() { world::get().clear_trace(); }

bool send(const std::string& id, uint8_t endpoint, std::vector<uint8_t> bytes) {
  auto dev = world::get().find(id);
  if (!dev || !dev->plugged()) return false;
  // The device tests its plugged state again under its own lock and drops the bytes if it left in
  // between, so true does not promise that they were queued.
  dev->send(endpoint, std::move(bytes));
  return true;
}

size_t pending(const std::string& id, uint8_t endpoint) {
  auto dev = world::get().find(id);
  return dev ? dev->pending(endpoint) : 0;
}

bool with_model(const std::string& id, const std::function<void(model&)>& fn) {
  auto dev = world::get().find(id);
  if (!dev) return false;
  // The device need not be plugged: its model stays reachable between unplug and replug.
  dev->with_model(fn);
  return true;
}

}  // namespace kxsim
