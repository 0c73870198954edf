// The process's emulator: devices, providers, timed steps, the trace and the control socket.
#include "world.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <opencv2/imgcodecs.hpp>

#include "control_server.h"
#include "platform/clock.h"
#include "sim_device.h"

namespace kxsim {

namespace {
// The trace keeps the newest entries within these bounds (a long scan moves
// many pieces): past either, the older half goes.
constexpr size_t trace_entries_limit = 200000;
constexpr size_t trace_bytes_limit = size_t(32) << 20;
}

namespace {
std::atomic<bool> world_ended{false};
}

bool world::ended() { return world_ended; }

world& world::get() {
  static world instance;
  // The scenario plugs through world::get() itself: loaded once the world
  // exists, and a nested call goes straight through.
  static std::atomic<bool> started{false};
  if (!started.exchange(true)) instance.start_from_environment();
  return instance;
}

world::world() {
  // Sheets are drawn with OpenCV's image codecs on the devices' threads. Their
  // registry is made on first use; made here, inside this constructor, it
  // outlives the world, so a sheet still being drawn when the process exits
  // finishes before the registry goes.
  cv::haveImageWriter(".png");
  action_thread_ = std::thread([this] { action_loop(); });
}

world::~world() {
  control_.reset();
  {
    std::lock_guard<std::mutex> lock(action_lock_);
    action_quit_ = true;
  }
  action_cv_.notify_all();
  action_thread_.join();
  std::map<std::string, std::shared_ptr<sim_device>> devices;
  {
    std::lock_guard<std::mutex> lock(lock_);
    devices.swap(devices_);
  }
  for (auto& d : devices) d.second->detach(disconnect::nodev);
  world_ended = true;
}

void world::start_from_environment() {
  if (const char* path = std::getenv("KX_SIM_SCENARIO"); path && *path) {
    std::string error;
    if (!load_scenario(path, &error))
      std::fprintf(stderr, "kxsim: scenario %s: %s\n", path, error.c_str());
  }
  if (const char* path = std::getenv("KX_SIM_CONTROL"); path && *path) {
    std::string error;
    control_ = control_server::start(path, &error);
    if (!control_) std::fprintf(stderr, "kxsim: control socket %s: %s\n", path, error.c_str());
  }
}

std::shared_ptr<sim_device> world::find(const std::string& id) {
  std::lock_guard<std::mutex> lock(lock_);
  auto it = devices_.find(id);
  return it == devices_.end() ? nullptr : it->second;
}

std::shared_ptr<sim_device> world::find_path(const std::string& path) {
  std::lock_guard<std::mutex> lock(lock_);
  for (auto& d : devices_)
    if (d.second->plugged() && d.second->info().device_path == path) return d.second;
  return nullptr;
}

std::vector<usbscan::usb_device_info> world::present() {
  std::lock_guard<std::mutex> lock(lock_);
  std::vector<usbscan::usb_device_info> out;
  for (auto& d : devices_)
    if (d.second->plugged()) out.push_back(d.second->info());
  return out;
}

bool world::add(const device_spec& spec, std::unique_ptr<model> m, bool plug_now) {
  if (spec.id.empty() || !m) return false;
  {
    std::lock_guard<std::mutex> lock(lock_);
    auto it = devices_.find(spec.id);
    if (it != devices_.end() && it->second->plugged()) return false;
    devices_[spec.id] = std::make_shared<sim_device>(*this, spec, std::move(m));
  }
  return !plug_now || plug(spec.id, spec.bus, spec.ports);
}

bool world::plug(const std::string& id, uint8_t bus, const std::vector<uint8_t>& ports) {
  // Plugs one at a time; the device list lock is not held while the model
  // powers on, so a model may look at the emulator from its hooks.
  std::lock_guard<std::mutex> plugging(plug_lock_);
  std::shared_ptr<sim_device> dev;
  int devnum = 0;
  {
    std::lock_guard<std::mutex> lock(lock_);
    auto it = devices_.find(id);
    if (it == devices_.end() || it->second->plugged()) return false;
    // One device per port.
    for (auto& other : devices_) {
      uint8_t other_bus = 0;
      std::vector<uint8_t> other_ports;
      other.second->last_port(other_bus, other_ports);
      if (other.second->plugged() && other_bus == bus && other_ports == ports) return false;
    }
    dev = it->second;
    devnum = dev->spec().address;
    if (devnum == 0) {
      // Device numbers count up per bus, as a Linux host hands them out.
      int& next = next_devnum_[bus];
      next = next % 127 + 1;
      devnum = next;
    }
  }
  dev->attach(bus, ports, devnum);
  broadcast(dev->info(), true);
  return true;
}

bool world::unplug(const std::string& id, disconnect how) {
  std::lock_guard<std::mutex> plugging(plug_lock_);
  std::shared_ptr<sim_device> dev = find(id);
  if (!dev || !dev->plugged()) return false;
  leave_locked(*dev, how);
  return true;
}

void world::depart_later(const std::shared_ptr<sim_device>& dev, uint64_t generation,
                         disconnect how, std::chrono::milliseconds delay) {
  std::weak_ptr<sim_device> target = dev;
  post(delay, [this, target, generation, how] {
    std::shared_ptr<sim_device> d = target.lock();
    if (!d) return;
    std::lock_guard<std::mutex> plugging(plug_lock_);
    if (d->attached_as(generation)) leave_locked(*d, how);
  });
}

void world::leave_locked(sim_device& dev, disconnect how) {
  usbscan::usb_device_info info = dev.info();
  dev.detach(how);
  broadcast(info, false);
}

void world::remove(const std::string& id) {
  unplug(id, disconnect::nodev);
  std::lock_guard<std::mutex> lock(lock_);
  devices_.erase(id);
}

void world::reset() {
  {
    // The timed steps belong to the world being reset: the pending ones go,
    // and one under way ends first (unless it is this reset), so that none
    // acts on the devices plugged after the reset.
    std::unique_lock<std::mutex> lock(action_lock_);
    actions_.clear();
    if (std::this_thread::get_id() != action_thread_.get_id())
      action_cv_.wait(lock, [this] { return !action_running_; });
  }
  std::vector<std::string> ids;
  {
    std::lock_guard<std::mutex> lock(lock_);
    for (auto& d : devices_) ids.push_back(d.first);
  }
  for (const auto& id : ids) remove(id);
  {
    // Steps the devices posted while they left.
    std::lock_guard<std::mutex> lock(action_lock_);
    actions_.clear();
  }
  {
    std::lock_guard<std::mutex> lock(lock_);
    next_devnum_.clear();
  }
  clear_trace();
  hotplug_ = true;
}

void world::add_listener(event_listener* l) {
  std::lock_guard<std::mutex> lock(listeners_lock_);
  listeners_.push_back(l);
}

void world::remove_listener(event_listener* l) {
  std::lock_guard<std::mutex> lock(listeners_lock_);
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

void world::broadcast(const usbscan::usb_device_info& info, bool arrived) {
  if (!hotplug_) return;
  std::lock_guard<std::mutex> lock(listeners_lock_);
  for (auto* l : listeners_) l->deliver(info, arrived);
}

void world::post(std::chrono::milliseconds delay, std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> lock(action_lock_);
    actions_.push_back(action{kx::clock::deadline_after(delay), action_seq_++, std::move(fn)});
  }
  action_cv_.notify_all();
}

void world::action_loop() {
  std::unique_lock<std::mutex> lock(action_lock_);
  while (!action_quit_) {
    auto first = std::min_element(actions_.begin(), actions_.end(),
                                  [](const action& a, const action& b) {
                                    return a.due != b.due ? a.due < b.due : a.seq < b.seq;
                                  });
    if (first == actions_.end()) {
      action_cv_.wait(lock);
      continue;
    }
    if (std::chrono::steady_clock::now() < first->due) {
      // A copy: an action posted meanwhile may move the vector's elements.
      const auto due = first->due;
      action_cv_.wait_until(lock, due);
      continue;
    }
    std::function<void()> fn = std::move(first->fn);
    actions_.erase(first);
    action_running_ = true;
    lock.unlock();
    fn();
    lock.lock();
    action_running_ = false;
    action_cv_.notify_all();
  }
}

void world::record(trace_entry e) {
  std::lock_guard<std::mutex> lock(trace_lock_);
  if (trace_.size() >= trace_entries_limit || trace_bytes_ >= trace_bytes_limit) {
    auto half = trace_.begin() + long(trace_.size() / 2);
    for (auto it = trace_.begin(); it != half; ++it) trace_bytes_ -= it->data.size();
    trace_.erase(trace_.begin(), half);
  }
  trace_bytes_ += e.data.size();
  trace_.push_back(std::move(e));
}

std::vector<trace_entry> world::trace(const std::string& id) {
  std::lock_guard<std::mutex> lock(trace_lock_);
  if (id.empty()) return trace_;
  std::vector<trace_entry> out;
  for (const auto& e : trace_)
    if (e.device == id) out.push_back(e);
  return out;
}

void world::clear_trace() {
  std::lock_guard<std::mutex> lock(trace_lock_);
  trace_.clear();
  trace_bytes_ = 0;
}

}  // namespace kxsim
