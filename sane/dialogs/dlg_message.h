// The message box of the windows: a text, an icon by the flags and OK. Run
// modally by a window, or shown on its own for the SANE library, when it
// deletes itself at OK.
#pragma once

#include <string>

#include "dlg_base.h"

// Icon flags of a message box.
enum : int { message_icon_error = 0x10, message_icon_information = 0x40 };

class dlg_message : public dlg_base {
 public:
  dlg_message(host_window_handle owner, const std::string& text, const std::string& caption, int flags);
  std::string text() const { return text_; }
  int flags() const { return flags_; }
  void press_ok();
  // Shows the box; it deletes itself at OK.
  static void show_alone(host_window_handle owner, const std::string& text, const std::string& caption, int flags);

 private:
  static void on_ok(Fl_Widget*, void* self);
  std::string text_;
  int flags_;
  bool alone_ = false;
};

// Runs a message box over a window and waits for OK.
void message_box_modal(dlg_base* owner, const std::string& text, const std::string& caption, int flags);
