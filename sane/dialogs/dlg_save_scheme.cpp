// The save prompt.
#include "dlg_save_scheme.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Round_Button.H>

#include "dialog_texts.h"
#include "dlg_message.h"
#include "window_log.h"

namespace {

enum { id_ok = 1, id_discard = 1035, id_overwrite = 1036, id_new = 1037, id_name = 1038 };

// The cast is unchecked, so id must be one of the three radio ids that the constructor creates.
Fl_Round_Button* radio(dlg_base& d, int id) { return static_cast<Fl_Round_Button*>(d.item(id)); }

}  // namespace

dlg_save_scheme::dlg_save_scheme(host_window_handle owner)
    : dlg_base(owner, 111, 193, 75, tr("当前配置已经更改，请选择保存方式")) {
  const struct {
    int id, y, w;
    const char* text;
  } radios[] = {{id_discard, 7, 104, "不保存，仅用于该次扫描"}, {id_overwrite, 22, 64, "覆盖现有方案"},
                {id_new, 37, 64, "保存为新方案"}};
  // These texts only give the radios a first label. Each one is set again below through tr() and
  // its width fitted, because a translation can be longer or shorter than the template width.
  for (const auto& r : radios) {
    Fl_Round_Button* b = add<Fl_Round_Button>(r.id, 7, r.y, r.w, 10, r.text);
    b->type(FL_RADIO_BUTTON);
    b->callback(&dlg_save_scheme::on_click, this);
  }
  Fl_Input* name = add<Fl_Input>(id_name, 71, 36, 115, 12);
  name->deactivate();
  Fl_Button* ok = add<Fl_Button>(id_ok, 79, 56, 42, 12, tr("确定"));
  ok->callback(&dlg_save_scheme::on_click, this);

  set_item_text(id_discard, tr("不保存，仅用于该次扫描或放弃更改"));
  fit_item_width(id_discard);
  set_item_text(id_overwrite, tr("覆盖现有方案"));
  fit_item_width(id_overwrite);
  set_item_text(id_new, tr("保存为新方案"));
  // d is how much the last radio's label changed in width. The name field beside it moves by d and
  // gives up the same width, so its right edge stays put. With a field 200 wide and d = 30, it
  // moves 30 and shrinks to 170. With d = 120, half the width or more, it keeps its 200 and
  // grow_to_fit makes room in the window instead.
  const int d = fit_item_width(id_new);
  offset_window(id_name, d, 0);
  if (d < name->w() / 2) widen_item(id_name, -d);
  grow_to_fit(name->x() + name->w() + 10);
  // The longer first text must show too.
  grow_to_fit(item(id_discard)->x() + item(id_discard)->w() + 10);
  radio(*this, id_discard)->setonly();
}

// Only ever enlarges the window, so it can be called once per widget and the widest one wins. OK
// moves by half the growth to stay centred: a window 300 wide asked for 341 grows by 41 and OK
// moves 20.
void dlg_save_scheme::grow_to_fit(int right_edge) {
  if (hwnd->w() >= right_edge) return;
  const int growth = right_edge - hwnd->w();
  widen_window(growth);
  offset_window(id_ok, growth / 2, 0);
}

// Preselects the first allowed choice in the order discard, overwrite, new, and enables just the
// radios whose bit is set. For example allowed = 6 selects overwrite and leaves new enabled, while
// allowed = 4 selects new and opens the name field at once. With no bit set, choice keeps its
// earlier value.
void dlg_save_scheme::set_info(const std::string& name, const std::vector<std::string>& taken, int allowed,
                               const char* suggested) {
  scheme_name = name;
  scheme_names = taken;
  static_cast<Fl_Input*>(item(id_name))->value(suggested ? suggested : name.c_str());
  // The label now contains the scheme's name, so its width is known only here and the window may
  // have to grow again.
  set_item_text(id_overwrite, tr("覆盖现有方案") + " - '" + name + "'");
  fit_item_width(id_overwrite);
  Fl_Widget* overwrite = item(id_overwrite);
  grow_to_fit(overwrite->x() + overwrite->w() + 10);

  bool taken_choice = false;
  if (allowed & allow_discard) {
    choice = choice_discard;
    radio(*this, id_discard)->activate();
    radio(*this, id_discard)->setonly();
    taken_choice = true;
  } else {
    radio(*this, id_discard)->deactivate();
  }
  if ((allowed & allow_overwrite) && !taken_choice) {
    choice = choice_overwrite;
    radio(*this, id_overwrite)->setonly();
    taken_choice = true;
  }
  // Enabling is tested apart from selecting: overwrite must be clickable even when discard has
  // already been preselected.
  if (allowed & allow_overwrite) {
    radio(*this, id_overwrite)->activate();
  } else {
    radio(*this, id_overwrite)->deactivate();
  }
  if ((allowed & allow_new) && !taken_choice) {
    choice = choice_new;
    radio(*this, id_new)->setonly();
    item(id_name)->activate();
  }
  if (allowed & allow_new) {
    radio(*this, id_new)->activate();
  } else {
    radio(*this, id_new)->deactivate();
  }
}

void dlg_save_scheme::focus_name() {
  auto* name = static_cast<Fl_Input*>(item(id_name));
  name->activate();
  // Cursor at the end and mark at 0 select the whole text, so typing replaces the suggested name.
  // The field is activated first because an inactive widget does not accept the focus.
  name->position(static_cast<int>(name->size()), 0);
  name->take_focus();
}

void dlg_save_scheme::click(int id) {
  // Each click closes the name field first; only the new-scheme radio and a rejected name open it
  // again, through focus_name.
  item(id_name)->deactivate();
  switch (id) {
    case id_discard:
      choice = choice_discard;
      radio(*this, id)->setonly();
      break;
    case id_overwrite:
      choice = choice_overwrite;
      radio(*this, id)->setonly();
      break;
    case id_new:
      choice = choice_new;
      radio(*this, id)->setonly();
      focus_name();
      break;
    case id_ok: {
      // Both checks return before result is set, so a rejected name leaves the prompt unanswered
      // and scheme_name unchanged. The comparison is exact: with "Gray" taken, "gray" is accepted.
      if (choice == choice_new) {
        const std::string typed = static_cast<Fl_Input*>(item(id_name))->value();
        if (typed.empty()) {
          message_box_modal(this, tr("请输入新配置方案名称。"), tr("错误"), message_icon_error);
          focus_name();
          return;
        }
        for (const std::string& taken : scheme_names) {
          if (taken == typed) {
            message_box_modal(this, tr("“") + typed + tr("”") + tr("已经存在，请重新输入。"), tr("错误"),
                              message_icon_error);
            focus_name();
            return;
          }
        }
        scheme_name = typed;
      }
      const std::string line = (choice == choice_discard ? "Discard changes on scheme '" : "Save changes to scheme '") +
                               scheme_name + "'.\r\n";
      window_log(line.c_str());
      // Set for discard as well, so callers must read choice to learn what was decided.
      result = 1;
      break;
    }
    default:
      break;
  }
}

void dlg_save_scheme::on_click(Fl_Widget* widget, void* self) {
  auto* dialog = static_cast<dlg_save_scheme*>(self);
  // FLTK hands over only the widget, so its id is found by comparing pointers with the dialog's
  // items.
  for (int id : {id_ok, id_discard, id_overwrite, id_new})
    if (dialog->item(id) == widget) return dialog->click(id);
}
