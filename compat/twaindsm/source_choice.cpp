// The manager's own selection of a source through libRyTwainUI.so, loaded from the manager's folder.
#include "source_choice.h"

#include <twain/settings_library.h>

#include <mutex>

#include "dsm_log.h"

using namespace Twpp;

namespace twaindsm {
namespace {

using show_twain_srclist_ui_t = int (*)(const TW_IDENTITY* list, int count, const char* default_name, void* parent,
                                        TW_IDENTITY* out);

// The settings library brings Qt: it is loaded at the first selection only.
show_twain_srclist_ui_t bind_source_list() {
  static std::once_flag once;
  static show_twain_srclist_ui_t show = nullptr;
  std::call_once(once, [] {
    show = reinterpret_cast<show_twain_srclist_ui_t>(
        twain_settings::find_export(reinterpret_cast<const void*>(&choose_source), "show_twain_srclist_ui"));
    if (!show) log_line("no source list to show: libRyTwainUI.so or its show_twain_srclist_ui is missing");
  });
  return show;
}

}  // namespace

choice choose_source(const std::vector<TW_IDENTITY>& sources, const std::string& default_name, TW_MEMREF parent,
                     TW_IDENTITY& chosen) {
  chosen = TW_IDENTITY{};
  if (!twain_settings::display_present()) return choice::no_list;
  const show_twain_srclist_ui_t show = bind_source_list();
  if (!show) return choice::no_list;
  show(sources.data(), static_cast<int>(sources.size()), default_name.c_str(), parent, &chosen);
  return chosen.Id != 0 ? choice::chosen : choice::cancelled;
}

}  // namespace twaindsm
