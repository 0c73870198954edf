// The library's name and folder, taken when it is loaded.
#include "module_identity.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include "sane_manager.h"

namespace {
// Function statics: the load hook may run before namespace-scope objects
// are constructed.
std::string& name() {
  static std::string value = "rysane";
  return value;
}
std::string& folder() {
  static std::string value;
  return value;
}

__attribute__((constructor)) void on_load() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&on_load), &info) || !info.dli_fname) return;
  // SANE may load us through a link in its backend folder: our own folder,
  // where the libraries we load by name live, is the real file's.
  char real[PATH_MAX];
  set_module_identity(realpath(info.dli_fname, real) ? real : info.dli_fname);
}

// A host that unloads the library without sane_exit still gets the driver
// stopped and its threads joined.
__attribute__((destructor)) void on_unload() { sane_manager::destroy(); }
}  // namespace

const std::string& module_name() { return name(); }
const std::string& module_folder() { return folder(); }

void set_module_identity(const std::string& path) {
  if (!folder().empty()) return;
  const size_t slash = path.rfind('/');
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  folder() = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
  // "libsane-rysane.so.1" -> "libsane-rysane": the driver finds its front
  // end's module by this name followed by ".so".
  const size_t so = file.find(".so");
  name() = so == std::string::npos ? file.substr(0, file.rfind('.')) : file.substr(0, so);
}
