// The custom scan area window.
#include "dlg_area.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Output.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstdlib>

#include "dialog_texts.h"

namespace {

// Shows an area_model in a window and feeds the user's input back to it. Widget callbacks arrive
// in on_widget and pointer events come through area_canvas; both change the model, after which
// update_texts writes the numbers to the fields and redraws the picture. The model holds the real
// values, and the field being typed in may differ from it until typing_done. The paper has to be
// set before the area, since setting it resets the area. The ids of the four edits run in
// sequence, because the code steps through them by adding 0 to 3.
enum {
  id_ok = 1,
  id_cancel = 2,
  id_paper = 1001,
  id_paper_label = 1003,
  id_unit = 1008,
  id_dpi = 1010,
  id_restore = 1011,
  id_left = 1012,
  id_top = 1013,
  id_width = 1014,
  id_height = 1015,
  id_frame = 1016,
  id_unit_label = 1021,
  id_dpi_label = 1022,
  id_group = 1023,
  id_left_label = 1024,
};

// Takes the codes of area_model::hit. Opposite handles share a cursor, as both resize along the
// same line.
Fl_Cursor cursor_of(int code) {
  switch (code) {
    case 1:
    case 8:
      return FL_CURSOR_NWSE;
    case 3:
    case 6:
      return FL_CURSOR_NESW;
    case 2:
    case 7:
      return FL_CURSOR_NS;
    case 4:
    case 5:
      return FL_CURSOR_WE;
    case 9:
      return FL_CURSOR_MOVE;
    default:
      return FL_CURSOR_DEFAULT;
  }
}

}  // namespace

// An edit of the area: the area follows each key, the edit's text is
// formatted again when the user leaves it or presses Return.
class area_edit : public Fl_Input {
 public:
  area_edit(int x, int y, int w, int h) : Fl_Input(x, y, w, h) {}

  int handle(int event) override {
    const bool enter =
        event == FL_KEYBOARD && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter);
    // The base class handles the event first, so the model has the latest text before typing_done
    // formats the fields again.
    const int used = Fl_Input::handle(event);
    // user_data is the dialog, set along with the callback; until then there is nobody to tell.
    if ((event == FL_UNFOCUS || enter) && user_data()) static_cast<dlg_area*>(user_data())->typing_done();
    return used;
  }
};

// The picture of the paper and the area.
class area_canvas : public Fl_Box {
 public:
  area_canvas(int x, int y, int w, int h) : Fl_Box(x, y, w, h) {}
  dlg_area* owner = nullptr;

  // Paints from back to front: paper, area, outline, ticks, then the handles on top. The model's
  // rectangles are already in window coordinates, which FLTK also uses for drawing here, so no
  // offset is added.
  void draw() override {
    const area_model& m = owner->model;
    fl_push_clip(x(), y(), w(), h());
    fl_color(FL_BACKGROUND_COLOR);
    fl_rectf(x(), y(), w(), h());
    const int_rect& p = m.paper_rect;
    const int_rect& a = m.area_rect;
    fl_color(fl_rgb_color(192, 192, 192));
    fl_rectf(p.left, p.top, p.width(), p.height());
    fl_color(FL_WHITE);
    fl_rectf(a.left, a.top, a.width(), a.height());
    fl_color(fl_rgb_color(0, 255, 0));
    fl_rect(a.left, a.top, a.width(), a.height());
    fl_color(FL_BLACK);
    // Ruler ticks along the paper's edges, inward, every 3 pixels.
    for (int n = 1, at = p.left + 3; at < p.right; ++n, at += 3) {
      // Ticks 4, 9, 14 and so on are long: the first long one is 12 pixels from the corner and the
      // next ones follow every 15.
      const int len = n >= 4 && (n - 4) % 5 == 0 ? 5 : 3;
      fl_line(at, p.top, at, p.top + len - 1);
      // The bottom and right of a rectangle lie one past its last pixel, so this tick starts at
      // bottom - 1 and ends at bottom - len, which makes len pixels.
      fl_line(at, p.bottom - 1, at, p.bottom - len);
    }
    for (int n = 1, at = p.top + 3; at < p.bottom; ++n, at += 3) {
      const int len = n >= 4 && (n - 4) % 5 == 0 ? 5 : 3;
      fl_line(p.left, at, p.left + len - 1, at);
      fl_line(p.right - 1, at, p.right - len, at);
    }
    fl_color(fl_rgb_color(255, 0, 0));
    const int w2 = a.width() / 2, h2 = a.height() / 2;
    // The same squares as in area_model::hit, in the order 1, 2, 3, 5, 8, 7, 6, 4. If the two
    // differ, the user grabs something other than what is drawn.
    const int hx[] = {a.left, a.left + w2 - 2, a.right - 5, a.right - 5, a.right - 5, a.right - 3 - w2, a.left, a.left};
    const int hy[] = {a.top, a.top, a.top, a.top + h2 - 2, a.bottom - 5, a.bottom - 5, a.bottom - 5, a.bottom - 3 - h2};
    for (int i = 0; i < 8; ++i) fl_rectf(hx[i], hy[i], 5, 5);
    fl_pop_clip();
  }

  // Returning 1 matters: FLTK sends later moves only to a widget that accepted the enter event,
  // and drags and the release only to one that accepted the push.
  int handle(int event) override {
    switch (event) {
      case FL_ENTER:
      case FL_MOVE:
        owner->hover(Fl::event_x(), Fl::event_y());
        return 1;
      case FL_PUSH:
        owner->press(Fl::event_x(), Fl::event_y());
        return 1;
      case FL_DRAG:
        owner->drag(Fl::event_x(), Fl::event_y());
        return 1;
      case FL_RELEASE:
        owner->release();
        return 1;
      case FL_LEAVE:
        // While the button is held a drag may still be running outside the picture, so its cursor
        // stays.
        if (!Fl::event_state(FL_BUTTON1)) window()->cursor(FL_CURSOR_DEFAULT);
        return 1;
      default:
        return Fl_Box::handle(event);
    }
  }
};

dlg_area::dlg_area(host_window_handle parent) : dlg_base(parent, 106, 229, 229, tr("自定义扫描区域")) {
  add<Fl_Box>(id_paper_label, 7, 7, 40, 8, "纸张尺寸：")->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  add<Fl_Output>(id_paper, 53, 5, 169, 12);
  add<Fl_Box>(id_unit_label, 7, 28, 25, 8, "单位：")->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  auto* unit = add<Fl_Choice>(id_unit, 37, 25, 69, 12);
  add<Fl_Box>(id_dpi_label, 116, 28, 70, 8, "DPI（像素/英寸）：")->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  add<Fl_Output>(id_dpi, 187, 26, 34, 12);
  auto* group = add<Fl_Box>(id_group, 7, 47, 215, 160, "区域设置");
  group->box(FL_ENGRAVED_FRAME);
  group->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
  canvas_ = add<area_canvas>(id_frame, 9, 60, 159, 144);
  canvas_->owner = this;
  // The order is that of type_value: left, top, width, height.
  const char* labels[] = {"左：", "上：", "宽：", "高："};
  for (int i = 0; i < 4; ++i) {
    add<Fl_Box>(id_left_label + i, 173, 66 + 21 * i, 17, 8, labels[i])->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    auto* edit = add<area_edit>(id_left + i, 191, 64 + 21 * i, 30, 12);
    // Calls back on every change, which lets the picture follow each key.
    edit->when(FL_WHEN_CHANGED);
    edit->callback(&dlg_area::on_widget, this);
  }
  add<Fl_Button>(id_restore, 172, 156, 50, 14, "恢复区域")->callback(&dlg_area::on_widget, this);
  add<Fl_Button>(id_ok, 189, 209, 33, 13, "确定")->callback(&dlg_area::on_widget, this);
  add<Fl_Button>(id_cancel, 134, 209, 33, 13, "取消")->callback(&dlg_area::on_widget, this);
  // The suffixes stay untranslated because unit_of_text recognises the unit by them. The order
  // gives the list the same indexes as the model's unit constants.
  const char* const units[][2] = {{"毫米", " (mm)"}, {"英寸", " (inch)"}, {"像素", " (px)"}};
  for (const auto& u : units) {
    // Added raw: a '/' in a translation must not open a submenu.
    const std::string text = tr(u[0]) + u[1];
    unit->replace(unit->add("-", 0, nullptr), text.c_str());
  }
  // Matches the model's starting unit, millimetres.
  unit->value(0);
  unit->callback(&dlg_area::on_widget, this);
  if (!default_language()) fit_texts();
}

namespace {
constexpr int choice_arrow_room = 24;  // pixels a drop-down list's arrow and margins take
}  // namespace

// Sets the translated texts first, measures how much room they lack, then spreads one common
// growth over the window. The steps in between are in pixels.
void dlg_area::fit_texts() {
  const struct {
    int id;
    const char* text;
  } labels[] = {{id_paper_label, "纸张尺寸"}, {id_unit_label, "单位"}, {id_group, "区域设置"},
                {id_left_label, "左"},        {id_left_label + 1, "上"}, {id_left_label + 2, "宽"},
                {id_left_label + 3, "高"}};
  for (const auto& l : labels) set_item_text(l.id, tr(l.text) + ":");
  set_item_text(id_dpi_label, "DPI (" + tr("像素") + "/" + tr("英寸") + "):");
  set_item_text(id_restore, tr("恢复区域"));
  set_item_text(id_cancel, tr("取消"));
  set_item_text(id_ok, tr("确定"));
  const int b = grown_width(id_paper_label), c = grown_width(id_unit_label), d = grown_width(id_dpi_label);
  int f = grown_width(id_restore);
  for (int i = 0; i < 4; ++i) f = std::max(f, grown_width(id_left_label + i));
  // The unit list wide enough for its longest unit beside the drop-down arrow.
  auto* unit = static_cast<Fl_Choice*>(item(id_unit));
  int widest = 0;
  // An FLTK menu's size counts the empty item that ends it, hence the - 1.
  for (int i = 0; i < unit->size() - 1; ++i)
    if (unit->text(i)) widest = std::max(widest, text_width(unit->text(i)));
  const int e = std::max(0, widest + choice_arrow_room - unit->w());
  // One growth must serve both the right-hand column (f) and the unit row (c + d + e). With f 30,
  // c 10, d 20 and e 5 the row decides, and the window grows by 35.
  const int growth = std::max(f, c + d + e);
  if (growth <= 0) return;
  const int restore_extra = grown_width(id_restore);
  widen_window(growth);
  widen_item(id_paper_label, b);
  offset_window(id_paper, b, 0);
  widen_item(id_paper, growth - b);
  widen_item(id_unit_label, c);
  offset_window(id_unit, c, 0);
  // The list takes what the two labels leave, at least e. Moved by c and widened by growth - c -
  // d, its right end shifts by growth - d, just as far as the DPI label moves next.
  widen_item(id_unit, growth - c - d);
  offset_window(id_dpi_label, growth - d, 0);
  widen_item(id_dpi_label, d);
  offset_window(id_dpi, growth, 0);
  widen_item(id_group, growth);
  for (int i = 0; i < 4; ++i) {
    // The labels keep their left end and take the whole growth, so the edits move with the
    // window's right side.
    widen_item(id_left_label + i, growth);
    offset_window(id_left + i, growth, 0);
  }
  widen_item(id_restore, restore_extra);
  // The growth the button does not use is split evenly on its two sides.
  offset_window(id_restore, (growth - restore_extra) / 2, 0);
  offset_window(id_ok, growth, 0);
  offset_window(id_cancel, growth, 0);
}

void dlg_area::set_paper(const std::string& name, float width_mm, float height_mm, float dpi) {
  paper_name = name;
  // The frame is in window coordinates, so the pointer positions FLTK reports can be compared with
  // the model's rectangles directly.
  const int_rect frame{canvas_->x(), canvas_->y(), canvas_->x() + canvas_->w(), canvas_->y() + canvas_->h()};
  model.set_paper(frame, width_mm, height_mm, dpi);
  update_texts();
}

void dlg_area::set_area(float left_mm, float top_mm, float width_mm, float height_mm) {
  model.set_area(left_mm, top_mm, width_mm, height_mm);
  update_texts();
}

void dlg_area::update_texts(int typing) {
  static_cast<Fl_Output*>(item(id_paper))
      ->value((paper_name + "（" + model.format(model.paper_width) + tr("×") + model.format(model.paper_height) + "）")
                  .c_str());
  static_cast<Fl_Output*>(item(id_dpi))->value(std::to_string(static_cast<unsigned>(model.dpi)).c_str());
  // While this is set, on_widget ignores changes in the edits and type_text returns at once, so
  // values written here are not read back as typing.
  updating_ = true;
  const float values[] = {model.area_left, model.area_top, model.area_width, model.area_height};
  for (int i = 0; i < 4; ++i)
    if (id_left + i != typing) static_cast<Fl_Input*>(item(id_left + i))->value(model.format(values[i]).c_str());
  updating_ = false;
  canvas_->redraw();
}

// An unknown id, or a widget that is no text field, gives an empty string.
std::string dlg_area::edit_text(int id) const {
  const auto* w = dynamic_cast<const Fl_Input_*>(item(id));
  return w ? w->value() : std::string();
}

void dlg_area::choose_unit(int index) {
  auto* unit = static_cast<Fl_Choice*>(item(id_unit));
  // Also sets the list itself, so a call from code leaves the window as a user's choice would.
  unit->value(index);
  const char* text = unit->text(index);
  const int chosen = area_model::unit_of_text(text ? std::string(text).substr(0, 78) : std::string());
  // Choosing the current unit again changes nothing, not even a half-typed text.
  if (chosen == model.unit) return;
  model.set_unit(chosen);
  update_texts();
}

// The model limits the value while the edit keeps its text. Typing 120 as the width on A4 in
// millimetres gives 50 after "1" and "12", then 120. Text that does not start with a number counts
// as 0.
void dlg_area::type_text(int id, const std::string& text) {
  if (updating_) return;
  // Reformatting the edit under the cursor would break the typing: "35"
  // would become "3.00" after its first key.
  if (edit_text(id) != text) static_cast<Fl_Input*>(item(id))->value(text.c_str());
  model.type_value(id - id_left, static_cast<float>(atof(text.substr(0, 78).c_str())));
  update_texts(id);
}

void dlg_area::typing_done() { update_texts(); }

void dlg_area::restore() {
  model.restore();
  update_texts();
}

// Remembers the code under the pointer, and press and drag work with that code instead of testing
// again. An area resized during a drag therefore cannot switch handles.
void dlg_area::hover(int x, int y) {
  drag_mode = model.hit(x, y);
  hwnd->cursor(cursor_of(drag_mode));
}

void dlg_area::press(int x, int y) {
  // The offset keeps the grabbed spot under the pointer during a move: with left 100 and a press
  // at 120 it is -20, so a drag to 150 puts left at 130.
  grab_dx = model.area_rect.left - x;
  grab_dy = model.area_rect.top - y;
  if (drag_mode) hwnd->cursor(cursor_of(drag_mode));
}

void dlg_area::drag(int x, int y) {
  if (!drag_mode) return;
  hwnd->cursor(cursor_of(drag_mode));
  model.drag(drag_mode, x, y, grab_dx, grab_dy);
  update_texts();
}

// Clearing the code makes further drags do nothing until hover finds a target again.
void dlg_area::release() {
  drag_mode = 0;
  hwnd->cursor(FL_CURSOR_DEFAULT);
}

// A result other than 0 ends the loop in run_modal, which returns it: 1 for OK, 2 for cancel.
void dlg_area::press_button(int id) {
  if (id == id_restore) restore();
  if (id == id_ok) result = 1;
  if (id == id_cancel) result = 2;
}

// One callback serves the list, the edits and the buttons, told apart by comparing the widget with
// the item of each id.
void dlg_area::on_widget(Fl_Widget* widget, void* self) {
  auto* dialog = static_cast<dlg_area*>(self);
  if (widget == dialog->item(id_unit)) return dialog->choose_unit(static_cast<Fl_Choice*>(widget)->value());
  for (int id = id_left; id <= id_height; ++id) {
    if (widget == dialog->item(id)) {
      if (dialog->updating_) return;
      const std::string text = static_cast<Fl_Input*>(widget)->value();
      return dialog->type_text(id, text);
    }
  }
  for (int id : {id_restore, id_ok, id_cancel})
    if (widget == dialog->item(id)) return dialog->press_button(id);
}
