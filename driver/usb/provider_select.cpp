// Chooses the back end's provider by KX_USB_BACKEND. The emulator is a
// library of its own beside the driver, loaded only when asked for, so the
// driver carries none of it.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/scanner_log.h"
#include "provider_select.h"

namespace usbscan {

namespace {
using make_fn = void (*)(std::shared_ptr<provider>*);

std::string own_folder() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&own_folder), &info) || !info.dli_fname) return {};
  std::string path = info.dli_fname;
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::shared_ptr<provider> load_emulator(int* error) {
  std::string path = own_folder() + "libkxsim.so";
  // Never unloaded: its threads and devices live until the process ends.
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    log_printf(LOG_LEVEL_FATAL, "USB back end: cannot load %s: %s\n", path.c_str(), dlerror());
    *error = LIBUSB_ERROR_NOT_FOUND;
    return nullptr;
  }
  auto make = reinterpret_cast<make_fn>(dlsym(lib, "kxsim_make_provider"));
  if (!make) {
    log_printf(LOG_LEVEL_FATAL, "USB back end: %s has no provider\n", path.c_str());
    *error = LIBUSB_ERROR_NOT_FOUND;
    return nullptr;
  }
  std::shared_ptr<provider> p;
  make(&p);
  *error = p ? 0 : LIBUSB_ERROR_OTHER;
  return p;
}
}  // namespace

std::shared_ptr<provider> select_provider(int* error) {
  const char* name = std::getenv("KX_USB_BACKEND");
  std::string which = name ? name : "";
  if (which.empty() || which == "libusb") return make_libusb_provider(error);
  if (which == "sim") return load_emulator(error);
  log_printf(LOG_LEVEL_FATAL, "USB back end: unknown KX_USB_BACKEND '%s'\n", which.c_str());
  // Said once on the console too: without it a frontend just sees no device.
  static std::once_flag told;
  std::call_once(told, [&] {
    std::fprintf(stderr, "scanner: unknown KX_USB_BACKEND '%s' (libusb or sim)\n", which.c_str());
  });
  *error = LIBUSB_ERROR_NOT_SUPPORTED;
  return nullptr;
}

}  // namespace usbscan
