// The scheme manager.
#include "dlg_cfg_mgr.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Multi_Browser.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>

#include <algorithm>

#include "dialog_texts.h"
#include "dlg_message.h"
#include "platform/ref_holder.h"
#include "lang.h"
#include "sane_config_schm.h"
#include "scanner_cfg.h"

namespace {

// Shows the store's named schemes as rows, formats the selected one's options as text, and renames
// or deletes schemes. FLTK callbacks arrive at the static on_click and on_list, which pass them to
// click and show_content; the list starts a rename and the label editor ends it. A row's text is
// also the key under which the store is asked for the scheme, so rows and store names have to
// change together. FLTK counts rows from 1, while this class's own indices count from 0.
constexpr int column_width = 270, header_height = 20;

}  // namespace

// The list: a double click or F2 on an item starts editing its label.
class dlg_cfg_mgr::scheme_list : public Fl_Multi_Browser {
 public:
  scheme_list(dlg_cfg_mgr& owner, int x, int y, int w, int h) : Fl_Multi_Browser(x, y, w, h), owner_(owner) {}
  // Where item line (from 1) is drawn.
  void line_box(int line, int& x, int& y, int& w, int& h) {
    bbox(x, y, w, h);
    for (int i = 1; i < line; ++i) y += item_height(find_line(i));
    y -= position();
    h = item_height(find_line(line));
  }

  int handle(int event) override {
    // The base class handles the click first, so that value() already names the clicked row when
    // the rename starts.
    if (event == FL_PUSH && Fl::event_clicks() && Fl::event_button() == FL_LEFT_MOUSE) {
      const int handled = Fl_Multi_Browser::handle(event);
      if (value() > 0) owner_.begin_rename(value() - 1);
      return handled;
    }
    if (event == FL_KEYBOARD && Fl::event_key() == FL_F + 2 && value() > 0) {
      owner_.begin_rename(value() - 1);
      return 1;
    }
    return Fl_Multi_Browser::handle(event);
  }

 private:
  dlg_cfg_mgr& owner_;
};

// The label editor: Enter or leaving it ends the edit with its text,
// Escape ends it without one.
class dlg_cfg_mgr::label_editor : public Fl_Input {
 public:
  label_editor(dlg_cfg_mgr& owner) : Fl_Input(0, 0, 10, 10), owner_(owner) {}
  int handle(int event) override {
    // Returning 1 uses the key up here; otherwise Escape would travel on and be taken as closing
    // the whole window.
    if (event == FL_KEYBOARD && Fl::event_key() == FL_Escape) {
      owner_.end_rename(nullptr);
      return 1;
    }
    if (event == FL_KEYBOARD && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
      const std::string text = value();
      owner_.end_rename(text.c_str());
      return 1;
    }
    // Hiding the editor and moving the focus in end_rename can bring this event too. The
    // renaming() test holds then, because end_rename clears the index first, so an edit ends once.
    if (event == FL_UNFOCUS && owner_.renaming()) {
      const std::string text = value();
      owner_.end_rename(text.c_str());
    }
    return Fl_Input::handle(event);
  }

 private:
  dlg_cfg_mgr& owner_;
};

// Builds the controls, fits them to the translated texts, then fills the list. A null store leaves
// the list empty.
dlg_cfg_mgr::dlg_cfg_mgr(gb::scanner_cfg* store, host_window_handle parent)
    : dlg_base(parent, 109, 229, 218, tr("配置管理")), store_(store) {
  auto* label = add<Fl_Box>(id_label, 7, 9, 40, 8, tr("配置方案"));
  label->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  add<Fl_Button>(id_delete, 115, 7, 50, 14, tr("删除选中项"))->callback(&dlg_cfg_mgr::on_click, this);
  add<Fl_Button>(id_delete_all, 172, 7, 50, 14, tr("全部删除"))->callback(&dlg_cfg_mgr::on_click, this);

  // A report list of one column: its header, then the names.
  const int lx = dlu_left(7), ly = dlu_top(22), lw = dlu_w(215), lh = dlu_h(62);
  // These widgets are made without add, so they need the window's begin and end to become its
  // children, and item() can't find them by an id.
  hwnd->begin();
  auto* header = new Fl_Box(lx, ly, std::min(column_width, lw), header_height);
  header->box(FL_THIN_UP_BOX);
  header->copy_label(tr("配置名称").c_str());
  header->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  header->labelsize(FL_NORMAL_SIZE);
  // The header's 20 pixels come off the list's height, so both together fill the rectangle worked
  // out above.
  list_ = new scheme_list(*this, lx, ly + header_height, lw, lh - header_height);
  list_->textsize(FL_NORMAL_SIZE);
  // Names are shown as they are, "@" included.
  list_->format_char(0);
  list_->callback(&dlg_cfg_mgr::on_list, this);
  list_->when(FL_WHEN_CHANGED);
  // Created after the list, the editor is a later child of the window and is therefore drawn over
  // the row it edits.
  editor_ = new label_editor(*this);
  editor_->textsize(FL_NORMAL_SIZE);
  editor_->hide();
  hwnd->end();

  auto* frame = add<Fl_Box>(id_frame, 7, 95, 215, 101, tr("配置内容"));
  frame->box(FL_ENGRAVED_FRAME);
  frame->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
  auto* content = add<Fl_Text_Display>(id_content, 14, 109, 204, 82);
  text_ = new Fl_Text_Buffer();
  content->buffer(text_);
  content->textsize(FL_NORMAL_SIZE);
  add<Fl_Return_Button>(id_ok, 189, 198, 33, 13, tr("确定"))->callback(&dlg_cfg_mgr::on_click, this);

  fit_item_width(id_label);
  fit_item_width(id_delete_all);
  const int change = fit_item_width(id_delete);
  // The button moves left by what its width changed, so a longer text takes room on the free side
  // and not from the delete-all button to its right.
  if (change) offset_window(id_delete, -change, 0);

  // The store's first name is the default scheme's, which is never listed.
  std::vector<std::string> all;
  if (store_) store_->get_all_schemes(all);
  for (size_t i = 1; i < all.size(); ++i) list_->add(all[i].c_str());
}

dlg_cfg_mgr::~dlg_cfg_mgr() {
  // The content field uses the buffer until it is gone.
  destroy();
  delete text_;
}

std::vector<std::string> dlg_cfg_mgr::names() const {
  std::vector<std::string> shown;
  for (int line = 1; line <= list_->size(); ++line) {
    shown.push_back(list_->text(line));
  }
  return shown;
}

// The indices have to be within the list, as they are not checked here. Each pass replaces the
// content, so {0, 2} ends with the third scheme shown; an empty vector only clears the selection.
void dlg_cfg_mgr::select(const std::vector<int>& indices) {
  list_->deselect();
  for (int index : indices) {
    list_->select(index + 1);
    list_->value(index + 1);
    show_content(names()[static_cast<size_t>(index)]);
  }
}

void dlg_cfg_mgr::show_content(const std::string& name) {
  content_.clear();
  // With no store, or no scheme for the name, the holder is empty, the loop is skipped and the
  // field ends up blank.
  const auto scheme = ref_holder<gb::sane_config_schm>::adopt(store_ ? store_->get_scheme(name.c_str()) : nullptr);
  if (scheme) {
    std::string option, bytes;
    int n = 1;
    for (bool more = scheme->first_config(option, bytes); more; more = scheme->next_config(option, bytes), ++n) {
      // The type decides how the bytes are read: 0 as yes or no, 1 and 2 as text made by the
      // scheme class, 3 as a string. Another type leaves the value empty, but its title is still
      // listed.
      const int type = store_->option_type(option.c_str());
      std::string value;
      if (type == 0) {
        // A word of the window's language, not the stored "true".
        value = tr(gb::sane_config_schm::value_as_text(type, bytes) == "true" ? "是" : "否");
      } else if (type >= 1 && type <= 2) {
        value = gb::sane_config_schm::value_as_text(type, bytes);
      } else if (type == 3) {
        // Going through c_str() cuts the bytes at the first zero, so padding after the string is
        // not shown.
        const std::string stored(bytes.c_str());
        // A string without a translation comes back null and is shown as stored.
        const char* shown = from_default_language(stored.c_str(), nullptr);
        value = shown ? shown : stored;
      }
      content_ += std::to_string(n) + " - " + store_->option_title(option.c_str()) + "\r\n    " + value + "\r\n\r\n";
    }
  }
  // FLTK ends lines with "\n" alone.
  std::string shown;
  for (char c : content_)
    if (c != '\r') shown += c;
  text_->text(shown.c_str());
}

void dlg_cfg_mgr::begin_rename(int index) {
  if (index < 0 || index >= list_->size()) return;
  rename_index_ = index;
  old_name = names()[static_cast<size_t>(index)];
  int x, y, w, h;
  static_cast<scheme_list*>(list_)->line_box(index + 1, x, y, w, h);
  // Two pixels more above and below the row leave room for the editor's frame.
  editor_->resize(x, y - 2, w, h + 4);
  editor_->value(old_name.c_str());
  editor_->show();
  editor_->take_focus();
  // Cursor at the end and mark at 0 select the whole name, so typing replaces it.
  editor_->position(static_cast<int>(editor_->size()), 0);
}

// Ends the edit, showing the new name at once and putting the old one back if it is refused. A
// null or unchanged text stops before the store is touched.
void dlg_cfg_mgr::end_rename(const char* text) {
  if (rename_index_ < 0) return;
  const int line = rename_index_ + 1;
  // Has to come before hide() and take_focus(): the editor's unfocus event would otherwise enter
  // this method again.
  rename_index_ = -1;
  editor_->hide();
  list_->take_focus();
  if (!text || old_name == text) return;
  const std::string name = text;
  list_->text(line, name.c_str());
  std::vector<std::string> all;
  store_->get_all_schemes(all);
  // Refused when the old name no longer has a scheme, or when the new one is the default scheme's,
  // which stands first in the store but not in the list. The loop below compares the other names.
  bool refused = !ref_holder<gb::sane_config_schm>::adopt(store_->get_scheme(old_name.c_str())) ||
                 (!all.empty() && all[0] == name);
  for (size_t i = 1; i < all.size() && !refused; ++i) refused = all[i] == name;
  // The store also refuses an empty name and its own key "global".
  if (refused || !store_->rename_scheme(old_name.c_str(), name.c_str())) {
    message_box_modal(this, name + " " + tr("已经存在"), tr("请重新输入"), message_icon_information);
    list_->text(line, old_name.c_str());
  }
  list_->redraw();
}

void dlg_cfg_mgr::click(int id) {
  switch (id) {
    case id_ok:
      result = 1;
      return;
    case id_delete: {
      std::vector<int> lines;
      for (int line = 1; line <= list_->size(); ++line)
        if (list_->selected(line)) lines.push_back(line);
      // Goes from the bottom up because removing a row renumbers those below it: with rows 2 and 4
      // selected, removing 4 first leaves 2 in its place. A row goes only if the store removed its
      // scheme.
      for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const std::string name = names()[static_cast<size_t>(*it - 1)];
        if (store_->remove_scheme(name.c_str())) list_->remove(*it);
      }
      return;
    }
    case id_delete_all:
      store_->remove_all_schemes();
      list_->clear();
      content_.clear();
      text_->text("");
      return;
    default:
      return;
  }
}

void dlg_cfg_mgr::on_click(Fl_Widget* widget, void* self) {
  auto* dialog = static_cast<dlg_cfg_mgr*>(self);
  for (int id : {id_ok, id_delete, id_delete_all})
    if (dialog->item(id) == widget) return dialog->click(id);
}

void dlg_cfg_mgr::on_list(Fl_Widget*, void* self) {
  auto* dialog = static_cast<dlg_cfg_mgr*>(self);
  const int line = dialog->list_->value();
  // A click can also deselect a row in a multi browser while value() still names it; the content
  // then stays as it was.
  if (line > 0 && dialog->list_->selected(line)) dialog->show_content(dialog->names()[static_cast<size_t>(line - 1)]);
}
