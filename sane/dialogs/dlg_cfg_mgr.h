// The scheme manager of the settings window: the device's named schemes in a
// list (the default scheme is never listed), what the selected one holds,
// renaming a scheme in place and deleting schemes. Changes reach the store
// in memory at once; saving it is the settings window's business.
#pragma once

#include <string>
#include <vector>

#include "dlg_base.h"

class Fl_Input;
class Fl_Multi_Browser;
class Fl_Text_Buffer;
namespace gb {
class scanner_cfg;
}

class dlg_cfg_mgr : public dlg_base {
 public:
  enum : int {
    id_ok = 1,
    id_label = 1003,
    id_delete = 1012,
    id_list = 1020,
    id_content = 1033,
    id_frame = 1034,
    id_delete_all = 1032
  };

  // The store is not owned: the settings window keeps it.
  dlg_cfg_mgr(gb::scanner_cfg* store, host_window_handle parent);
  ~dlg_cfg_mgr() override;

  // The names the list shows, top to bottom.
  std::vector<std::string> names() const;
  // Selects the items at these indices (from 0) as clicks would, the last
  // one's content shown.
  void select(const std::vector<int>& indices);
  // What the content field holds, lines ended by "\r\n".
  const std::string& content() const { return content_; }
  // The in-place edit of an item's label: started, then ended with the new
  // text or null when cancelled.
  void begin_rename(int index);
  void end_rename(const char* text);
  bool renaming() const { return rename_index_ >= 0; }
  // A click on 1012, 1032 or OK (1).
  void click(int id);

 private:
  class scheme_list;
  class label_editor;
  static void on_click(Fl_Widget* widget, void* self);
  static void on_list(Fl_Widget* widget, void* self);
  void show_content(const std::string& name);

  gb::scanner_cfg* store_;
  Fl_Multi_Browser* list_ = nullptr;
  label_editor* editor_ = nullptr;
  Fl_Text_Buffer* text_ = nullptr;
  std::string content_;
  std::string old_name;
  int rename_index_ = -1;
};
