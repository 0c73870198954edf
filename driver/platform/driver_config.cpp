// Reading and writing keys of the configuration file "debug.cfg".
#include "driver_config.h"

#include <mutex>

#include "private_profile.h"

namespace {

// Keeps the configuration file's path behind a mutex and reads keys from that file on request.
// Readers get a copy of the path, so the lock isn't held during file access.
std::mutex& config_lock() {
  static std::mutex lock;
  return lock;
}

std::string& config_path() {
  // Allocated and never freed, so the path can still be read during static destruction.
  static std::string* path = new std::string;
  return *path;
}

}  // namespace

void set_config_file(const std::string& path) {
  std::lock_guard<std::mutex> lock(config_lock());
  config_path() = path;
}

std::string config_file() {
  std::lock_guard<std::mutex> lock(config_lock());
  return config_path();
}

std::string read_config_value(const char* section, const char* key) {
  const std::string file = config_file();
  if (file.empty()) return std::string();
  return kx::profile::read_string(file, section, key);
}
