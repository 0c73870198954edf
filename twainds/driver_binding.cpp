// Loading, binding and unloading the SANE library.
#include "driver_binding.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "edition.h"
#include "registry.h"
#include "source_device.h"
#include "twpp/log_sink.h"

namespace {

struct BindingRecord {
  std::string driverPath;
  void* module = nullptr;
  DriverBinding entries;
  int holders = 0;
};
BindingRecord s_binding;

void resolve() {
  auto& e = s_binding.entries;
  e.initialize = reinterpret_cast<sane_binding_initialize>(dlsym(s_binding.module, "initialize"));
  e.open_scanner = reinterpret_cast<sane_binding_open_scanner>(dlsym(s_binding.module, "open_scanner"));
  e.is_scanner_online = reinterpret_cast<sane_binding_is_scanner_online>(dlsym(s_binding.module, "is_scanner_online"));
  e.uninitialize = reinterpret_cast<sane_binding_uninitialize>(dlsym(s_binding.module, "uninitialize"));
  e.log_info = reinterpret_cast<sane_binding_log_info>(dlsym(s_binding.module, "log_info"));
}

}  // namespace

const DriverBinding& driverBinding() { return s_binding.entries; }

int editionDeviceId() { return static_cast<int>(kx::edition::source_device_id); }

std::string readDriverPath(std::string* path_text) {
  const std::string key = std::string("Software\\") + kx::edition::registry_key;
  const std::string name = std::string("DriverPath") + "64";
  if (path_text) *path_text = key + "\\" + name;
  std::string value;
  if (kx::registry::get_string("HKEY_LOCAL_MACHINE\\" + key, name, value) != kx::registry::status::ok) return {};
  return value;
}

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
  if (!started) showMessageBox("Load scanner driver failed:", (pathText + ": " + s_binding.driverPath).c_str());
  return started;
}

void addDriverHold() { ++s_binding.holders; }

void unbindDriver(bool releaseHold) {
  if (releaseHold && s_binding.holders > 0) --s_binding.holders;
  if (s_binding.holders > 0) return;
  auto& e = s_binding.entries;
  Twpp::setLogSink(nullptr);
  e.open_scanner = nullptr;
  e.is_scanner_online = nullptr;
  e.initialize = nullptr;
  e.log_info = nullptr;
  if (e.uninitialize) e.uninitialize(0);
  e.uninitialize = nullptr;
  if (s_binding.module) dlclose(s_binding.module);
  s_binding.module = nullptr;
  s_binding.driverPath.clear();
}
