// Binds the SANE library the way the TWAIN data source does: loaded by name,
// the five plain exports looked up, then driver objects from open_scanner.
// Devices are emulated (KX_USB_BACKEND=sim) and plugged from the test.
#pragma once

#include <dlfcn.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "edition.h"
#include "sane_invoker.h"
#include "sim.h"
#include "test_support.h"

namespace harness {

inline const bool environment_set = [] {
  return setenv("KX_USB_BACKEND", "sim", 1) == 0 && setenv("KX_TIME_SCALE", "0.05", 1) == 0;
}();

struct binding {
  void* library = nullptr;
  sane_binding_initialize initialize = nullptr;
  sane_binding_open_scanner open_scanner = nullptr;
  sane_binding_is_scanner_online is_scanner_online = nullptr;
  sane_binding_uninitialize uninitialize = nullptr;
  sane_binding_log_info log_info = nullptr;

  // Loaded once for the program, as a data source keeps it while bound.
  static binding& get() {
    static binding b = [] {
      binding made;
      made.library = dlopen(SANE_BINDING_LIBRARY, RTLD_NOW | RTLD_LOCAL);
      // A sanitizer's dlopen runs from its own runtime, whose search path
      // lacks the program's folder: name that folder then.
      if (!made.library) made.library = dlopen((sane_test::program_folder() + SANE_BINDING_LIBRARY).c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!made.library) return made;
      made.initialize = reinterpret_cast<sane_binding_initialize>(dlsym(made.library, "initialize"));
      made.open_scanner = reinterpret_cast<sane_binding_open_scanner>(dlsym(made.library, "open_scanner"));
      made.is_scanner_online =
          reinterpret_cast<sane_binding_is_scanner_online>(dlsym(made.library, "is_scanner_online"));
      made.uninitialize = reinterpret_cast<sane_binding_uninitialize>(dlsym(made.library, "uninitialize"));
      made.log_info = reinterpret_cast<sane_binding_log_info>(dlsym(made.library, "log_info"));
      return made;
    }();
    return b;
  }
  bool complete() const {
    return library && initialize && open_scanner && is_scanner_online && uninitialize && log_info;
  }
};

inline constexpr uint16_t ds500 = 0x0501;
inline int device_id(uint16_t product) { return kx::edition::brand_vendor_id << 16 | product; }

inline nlohmann::json fremo_device(const std::string& id, int port, int sheets, bool duplex = true) {
  return {{"id", id},
          {"model", "fremo"},
          {"vendor_id", kx::edition::brand_vendor_id},
          {"product_id", ds500},
          {"serial", "DN500SIM0000000" + std::to_string(port)},
          {"ports", {port}},
          {"firmware", "GT303C0601DN00000001"},
          {"paper", {{"sheets", sheets}, {"size", "A4"}, {"dpi", 200}, {"duplex", duplex}}}};
}

// The driver lists devices as it learns of them; wait until it lists the
// wanted number (a time limit fails the test).
inline bool wait_listed(const binding& b, int id, bool online = true) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (b.is_scanner_online(id) != online) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::yield();
  }
  return true;
}

// Events the driver object reports to the data source.
class event_log {
 public:
  static int handler(int event, void* param) {
    auto* self = static_cast<event_log*>(param);
    std::lock_guard<std::mutex> lock(self->lock_);
    self->events_.push_back(event);
    self->changed_.notify_all();
    return 0;
  }
  bool wait_for(int event, std::chrono::seconds limit = std::chrono::seconds(60)) {
    std::unique_lock<std::mutex> lock(lock_);
    return changed_.wait_for(lock, limit, [&] {
      for (int e : events_)
        if (e == event) return true;
      return false;
    });
  }
  std::vector<int> events() {
    std::lock_guard<std::mutex> lock(lock_);
    return events_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<int> events_;
};

}  // namespace harness
