// The manager's own selection of a source through libRyTwainUI.so, loaded from the manager's folder.
#include "source_choice.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

#include "dsm_log.h"

using namespace Twpp;

namespace twaindsm {
namespace {

using show_twain_srclist_ui_t = int (*)(const TW_IDENTITY* list, int count, const char* default_name, void* parent,
                                        TW_IDENTITY* out);

bool display_present() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

// The settings library brings Qt: it is loaded at the first selection only,
// and stays (it keeps itself loaded once its windows have run).
show_twain_srclist_ui_t bind_source_list() {
  static std::once_flag once;
  static show_twain_srclist_ui_t show = nullptr;
  std::call_once(once, [] {
    Dl_info self{};
    if (dladdr(reinterpret_cast<const void*>(&choose_source), &self) == 0 || !self.dli_fname) return;
    std::string path = self.dli_fname;
    path = path.substr(0, path.rfind('/') + 1) + "libRyTwainUI.so";
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library) show = reinterpret_cast<show_twain_srclist_ui_t>(dlsym(library, "show_twain_srclist_ui"));
    if (!show) log_line("no source list to show: %s", library ? "show_twain_srclist_ui missing" : dlerror());
  });
  return show;
}

}  // namespace

choice choose_source(const std::vector<TW_IDENTITY>& sources, const std::string& default_name, TW_MEMREF parent,
                     TW_IDENTITY& chosen) {
  chosen = TW_IDENTITY{};
  if (!display_present()) return choice::no_list;
  const show_twain_srclist_ui_t show = bind_source_list();
  if (!show) return choice::no_list;
  show(sources.data(), static_cast<int>(sources.size()), default_name.c_str(), parent, &chosen);
  return chosen.Id != 0 ? choice::chosen : choice::cancelled;
}

}  // namespace twaindsm
