// The selection exports: a device for the SANE library, a TWAIN source for
// the TWAIN application library, a SANE back end. Modal; without a display
// each answers as cancelled.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "RyTwainUI.h"
#include "dialog_device_select.h"
#include "dialog_source_select.h"
#include "dialog_twain_source_select.h"
#include "foreign_parent.h"
#include "gui_host.h"
#include "manager.h"

// C linkage keeps the plain name for lookup in the library, and the attribute exports it even in a
// build with hidden symbols. The name carries no parameter types, so a changed signature is not
// noticed at linking.
#define TWAINUI_EXPORT extern "C" __attribute__((visibility("default")))

TWAINUI_EXPORT int choose_scanner(const std::vector<device_candidate>* devices) {
  Manager* manager = twainui::start_gui();
  if (!manager || !devices) return -1;
  int chosen = -1;
  // Capturing locals by reference works only because the call waits: they outlive the dialog. If
  // the request is dropped unrun, chosen stays -1.
  manager->call(
      [&] {
        Dialog_device_select dialog(*devices);
        dialog.exec();
        chosen = dialog.chosen_id();
      },
      true);
  return chosen;
}

TWAINUI_EXPORT int show_twain_srclist_ui(const Twpp::TW_IDENTITY* first, int count, const char* default_name,
                                         host_window_handle parent, Twpp::TW_IDENTITY* out) {
  // The zeroed identity is the answer for a cancelled dialog and for a missing GUI. The return
  // value is 0 either way, so the caller has to look at out.
  Twpp::TW_IDENTITY chosen{};
  Manager* manager = twainui::start_gui();
  if (manager) {
    std::vector<Twpp::TW_IDENTITY> sources;
    if (first && count > 0) sources.assign(first, first + count);
    const std::string name = default_name ? default_name : "";
    manager->call(
        [&] {
          Dialog_Twain_Source_Select dialog(sources, name, twainui::parent_widget(parent));
          twainui::attach_to_host(&dialog, parent);
          if (dialog.exec() == QDialog::Accepted) chosen = dialog.chosen();
        },
        true);
  }
  if (out) *out = chosen;
  return 0;
}

TWAINUI_EXPORT int show_srclist_ui(const char** names, const char** paths, host_window_handle parent, void** library,
                                   sane_api_table* table, char* name) {
  std::vector<std::pair<std::string, std::string>> sources;
  // The two arrays run in parallel and end at the first null in either: names a, b, null with
  // paths x, null give the single pair a, x.
  for (size_t i = 0; names && paths && names[i] && paths[i]; ++i) sources.emplace_back(names[i], paths[i]);
  KxDll chosen_library = nullptr;
  sane_api_table chosen_table{};
  std::string chosen_name;
  if (Manager* manager = twainui::start_gui()) {
    manager->call(
        [&] {
          Dialog_Source_Select dialog(sources, twainui::parent_widget(parent));
          twainui::attach_to_host(&dialog, parent);
          // On cancel the caller gets a null library, a zeroed table and an empty name, since the
          // outputs are written below in either case.
          if (dialog.exec() != QDialog::Accepted) return;
          chosen_library = dialog.library();
          chosen_table = dialog.table();
          chosen_name = dialog.chosen_name();
        },
        true);
  }
  if (library) *library = chosen_library;
  if (table) *table = chosen_table;
  // The buffer holds the longest listed name: the chosen one fits.
  if (name) std::memcpy(name, chosen_name.c_str(), chosen_name.size() + 1);
  return 0;
}
