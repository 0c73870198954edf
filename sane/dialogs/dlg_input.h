// The input dialog of the settings window: one new text value, refused when
// empty or equal (character for character) to a value already taken.
#pragma once

#include <string>
#include <vector>

#include "dlg_base.h"

class dlg_input : public dlg_base {
 public:
  enum : int { id_ok = 1, id_cancel = 2, id_value = 1033 };

  dlg_input(host_window_handle parent, const std::string& initial);

  std::vector<std::string> taken_names;  // set by the owner after construction
  std::string value;                     // after OK: the value entered

  // A click on OK (1) or Cancel (2).
  void click(int id);
  // The text in the field.
  std::string typed() const;
  void type(const std::string& text);

 private:
  static void on_click(Fl_Widget* widget, void* self);
  void focus_value();
};
