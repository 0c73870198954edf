// The route from the driver's events to the driver objects. A handler runs
// with the route lock held, so removing an object waits for it.
#include <cstdint>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

#include "scanner.h"
#include "twain_log.h"

namespace {

std::mutex route_lock;  // scanner_route
std::vector<std::pair<SANE_Handle, scanner*>> scanner_route;

}  // namespace

void route_add(SANE_Handle handle, scanner* object) {
  std::lock_guard<std::mutex> lock(route_lock);
  for (auto& entry : scanner_route) {
    if (entry.first == handle) {
      entry.second = object;
      return;
    }
  }
  scanner_route.emplace_back(handle, object);
}

void route_remove(scanner* object) {
  std::lock_guard<std::mutex> lock(route_lock);
  for (auto it = scanner_route.begin(); it != scanner_route.end(); ++it) {
    if (it->second == object) {
      scanner_route.erase(it);
      return;
    }
  }
}

int route_scanner_event(SANE_Handle handle, int event, void* data, unsigned* length, void*) {
  std::lock_guard<std::mutex> lock(route_lock);
  for (auto& entry : scanner_route) {
    if (entry.first != handle) continue;
    try {
      return entry.second->on_driver_event(event, data, length);
    } catch (const std::exception&) {
      return 0;  // nothing may travel into the driver
    }
  }
  twain_log::line(1, "Lost device(0x%08X) when event(%u) occurs!\r\n",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(handle)), static_cast<unsigned>(event));
  return 0;
}
