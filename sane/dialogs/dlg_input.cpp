// The input dialog.
#include "dlg_input.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Return_Button.H>

#include "dialog_texts.h"
#include "dlg_message.h"

// Checks a typed text before it leaves the dialog: on_click turns the clicked widget into its id,
// and click sets value and a result of 1 only when the text passes both tests. A refused text
// brings a message box and then the focus back to the field, with result left as it was.
dlg_input::dlg_input(host_window_handle parent, const std::string& initial)
    : dlg_base(parent, 110, 193, 41, tr("请输入新值")), value(initial) {
  auto* field = add<Fl_Input>(id_value, 7, 7, 179, 12);
  field->value(initial.c_str());
  add<Fl_Return_Button>(id_ok, 144, 22, 42, 12, tr("确定"))->callback(&dlg_input::on_click, this);
  add<Fl_Button>(id_cancel, 7, 22, 42, 12, tr("取消"))->callback(&dlg_input::on_click, this);
  focus_value();
}

std::string dlg_input::typed() const { return static_cast<Fl_Input*>(item(id_value))->value(); }

void dlg_input::type(const std::string& text) { static_cast<Fl_Input*>(item(id_value))->value(text.c_str()); }

void dlg_input::focus_value() {
  auto* field = static_cast<Fl_Input*>(item(id_value));
  // The cursor goes to the end and the mark to 0, so the whole text is selected and the next key
  // typed replaces it.
  field->position(static_cast<int>(field->size()), 0);
  field->take_focus();
}

void dlg_input::click(int id) {
  if (id == id_cancel) {
    result = 2;
    return;
  }
  if (id != id_ok) return;
  const std::string text = typed();
  if (text.empty()) {
    message_box_modal(this, tr("请重新输入"), tr("没有输入内容"), message_icon_error);
    focus_value();
    return;
  }
  // The match is exact, so "Scan" passes while "scan" is taken.
  for (const std::string& taken : taken_names) {
    if (taken == text) {
      message_box_modal(this, text + " " + tr("已经存在"), tr("请重新输入"), message_icon_information);
      focus_value();
      return;
    }
  }
  value = text;
  result = 1;
}

void dlg_input::on_click(Fl_Widget* widget, void* self) {
  auto* dialog = static_cast<dlg_input*>(self);
  for (int id : {id_ok, id_cancel})
    if (dialog->item(id) == widget) return dialog->click(id);
}
