// Loading, binding and unloading the SANE library.
#include "driver_binding.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "edition.h"
#include "registry.h"
#include "source_device.h"
#include "twpp/log_sink.h"

namespace {

// The entry points while bound; null otherwise.
struct DriverBinding {
  sane_binding_initialize initialize = nullptr;
  sane_binding_open_scanner open_scanner = nullptr;
  sane_binding_is_scanner_online is_scanner_online = nullptr;
  sane_binding_uninitialize uninitialize = nullptr;
  // Optional: isDriverBound does not ask for it, so a library without log_info still counts as
  // bound.
  sane_binding_log_info log_info = nullptr;
};

// Process-wide state of the one loaded library. holders counts the scanners opened successfully
// and not yet released; the entries must be null once the module is closed, because they point
// into its code.
struct BindingRecord {
  std::string driverPath;
  void* module = nullptr;
  DriverBinding entries;
  int holders = 0;
};
BindingRecord s_binding;
// Guards s_binding: the instances of several applications open and close on
// their own threads.
std::mutex s_bindingLock;

// dlsym gives null for a name the module lacks; the outcome is judged afterwards by isDriverBound.
void resolve() {
  auto& e = s_binding.entries;
  e.initialize = reinterpret_cast<sane_binding_initialize>(dlsym(s_binding.module, "initialize"));
  e.open_scanner = reinterpret_cast<sane_binding_open_scanner>(dlsym(s_binding.module, "open_scanner"));
  e.is_scanner_online = reinterpret_cast<sane_binding_is_scanner_online>(dlsym(s_binding.module, "is_scanner_online"));
  e.uninitialize = reinterpret_cast<sane_binding_uninitialize>(dlsym(s_binding.module, "uninitialize"));
  e.log_info = reinterpret_cast<sane_binding_log_info>(dlsym(s_binding.module, "log_info"));
}

// Lock held, as for every function here.
bool isDriverBound() {
  const auto& e = s_binding.entries;
  return e.open_scanner && e.is_scanner_online && e.initialize && e.uninitialize;
}

bool bindDriver() {
  std::string pathText;
  s_binding.driverPath = readDriverPath(&pathText);
  bool started = false;
  if (!s_binding.driverPath.empty()) {
    s_binding.driverPath += std::string("/") + SANE_BINDING_LIBRARY;
    // A second attempt after a partial binding loads the module once more;
    // drop the earlier reference first.
    if (s_binding.module) dlclose(s_binding.module);
    s_binding.module = dlopen(s_binding.driverPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!s_binding.module) fprintf(stderr, "[TWAIN]Load: %s = %s\n", s_binding.driverPath.c_str(), dlerror());
    if (s_binding.module) resolve();
    if (isDriverBound()) {
      Twpp::setLogSink(s_binding.entries.log_info);
      started = s_binding.entries.initialize(0) == 0;
    }
  }
  // Reached for a missing registry value, a failed load, missing entry points and a failed
  // initialize alike; pathText names the registry value to look at.
  if (!started) showMessageBox("Load scanner driver failed:", (pathText + ": " + s_binding.driverPath).c_str());
  return started;
}

// Lock held.
void unbindDriver(bool releaseHold) {
  // A failed open passes false, since that instance did not add itself to holders.
  if (releaseHold && s_binding.holders > 0) --s_binding.holders;
  if (s_binding.holders > 0) return;
  auto& e = s_binding.entries;
  // The sink is a function inside the library, so it has to be detached before dlclose.
  Twpp::setLogSink(nullptr);
  e.open_scanner = nullptr;
  e.is_scanner_online = nullptr;
  e.initialize = nullptr;
  e.log_info = nullptr;
  // Must run while the module is still mapped; the pointer is cleared next, so a second unbind
  // does not stop the library again.
  if (e.uninitialize) e.uninitialize(0);
  e.uninitialize = nullptr;
  if (s_binding.module) dlclose(s_binding.module);
  s_binding.module = nullptr;
  s_binding.driverPath.clear();
}

}  // namespace

int editionDeviceId() { return static_cast<int>(kx::edition::source_device_id); }

std::string readDriverPath(std::string* path_text) {
  const std::string key = std::string("Software\\") + kx::edition::registry_key;
  const std::string name = std::string("DriverPath") + "64";
  if (path_text) *path_text = key + "\\" + name;
  std::string value;
  if (kx::registry::get_string("HKEY_LOCAL_MACHINE\\" + key, name, value) != kx::registry::status::ok) return {};
  return value;
}

bool openBoundScanner(int id, ISaneInvoker** scanner, int& status) {
  std::lock_guard<std::mutex> hold(s_bindingLock);
  if (!isDriverBound()) bindDriver();
  if (!isDriverBound()) return false;
  const auto open = s_binding.entries.open_scanner;
  status = open(id, scanner, false);
  int pass = 0;
  // Retries while the device is not found: up to 100 more attempts with 5 ms before each, at least
  // half a second if all are used, and the last one passes true as third argument. The lock stays
  // held, so open, release and online calls of other instances wait that long too.
  while (status == SCANNER_ERR_DEVICE_NOT_FOUND) {
    ++pass;
    if (pass > 100) break;
    if (pass == 1) Twpp::logFormatted(1, "Driver is not ready, we wait ... \r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    status = open(id, scanner, pass >= 100);
  }
  if (pass > 1) Twpp::logFormatted(2, "OpenDS: wait and try %d times.\r\n", pass);
  // Counted under the same lock as the open, so no other instance can unload the library in
  // between.
  if (*scanner && status == 0) {
    ++s_binding.holders;
    return true;
  }
  // Logged while the library that takes the lines is still bound.
  Twpp::logFormatted(3, "OpenDS(%04x) error: %d\r\n", id & 0xFFFF, status);
  // Unloads the library if no other instance holds it. The true that follows means that the
  // library was bound; the failure itself is in status.
  unbindDriver(false);
  return true;
}

void releaseDriverHold() {
  std::lock_guard<std::mutex> hold(s_bindingLock);
  unbindDriver(true);
}

bool boundScannerOnline(int id) {
  std::lock_guard<std::mutex> hold(s_bindingLock);
  return s_binding.entries.is_scanner_online && s_binding.entries.is_scanner_online(id);
}
