// The emulator of one process: the devices, the providers that listen to
// it, the action thread for timed steps, the trace and the control socket.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "sim.h"
#include "usb_provider.h"

namespace kxsim {

class sim_device;
class control_server;

// A provider's inbox of hot-plug notifications.
class event_listener {
 public:
  virtual ~event_listener() = default;
  virtual void deliver(const usbscan::usb_device_info& info, bool arrived) = 0;
};

class world {
 public:
  static world& get();
  // True once the process's world is destroyed (at exit): a driver that the
  // front end uninitialises later must not reach it any more.
  static bool ended();
  ~world();

  std::shared_ptr<sim_device> find(const std::string& id);
  // The plugged device at a device path.
  std::shared_ptr<sim_device> find_path(const std::string& path);
  std::vector<usbscan::usb_device_info> present();

  bool add(const device_spec& spec, std::unique_ptr<model> m, bool plug_now);
  bool plug(const std::string& id, uint8_t bus, const std::vector<uint8_t>& ports);
  bool unplug(const std::string& id, disconnect how);
  // The device leaves `delay` (scaled) from now if its attachment
  // `generation` lasts until then: a departure a device scheduled belongs to
  // that attachment, never to a later plug, nor to another device of the
  // same id after a reset.
  void depart_later(const std::shared_ptr<sim_device>& dev, uint64_t generation, disconnect how,
                    std::chrono::milliseconds delay);
  void remove(const std::string& id);
  void reset();

  void set_hotplug(bool on) { hotplug_ = on; }
  bool hotplug() const { return hotplug_; }
  void add_listener(event_listener* l);
  void remove_listener(event_listener* l);
  void broadcast(const usbscan::usb_device_info& info, bool arrived);

  // Runs `fn` on the action thread after `delay` (scaled).
  void post(std::chrono::milliseconds delay, std::function<void()> fn);

  void record(trace_entry e);
  std::vector<trace_entry> trace(const std::string& id);
  void clear_trace();

 private:
  world();
  void action_loop();
  void start_from_environment();
  // Takes a plugged device off and tells the listeners (plug lock held).
  void leave_locked(sim_device& dev, disconnect how);

  // One plug or unplug at a time, each with its notice: a departure's notice
  // cannot follow the next arrival at the same port.
  std::mutex plug_lock_;
  std::mutex lock_;       // devices and device numbers
  std::map<std::string, std::shared_ptr<sim_device>> devices_;
  std::map<uint8_t, int> next_devnum_;
  std::atomic<bool> hotplug_{true};

  std::mutex listeners_lock_;
  std::vector<event_listener*> listeners_;

  std::mutex trace_lock_;
  std::vector<trace_entry> trace_;
  size_t trace_bytes_ = 0;  // data held by the entries

  struct action {
    std::chrono::steady_clock::time_point due;
    uint64_t seq;
    std::function<void()> fn;
  };
  std::mutex action_lock_;
  std::condition_variable action_cv_;
  std::vector<action> actions_;
  uint64_t action_seq_ = 0;
  bool action_running_ = false;  // a step is off the list and under way
  bool action_quit_ = false;
  std::thread action_thread_;

  std::unique_ptr<control_server> control_;
};

}  // namespace kxsim
