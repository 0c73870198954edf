// The data source's message box: the settings library's box when there is a display, else stderr.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "driver_binding.h"
#include "twpp/log_sink.h"

namespace {

using show_messagebox_ui_t = int (*)(void* parent, int code, const char* text, int flags);

bool display_present() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

// The settings library beside the source, loaded at the first box; it keeps
// itself loaded once its windows have run, so it is never unloaded here.
show_messagebox_ui_t bind_message_box() {
  static std::once_flag once;
  static show_messagebox_ui_t show = nullptr;
  std::call_once(once, [] {
    Dl_info self{};
    if (dladdr(reinterpret_cast<const void*>(&showMessageBox), &self) == 0 || !self.dli_fname) return;
    std::string path = self.dli_fname;
    path = path.substr(0, path.rfind('/') + 1) + "libRyTwainUI.so";
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library) show = reinterpret_cast<show_messagebox_ui_t>(dlsym(library, "show_messagebox_ui"));
  });
  return show;
}

}  // namespace

void showMessageBox(const char* caption, const char* text) {
  Twpp::logFormatted(3, "%s %s\r\n", caption, text);
  const show_messagebox_ui_t show = display_present() ? bind_message_box() : nullptr;
  if (show)
    show(nullptr, 0, (std::string(caption) + "\n" + text).c_str(), 0);
  else
    fprintf(stderr, "%s %s\n", caption, text);
}
