// The save prompt for changed settings: keep the change for this scan only,
// overwrite the scheme, or save it under a new name that is not taken.
#pragma once

#include <string>
#include <vector>

#include "dlg_base.h"

class dlg_save_scheme : public dlg_base {
 public:
  // Allowed choices, as bits.
  enum : int { allow_discard = 1, allow_overwrite = 2, allow_new = 4 };
  enum : int { choice_discard = 0, choice_overwrite = 1, choice_new = 2 };

  explicit dlg_save_scheme(host_window_handle owner);

  std::vector<std::string> scheme_names;  // names a new scheme must not take
  std::string scheme_name;                // after OK with choice_new: the new name
  int choice = choice_discard;

  // suggested: the new name offered, or null for the scheme's own name.
  void set_info(const std::string& name, const std::vector<std::string>& taken, int allowed,
                const char* suggested);
  // A click on radio 1035, 1036 or 1037, or on OK (1).
  void click(int id);

 protected:
  // Closed unanswered: nothing is saved.
  void close_requested() override {
    choice = choice_discard;
    result = 2;
  }

 private:
  static void on_click(Fl_Widget* widget, void* self);
  void focus_name();
  void grow_to_fit(int right_edge);
};
