// The settings library (libRyTwainUI.so) as our manager and the data source reach it: from their own folder, and only when there is a display.
#pragma once

#include <dlfcn.h>
#include <limits.h>

#include <cstdlib>
#include <string>

namespace twain_settings {

// A display the settings library can show its windows on.
inline bool display_present() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

// The export `name` of libRyTwainUI.so in the folder of the library that
// holds `address`; null when it is missing. The settings library keeps itself
// loaded once its windows have run, so it is never unloaded here.
inline void* find_export(const void* address, const char* name) {
  Dl_info self{};
  if (dladdr(address, &self) == 0 || !self.dli_fname) return nullptr;
  // Found through a link in the manager's source folder, the data source's
  // own folder is the real file's.
  char real[PATH_MAX];
  std::string path = realpath(self.dli_fname, real) ? real : self.dli_fname;
  path = path.substr(0, path.rfind('/') + 1) + "libRyTwainUI.so";
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  return library ? dlsym(library, name) : nullptr;
}

}  // namespace twain_settings
