/*
 * Plays the part of libusb-1.0 behind a table of functions that make_provider() hands to the real
 * libusb provider. Tests edit the device list with add_device and remove_device, which can also
 * queue an event; f_handle_events later runs the registered callback for it on the thread that
 * called it. Calls that a callback must not make are counted, not refused. The state is global
 * behind one lock, with room for one context and one callback, so tests call reset() between uses.
 */
#include "fake_libusb.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "libusb_api.h"

// refs starts at 1 for the entry in `devices`; device lists, open handles and queued arrivals each
// add one. It changes only under the lock, while the other fields are set before the device is
// listed and then only read.
struct libusb_device {
  int refs = 1;
  libusb_device_descriptor desc{};
  uint8_t bus = 0;
  std::vector<uint8_t> ports;
  uint8_t address = 0;
};
struct libusb_device_handle {
  libusb_device* dev;
};
struct libusb_context {};

namespace fake_libusb {

namespace {

std::mutex lock;  // everything below
std::condition_variable cv;
std::vector<libusb_device*> devices;
std::deque<std::pair<libusb_device*, libusb_hotplug_event>> pending;
libusb_hotplug_callback_fn callback = nullptr;
void* callback_user = nullptr;
int flags = -1;
// Kept as a flag so that an interrupt sent before the wait begins still ends it.
bool interrupted = false;
libusb_context* context = nullptr;
std::vector<int> claimed;
std::vector<int> cleared;
// Atomic because these two counters are also touched without the lock.
std::atomic<int> inside_callback_calls{0};
std::atomic<int> callbacks{0};
// Per thread, so I/O that another thread does while a callback runs is not counted.
thread_local bool in_callback = false;

// Differs from the interface's index, which is 0, so a provider that claims by index shows up in
// `claimed`.
const uint8_t interface_number = 4;
libusb_endpoint_descriptor endpoints[2] = {
    {7, 5, 0x86, 2, 512, 0, 0, 0, nullptr, 0},
    {7, 5, 0x05, 2, 512, 0, 0, 0, nullptr, 0},
};
libusb_interface_descriptor alt = {9,    4,       interface_number, 0, 2, 0xFF, 0, 0, 0,
                                   endpoints, nullptr, 0};
libusb_interface itf = {&alt, 1};

void check_not_in_callback() {
  if (in_callback) ++inside_callback_calls;
}

// The caller holds the lock and must not touch the device afterwards, as this may have deleted it.
void unref_locked(libusb_device* d) {
  if (--d->refs == 0) delete d;
}

int f_init(libusb_context** ctx) {
  std::lock_guard<std::mutex> g(lock);
  context = new libusb_context;
  *ctx = context;
  return 0;
}
void f_exit(libusb_context* ctx) {
  std::lock_guard<std::mutex> g(lock);
  delete ctx;
  context = nullptr;
}
// Takes a reference for each entry and ends the array with a null, so two devices need three
// slots. f_free_device_list finds the end by that null and gives the references back only if
// `unref` is set.
ssize_t f_get_device_list(libusb_context*, libusb_device*** list) {
  std::lock_guard<std::mutex> g(lock);
  auto** out = new libusb_device*[devices.size() + 1];
  for (size_t i = 0; i < devices.size(); ++i) {
    out[i] = devices[i];
    ++devices[i]->refs;
  }
  out[devices.size()] = nullptr;
  *list = out;
  return ssize_t(devices.size());
}
void f_free_device_list(libusb_device** list, int unref) {
  std::lock_guard<std::mutex> g(lock);
  for (size_t i = 0; unref && list[i]; ++i) unref_locked(list[i]);
  delete[] list;
}
libusb_device* f_ref(libusb_device* d) {
  std::lock_guard<std::mutex> g(lock);
  ++d->refs;
  return d;
}
void f_unref(libusb_device* d) {
  std::lock_guard<std::mutex> g(lock);
  unref_locked(d);
}
int f_get_device_descriptor(libusb_device* d, libusb_device_descriptor* out) {
  *out = d->desc;
  return 0;
}
// Only the outer struct is allocated per call; it points at the shared static interface, so
// freeing it must not go deeper.
int f_get_config_descriptor(libusb_device*, uint8_t index, libusb_config_descriptor** out) {
  if (index != 0) return LIBUSB_ERROR_NOT_FOUND;
  *out = new libusb_config_descriptor{9, 2, 0, 1, 1, 0, 0x80, 50, &itf, nullptr, 0};
  return 0;
}
void f_free_config_descriptor(libusb_config_descriptor* c) { delete c; }
uint8_t f_get_bus_number(libusb_device* d) { return d->bus; }
int f_get_port_numbers(libusb_device* d, uint8_t* ports, int len) {
  int n = std::min<int>(len, int(d->ports.size()));
  std::copy(d->ports.begin(), d->ports.begin() + n, ports);
  return n;
}
uint8_t f_get_device_address(libusb_device* d) { return d->address; }
int f_has_capability(uint32_t cap) { return cap == LIBUSB_CAP_HAS_HOTPLUG; }
// A second registration replaces the first. The flags are only recorded for tests: devices already
// listed are not announced, whatever the flags ask for.
int f_register(libusb_context*, int, int f, int, int, int, libusb_hotplug_callback_fn fn,
               void* user, libusb_hotplug_callback_handle* handle) {
  std::lock_guard<std::mutex> g(lock);
  callback = fn;
  callback_user = user;
  flags = f;
  *handle = 7;
  return 0;
}
void f_deregister(libusb_context*, libusb_hotplug_callback_handle) {
  std::lock_guard<std::mutex> g(lock);
  callback = nullptr;
}
// Waits for an event, an interrupt or the timeout, then drains the whole queue. An event without a
// registered callback is dropped, but its reference is still released.
int f_handle_events(libusb_context* ctx, timeval* tv, int*) {
  std::unique_lock<std::mutex> g(lock);
  cv.wait_for(g, std::chrono::microseconds(tv->tv_sec * 1000000 + tv->tv_usec),
              [] { return !pending.empty() || interrupted; });
  interrupted = false;
  while (!pending.empty()) {
    auto e = pending.front();
    pending.pop_front();
    libusb_hotplug_callback_fn fn = callback;
    void* user = callback_user;
    // The callback may call functions such as f_ref that take this non-recursive lock, so holding
    // it here would deadlock. The function and its user pointer were copied first, while still
    // under the lock.
    g.unlock();
    if (fn) {
      ++callbacks;
      in_callback = true;
      fn(ctx, e.first, e.second, user);
      in_callback = false;
    }
    g.lock();
    // The event's own reference goes only after the callback has returned, so the device stays
    // valid throughout the call.
    unref_locked(e.first);
  }
  return 0;
}
void f_interrupt(libusb_context*) {
  {
    std::lock_guard<std::mutex> g(lock);
    interrupted = true;
  }
  cv.notify_all();
}
// f_ref takes the lock itself, so it must not be held here. The handle keeps the device alive
// after removal until f_close.
int f_open(libusb_device* d, libusb_device_handle** h) {
  check_not_in_callback();
  *h = new libusb_device_handle{f_ref(d)};
  return 0;
}
void f_close(libusb_device_handle* h) {
  check_not_in_callback();
  f_unref(h->dev);
  delete h;
}
int f_auto_detach(libusb_device_handle*, int) { return 0; }
int f_claim(libusb_device_handle*, int n) {
  std::lock_guard<std::mutex> g(lock);
  claimed.push_back(n);
  return 0;
}
int f_release(libusb_device_handle*, int) { return 0; }
int f_clear_halt(libusb_device_handle*, unsigned char ep) {
  std::lock_guard<std::mutex> g(lock);
  cleared.push_back(ep);
  return 0;
}
// Reports the full length as moved without touching the buffer, as f_bulk does too.
int f_control(libusb_device_handle*, uint8_t, uint8_t, uint16_t, uint16_t, unsigned char*,
              uint16_t length, unsigned) {
  check_not_in_callback();
  return length;
}
int f_bulk(libusb_device_handle*, unsigned char, unsigned char*, int length, int* transferred,
           unsigned) {
  check_not_in_callback();
  *transferred = length;
  return 0;
}

// Filled by position, so the order must follow the fields of libusb_api. f_bulk serves the last
// two slots.
const usbscan::libusb_api fake_api = {
    f_init, f_exit, f_get_device_list, f_free_device_list, f_ref, f_unref,
    f_get_device_descriptor, f_get_config_descriptor, f_free_config_descriptor,
    f_get_bus_number, f_get_port_numbers, f_get_device_address, f_has_capability, f_register,
    f_deregister, f_handle_events, f_interrupt, f_open, f_close, f_auto_detach, f_claim,
    f_release, f_clear_halt, f_control, f_bulk, f_bulk,
};

}  // namespace

std::shared_ptr<usbscan::provider> make_provider() {
  int error = 0;
  return usbscan::make_libusb_provider_with(fake_api, &error);
}

// Releases the references of the list and of undelivered events; a device still referenced
// elsewhere lives on. The callback and the context are left alone, since f_deregister and f_exit
// clear those.
void reset() {
  std::lock_guard<std::mutex> g(lock);
  for (auto* d : devices) unref_locked(d);
  devices.clear();
  for (auto& e : pending) unref_locked(e.first);
  pending.clear();
  claimed.clear();
  cleared.clear();
  flags = -1;
  inside_callback_calls = 0;
  callbacks = 0;
}

void add_device(uint16_t vid, uint16_t pid, uint8_t bus, std::vector<uint8_t> ports,
                uint8_t address, bool notify) {
  auto* d = new libusb_device;
  d->desc = {18, 1, 0x0200, 0, 0, 0, 64, vid, pid, 0x0100, 1, 2, 3, 1};
  d->bus = bus;
  d->ports = std::move(ports);
  d->address = address;
  {
    std::lock_guard<std::mutex> g(lock);
    devices.push_back(d);
    if (notify) {
      // A second reference, for the queue: the device may be removed from the list before its
      // arrival is delivered.
      ++d->refs;
      pending.emplace_back(d, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED);
    }
  }
  cv.notify_all();
}

// Does nothing if no device matches both bus and address.
void remove_device(uint8_t bus, uint8_t address, bool notify) {
  {
    std::lock_guard<std::mutex> g(lock);
    auto it = std::find_if(devices.begin(), devices.end(), [&](libusb_device* d) {
      return d->bus == bus && d->address == address;
    });
    if (it == devices.end()) return;
    libusb_device* d = *it;
    devices.erase(it);
    // The list's reference passes to the queued event, so the count does not change here;
    // f_handle_events drops it after delivery.
    if (notify) pending.emplace_back(d, LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT);
    else unref_locked(d);
  }
  cv.notify_all();
}

int calls_inside_callback() { return inside_callback_calls; }
int callbacks_run() { return callbacks; }
int register_flags() {
  std::lock_guard<std::mutex> g(lock);
  return flags;
}
bool registered() {
  std::lock_guard<std::mutex> g(lock);
  return callback != nullptr;
}
bool context_alive() {
  std::lock_guard<std::mutex> g(lock);
  return context != nullptr;
}
std::vector<int> claimed_interfaces() {
  std::lock_guard<std::mutex> g(lock);
  return claimed;
}
std::vector<int> cleared_endpoints() {
  std::lock_guard<std::mutex> g(lock);
  return cleared;
}

}  // namespace fake_libusb
