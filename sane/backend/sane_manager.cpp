// The manager's one instance, driver events, the device list, opening and closing devices, io control.
#include "sane_manager.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "device_list.h"
#include "frontend_conventions.h"
#include "lang.h"
#include "module_identity.h"
#include "sane_log.h"
#include "scan_stopper.h"

namespace {
// Creates the one manager on demand and carries device work between SANE frontends and the driver.
// instance starts the driver, the language notification and the stopper; destroy takes them down
// again, after which instance can make a new manager. instance_lock covers creation and
// destruction, while the manager's own recursive lock_ covers its devices and device list. Driver
// handles are closed with lock_ released, because events raised meanwhile can come back into this
// code.
std::mutex instance_lock;  // creation and destruction of the manager
// Atomic, so that existing and the first test in instance can read it without taking
// instance_lock.
std::atomic<sane_manager*> the_manager{nullptr};
}  // namespace

sane_manager* sane_manager::existing() { return the_manager.load(); }

sane_manager* sane_manager::instance() {
  if (sane_manager* m = the_manager.load()) return m;
  std::lock_guard<std::mutex> guard(instance_lock);
  // Another thread may have made the manager while this one waited for the lock.
  if (sane_manager* m = the_manager.load()) return m;
  // Published before the driver starts: a driver event during its start-up
  // may reach a handler that asks for the manager.
  auto* m = new sane_manager();
  the_manager = m;
  char version[32];
  snprintf(version, sizeof(version), "%u.%u.%u", 1u, 0u, 23249u);
  kx_scanner_set_sane_info(module_name().c_str(), version);
  kx_scanner_initialize(&sane_manager::on_driver_event);
  register_language_changed_notify(&sane_manager::on_language_changed, 1, nullptr);
  scan_stopper::start();
  return m;
}

void sane_manager::destroy() {
  // Cleared first, so that driver events raised during the shutdown find no frontend callback to
  // call.
  callback_slot::clear();
  std::lock_guard<std::mutex> guard(instance_lock);
  sane_manager* m = the_manager.load();
  if (!m) return;
  // Removal waits for a notification running on another thread; it must not
  // wait while this thread holds the manager's lock.
  register_language_changed_notify(&sane_manager::on_language_changed, 0, nullptr);
  scan_stopper::stop();
  // Devices have to be closed while the driver is still initialised.
  m->close_all();
  kx_scanner_uninitialize();
  // Reset before the delete, so that existing does not hand out a pointer to a destroyed manager.
  the_manager = nullptr;
  delete m;
}

sane_manager::sane_manager() = default;

// The manager owns the device list it last handed out, so that list ends with it.
sane_manager::~sane_manager() { free(device_list_); }

void sane_manager::close_all() {
  std::vector<std::unique_ptr<opened_device>> closing;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Emptying devices_ under the lock means that an event arriving during the closes below finds
    // no device here.
    closing.swap(devices_);
  }
  for (auto& device : closing) kx_scanner_close(device->driver, true);
}

int sane_manager::on_driver_event(kx_scanner* handle, int code, void* data, unsigned* len,
                                  void*) {
  const event_callback cb = callback_slot::current();
  // The query is answered even without a callback; 0 means yes.
  if (code == SCANNER_EVENT_QUERY_ASYNC) return cb.callback ? 0 : SCANNER_ERR_DEVICE_NOT_SUPPORT;
  if (!cb.callback) return 0;
  // The frontend gets the same folded handle that open_device gave it, so it can match the event
  // to its device.
  return cb.callback(to_sane_handle(handle), code, data, len, cb.user);
}

void sane_manager::on_language_changed(int) {
  // Uses existing rather than instance, so that a language change does not start the driver.
  if (sane_manager* m = existing()) m->reload_options(nullptr);
}

opened_device* sane_manager::device_of(SANE_Handle handle) {
  if (!handle) return nullptr;
  return device_of_driver(to_driver_handle(handle));
}

// Call with lock_ held, and use the result only while holding it: another thread may otherwise
// close the device and free it.
opened_device* sane_manager::device_of_driver(kx_scanner* driver) {
  if (!driver) return nullptr;
  for (auto& device : devices_)
    if (device->driver == driver) return device.get();
  return nullptr;
}

int sane_manager::get_devices(const SANE_Device*** list) {
  if (!list) return SANE_STATUS_INVAL;
  int count = 0;
  // With no buffer the call only asks for the count. "Insufficient memory" means there are devices
  // to fetch, and OK means there are none.
  int status = kx_scanner_enum(nullptr, &count);
  std::vector<scanner_info> found;
  if (status == SCANNER_ERR_INSUFFICIENT_MEMORY) {
    // Devices may arrive between the two calls: room for a few more.
    found.assign(static_cast<size_t>(count) + 4, scanner_info{});
    // count goes in as the capacity and comes back as the number of devices.
    count = static_cast<int>(found.size());
    status = kx_scanner_enum(found.data(), &count);
  } else if (status == SCANNER_ERR_OK) {
    count = 0;
  }
  if (status != SCANNER_ERR_OK) return to_sane_status(status);
  const int listed = std::min<int>(count, static_cast<int>(found.size()));
  for (int i = 0; i < listed; ++i) conventional_device_texts(&found[i]);
  const SANE_Device** built = build_device_list(found.data(), listed);
  if (!built) return SANE_STATUS_NO_MEM;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // The old list is freed only once the new one is built, so a failed call leaves it usable. A
  // successful call ends the life of the list handed out before.
  free(device_list_);
  device_list_ = built;
  *list = built;
  return SANE_STATUS_GOOD;
}

int sane_manager::open_device(const char* name, SANE_Handle* handle) {
  if (!handle) return SANE_STATUS_INVAL;
  kx_scanner* driver = nullptr;
  const int status = kx_scanner_open(&driver, name);
  // Only this code becomes a SANE status here; other driver codes are returned as they are, and
  // the caller converts them.
  if (status == SCANNER_ERR_ACCESS_DENIED) return SANE_STATUS_ACCESS_DENIED;
  if (status != SCANNER_ERR_OK) return status;

  std::lock_guard<std::recursive_mutex> guard(lock_);
  auto device = std::make_unique<opened_device>();
  device->driver = driver;
  device->name = name ? name : "";
  // The reference survives the push_back, because only the owning pointer moves and not the device
  // itself.
  opened_device& d = *device;
  devices_.push_back(std::move(device));
  *handle = to_sane_handle(driver);
  // Added options exist only when no event callback is registered. They are given the driver's own
  // option count, without any added ones.
  if (!callback_slot::registered()) d.added = std::make_unique<added_options>(option_count(d, false));
  reload_device(d);
  return SANE_STATUS_GOOD;
}

int sane_manager::close_device(SANE_Handle handle) {
  std::unique_ptr<opened_device> closing;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    opened_device* device = device_of(handle);
    // A null handle or one already closed counts as success.
    if (!device) return SANE_STATUS_GOOD;
    auto it = std::find_if(devices_.begin(), devices_.end(),
                           [&](const std::unique_ptr<opened_device>& d) { return d.get() == device; });
    // Taking ownership before the erase keeps the device alive after the lock is released.
    closing = std::move(*it);
    devices_.erase(it);
  }
  scan_stopper::forget(closing->driver);
  // Unlocked: closing joins the device's threads, whose events may call back
  // into the layer.
  return to_sane_status(kx_scanner_close(closing->driver, true));
}

int sane_manager::io_control(SANE_Handle handle, unsigned code, void* data, unsigned* len) {
  kx_scanner* driver = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (opened_device* device = device_of(handle)) driver = device->driver;
  }
  const int status = kx_scanner_control(driver, code, data, len);
  if (status == SCANNER_ERR_CONFIGURATION_CHANGED) {
    sane_log(1, "the setting '0x%08x' affects other options value, RELOAD ...\n", code);
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // lock_ was free during the driver call, so the device is looked up again: it may have been
    // closed meanwhile.
    if (opened_device* device = device_of_driver(driver)) refresh_values(*device);
  }
  return to_sane_status(status);
}

int sane_manager::option_count(opened_device& device, bool with_added) {
  // Stays 0 if the driver writes no count.
  int count = 0;
  kx_scanner_get_parameter(device.driver, nullptr, nullptr, &count, nullptr);
  if (with_added && device.added) count += device.added->count();
  return count;
}

// Copies exactly size bytes and adds no terminator, so the destination needs that much room.
void copy_value_writer(const void* value, int size, void* destination) {
  memcpy(destination, value, static_cast<size_t>(size));
}

void allocate_value_writer(const void* value, int size, void* destination) {
  // The extra zeroed byte terminates a text: 5 bytes are stored in a block of 6. The destination
  // receives the block's address, or null when the allocation fails, and whoever receives it has
  // to free it.
  void* block = calloc(1, static_cast<size_t>(size) + 1);
  if (block) memcpy(block, value, static_cast<size_t>(size));
  *static_cast<void**>(destination) = block;
}
