// The process's maker of fallback windows: a registered one, the window
// library's, or the headless one.
#include "fallback_dialogs.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <string>

#include "headless_dialogs.h"
#include "module_identity.h"
#include "twain_log.h"

namespace {

std::atomic<fallback_dialogs*> registered{nullptr};

void log_line(const char* line) { twain_log::line(0, "%s", line); }

// Loaded once and never unloaded: its window thread outlives our unloads.
fallback_dialogs* window_library_maker() {
  static fallback_dialogs* const maker = [] {
    const std::string path = module_folder() + "libRySaneDialogs.so";
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!module) {
      const char* why = dlerror();
      twain_log::line(1, "Load '%s' failed: %s\r\n", path.c_str(), why ? why : "");
      return headless_dialog_maker();
    }
    const auto entry = reinterpret_cast<fallback_dialogs_entry>(dlsym(module, FALLBACK_DIALOGS_ENTRY));
    fallback_dialogs* made = entry ? entry(&log_line) : nullptr;
    if (!made) twain_log::line(1, "No display for the fallback windows: they stay headless.\r\n");
    return made ? made : headless_dialog_maker();
  }();
  return maker;
}

}  // namespace

fallback_dialogs* fallback_dialog_maker() {
  fallback_dialogs* made = registered.load();
  return made ? made : window_library_maker();
}

void set_fallback_dialog_maker(fallback_dialogs* made) { registered.store(made); }
