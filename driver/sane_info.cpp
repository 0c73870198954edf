// The front end's module name and version, kept under their own lock.
#include "sane_info.h"

#include <mutex>

#include "kx_scanner.h"

namespace {

std::mutex& info_lock() {
  static std::mutex lock;
  return lock;
}

sane_info& stored() {
  static sane_info* info = new sane_info;
  return *info;
}

}  // namespace

sane_info get_sane_info() {
  std::lock_guard<std::mutex> lock(info_lock());
  return stored();
}

extern "C" void kx_scanner_set_sane_info(const char* name, const char* version) {
  std::lock_guard<std::mutex> lock(info_lock());
  stored().name = name ? name : "";
  stored().version = version ? version : "";
}
