// The data source's message box: the settings library's box when there is a display, else stderr.
#include <twain/settings_library.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "driver_binding.h"
#include "twpp/log_sink.h"

namespace {

using show_messagebox_ui_t = int (*)(void* parent, int code, const char* text, int flags);

// The settings library beside the source, loaded at the first box.
show_messagebox_ui_t bind_message_box() {
  static std::once_flag once;
  static show_messagebox_ui_t show = nullptr;
  std::call_once(once, [] {
    show = reinterpret_cast<show_messagebox_ui_t>(
        twain_settings::find_export(reinterpret_cast<const void*>(&showMessageBox), "show_messagebox_ui"));
  });
  return show;
}

}  // namespace

void showMessageBox(const char* caption, const char* text) {
  Twpp::logFormatted(3, "%s %s\r\n", caption, text);
  const show_messagebox_ui_t show = twain_settings::display_present() ? bind_message_box() : nullptr;
  if (show)
    show(nullptr, 0, (std::string(caption) + "\n" + text).c_str(), 0);
  else
    fprintf(stderr, "%s %s\n", caption, text);
}
