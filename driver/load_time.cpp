// The library's load-time step: remember the library's own file, which gives
// the driver folder.
#include <dlfcn.h>

#include <climits>
#include <cstdlib>

#include "platform/driver_paths.h"

namespace {

__attribute__((constructor)) void on_load() {
  if (!get_driver_module_path().empty()) return;
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&on_load), &info) == 0 || !info.dli_fname) return;
  char full[PATH_MAX];
  set_driver_module_path(realpath(info.dli_fname, full) ? full : info.dli_fname);
}

__attribute__((destructor)) void on_unload() { set_driver_module_path(nullptr); }

}  // namespace
