// The message box.
#include "dlg_message.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/fl_draw.H>

#include <algorithm>

#include "dialog_texts.h"
#include "ui_thread.h"

namespace {

// Sizes a message window around its text and ends it through press_ok, under two kinds of
// ownership. message_box_modal keeps the box on its stack until run_modal returns, while
// show_alone puts it on the heap and sets alone_, which makes press_ok responsible for deleting
// it.
constexpr int margin = 12, icon_size = 32, button_w = 75, button_h = 23, widest_text = 420;

}  // namespace

dlg_message::dlg_message(host_window_handle owner, const std::string& text, const std::string& caption, int flags)
    : dlg_base(owner, 0, 10, 10, caption), text_(text), flags_(flags) {
  fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
  int tw = widest_text, th = 0;
  // fl_measure takes tw as the wrap width and hands back the width used. The clamp keeps it from 1
  // to 420, since 0 would turn wrapping off, and the second pass finds the height for that final
  // width.
  fl_measure(text.c_str(), tw, th, 0);
  tw = std::min(std::max(tw, 1), widest_text);
  th = 0;
  fl_measure(text.c_str(), tw, th, 0);
  const bool icon = (flags & (message_icon_error | message_icon_information)) != 0;
  const int text_x = margin + (icon ? icon_size + margin : 0);
  // With an icon and a text 100 wide, 56 + 100 + 12 = 168 is below the minimum of 24 + 75 + 80 =
  // 179, so the window is 179 wide.
  const int w = std::max(text_x + tw + margin, 2 * margin + button_w + 80);
  const int body = std::max(th, icon ? icon_size : 0);
  const int h = margin + body + margin + button_h + margin;
  hwnd->size(w, h);
  hwnd->begin();
  if (icon) {
    auto* mark = new Fl_Box(margin, margin, icon_size, icon_size, (flags & message_icon_error) ? "X" : "i");
    mark->box(FL_OVAL_BOX);
    mark->color((flags & message_icon_error) ? fl_rgb_color(220, 40, 40) : fl_rgb_color(40, 100, 220));
    mark->labelcolor(FL_WHITE);
    mark->labelfont(FL_HELVETICA_BOLD);
    mark->labelsize(18);
  }
  auto* body_text = new Fl_Box(text_x, margin, tw, body);
  body_text->copy_label(text.c_str());
  body_text->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
  auto* ok = new Fl_Button((w - button_w) / 2, h - margin - button_h, button_w, button_h);
  ok->copy_label(tr("确定").c_str());
  ok->callback(&dlg_message::on_ok, this);
  ok->shortcut(FL_Enter);
  hwnd->end();
}

void dlg_message::press_ok() {
  result = 1;
  // A modal box lives in message_box_modal's stack frame and must not be deleted here.
  if (!alone_) return;
  // Deleted outside the button's own callback.
  dlg_message* self = this;
  if (ui_thread* ui = ui_thread::get()) ui->post([self] { delete self; });
}

void dlg_message::on_ok(Fl_Widget*, void* self) { static_cast<dlg_message*>(self)->press_ok(); }

void dlg_message::show_alone(host_window_handle owner, const std::string& text, const std::string& caption,
                             int flags) {
  auto* box = new dlg_message(owner, text, caption, flags);
  box->alone_ = true;
  box->show();
}

void message_box_modal(dlg_base* owner, const std::string& text, const std::string& caption, int flags) {
  dlg_message box(owner ? owner->handle() : nullptr, text, caption, flags);
  box.run_modal(owner ? owner->handle() : nullptr);
}
