// The fallback settings window: one tab per SANE option group, each a
// generated page, and the button row OK, Scan, Restore defaults, Help, the
// scheme manager and the scheme menu. Changes are recorded in the current
// scheme of the device's scheme store (a new one while the default scheme
// is current), or in a working scheme outside the store when the window was
// last left without saving; leaving a changed scheme asks how to keep the
// change. The store is saved when the window goes away.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dlg_base.h"
#include "dlg_page.h"
#include "settings_host.h"

class Fl_Tabs;
namespace gb {
class scanner_cfg;
}

class dlg_setting : public dlg_base, public settings_host {
 public:
  enum : int { id_ok = 1, id_scan = 1007, id_restore = 1008, id_help = 1009, id_manager = 1010, id_menu = 1011 };

  dlg_setting(host_window_handle owner, const sane_api_table& api, SANE_Handle handle, bool with_scan,
              const std::string& device_name);
  ~dlg_setting() override;

  void set_config(gb::scanner_cfg* store, const std::string& path, unsigned char* temporary_flag,
                  std::function<void(gb::sane_config_schm*)> apply);
  // A button of the row.
  void press(int id);
  void reload_options();
  // 0 OK or Scan, 1 a scheme chosen, 2 Restore.
  void end_settings(int reason);
  std::vector<std::string> scheme_names() const;
  // The scheme menu's entries from the third on: (name, checked).
  std::vector<std::pair<std::string, bool>> scheme_menu() const;
  // A scheme chosen in the menu; the default's name selects the defaults.
  void choose_scheme(const std::string& name);
  // The menu's first entry: the current settings saved under a name asked for.
  void save_as_new_scheme();
  // The scheme manager, run modally.
  void manage_schemes();
  // The scheme recording the device's values of a window opened after its
  // changes were left unsaved; null otherwise.
  gb::sane_config_schm* working_scheme() const { return working_scheme_.get(); }
  const std::vector<std::unique_ptr<dlg_page>>& pages() const { return pages_; }
  void show_page(size_t index);

  ref_holder<gb::sane_config_schm> recording_scheme(bool create) override;
  void reload_later(int option) override;
  dlg_base& window() override { return *this; }

  int help_option = 0, restore_option = 0;

 protected:
  // The window has no Cancel: closing it keeps the settings, as OK does.
  void close_requested() override { press(id_ok); }

 private:
  static void on_button(Fl_Widget* widget, void* self);
  void open_scheme_menu();
  SANE_Status control(int n, SANE_Action action, void* value, SANE_Int* info);
  void build_pages();
  void start_working_scheme();
  // Calls visit with each option's number, descriptor and current value,
  // groups and buttons left out.
  void for_each_value(const std::function<void(int, const SANE_Option_Descriptor*, const char*)>& visit);
  void apply_scheme(gb::sane_config_schm* scheme);

  sane_api_table api_;
  SANE_Handle handle_;
  bool with_scan_;
  gb::scanner_cfg* store_ = nullptr;
  std::string cfg_path_;
  unsigned char* temporary_flag_ = nullptr;
  std::function<void(gb::sane_config_schm*)> scheme_applied_;
  ref_holder<gb::sane_config_schm> working_scheme_;  // the window's own reference
  bool created_scheme_ = false;
  Fl_Tabs* tabs_ = nullptr;
  std::vector<std::unique_ptr<dlg_page>> pages_;
};
