// The custom tone curve window.
#include "dlg_gamma.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Int_Input.H>
#include <FL/Fl_Output.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "dialog_texts.h"

namespace {

// Edits a composite and three colour curves that map input levels 0 to 255 to output levels. The
// canvas turns pointer positions into levels and hands them to press, drag and release, which work
// on current_curve and redraw; its draw reads the same curves back. Presets and the channel list
// change which curve is current and whether the three colours are drawn together. The edited flag
// of a curve collects what happened to it, and store_record writes just the flagged ones. Control
// callbacks all enter through on_widget.
enum {
  id_ok = 1,
  id_cancel = 2,
  id_preset = 1009,
  id_reset = 1011,
  id_frame = 1016,
  id_channel = 1017,
  id_input = 1018,
  id_output = 1019,
  id_preset_label = 1028,
  id_channel_label = 1029,
  id_input_label = 1030,
  id_output_label = 1031,
};

constexpr unsigned white = 0xFFFFFF, red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF;

// Takes 0xRRGGBB apart; the shifts bind tighter than the masks, so 0x00FF00 gives 0, 255, 0.
Fl_Color colour_of(unsigned rgb) { return fl_rgb_color(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF); }

// Fl_Choice::add reads characters such as "/" as submenu marks, while replace takes the text as it
// is. The placeholder is renamed at once, so the next add finds no "-" entry to overwrite.
void add_raw(Fl_Choice* list, const std::string& text) { list->replace(list->add("-", 0, nullptr), text.c_str()); }

}  // namespace

// The curve area: its background, the curves and the current curve's points.
class gamma_canvas : public Fl_Box {
 public:
  gamma_canvas(int x, int y, int w, int h) : Fl_Box(x, y, w, h) {}
  dlg_gamma* owner = nullptr;
  int left() const { return x(); }
  // Screen y grows downwards and output levels upwards, so level 0 lies on the bottom row and 255
  // on the row at y().
  int bottom() const { return y() + 255; }

  void draw() override {
    fl_push_clip(x() - 1, y() - 1, 258, 258);
    fl_color(fl_rgb_color(128, 128, 128));
    fl_rectf(x() - 1, y() - 1, 257, 257);
    fl_color(FL_BLACK);
    fl_rect(x() - 1, y() - 1, 257, 257);
    fl_line_style(FL_DASH, 1);
    for (int level = 50; level <= 250; level += 50) {
      fl_line(left() + level, y(), left() + level, bottom());
      fl_line(left(), bottom() - level, left() + 255, bottom() - level);
    }
    fl_line(left(), bottom(), left() + 255, y());
    // The line style is shared drawing state; without this the curves would come out dashed like
    // the grid.
    fl_line_style(FL_SOLID, 1);
    // The three colours are drawn without the composite curve. The point marks below still belong
    // to the current curve alone.
    if (owner->show_channels) {
      for (const tone_curve* c : {&owner->red_curve, &owner->green_curve, &owner->blue_curve}) draw_curve(*c);
    } else {
      draw_curve(*owner->current_curve);
    }
    fl_color(fl_rgb_color(255, 0, 255));
    // A 7 pixel disc moved by 3 is centred on its point: level 100 covers columns 97 to 103.
    for (const auto& p : owner->current_curve->points) fl_pie(left() + p.first - 3, bottom() - p.second - 3, 7, 7, 0, 360);
    fl_pop_clip();
  }

  void draw_curve(const tone_curve& c) {
    fl_color(colour_of(c.colour));
    fl_begin_line();
    for (int level = 0; level < 256; ++level) fl_vertex(left() + level, bottom() - c.value(level));
    fl_end_line();
  }

  int handle(int event) override {
    const int lx = Fl::event_x() - left(), ly = bottom() - Fl::event_y();
    // Positions outside are ignored, not clamped, so a dragged point stays where it was until the
    // pointer is back inside.
    const bool inside = lx >= 0 && lx <= 255 && ly >= 0 && ly <= 255;
    switch (event) {
      case FL_PUSH:
        if (inside) owner->press(lx, ly);
        // Accepting the push even outside the curve area is what makes FLTK send the drag and
        // release events here.
        return 1;
      case FL_DRAG:
        if (inside) owner->drag(lx, ly);
        return 1;
      case FL_RELEASE:
        owner->release();
        return 1;
      case FL_ENTER:
        // FLTK sends FL_MOVE to a widget that has accepted FL_ENTER.
        return 1;
      case FL_MOVE:
        if (inside) {
          // With Ctrl the pointer follows the curve.
          owner->show_levels(lx, Fl::event_state(FL_CTRL) ? owner->current_curve->value(lx) : ly);
        }
        return 1;
      default:
        return Fl_Box::handle(event);
    }
  }
};

dlg_gamma::dlg_gamma(host_window_handle parent) : dlg_base(parent, 107, 185, 224, tr("自定义色调曲线")) {
  add<Fl_Box>(id_preset_label, 7, 7, 41, 8, "色调方案：")->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  auto* presets = add<Fl_Choice>(id_preset, 49, 5, 129, 12);
  add<Fl_Box>(id_channel_label, 7, 26, 41, 8, "颜色通道：")->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  auto* channels = add<Fl_Choice>(id_channel, 49, 23, 53, 12);
  add<Fl_Button>(id_reset, 128, 23, 50, 14, "初始化")->callback(&dlg_gamma::on_widget, this);
  Fl_Widget* frame = add<Fl_Box>(id_frame, 7, 41, 171, 158);
  hwnd->begin();
  // Sized in pixels, not dialog units: the canvas needs one pixel per level whatever the font's
  // size.
  canvas_ = new gamma_canvas(frame->x() + 1, frame->y() + 1, 256, 256);
  hwnd->end();
  // draw and handle use the owner unchecked, so it is set before the window can be shown.
  canvas_->owner = this;
  add<Fl_Box>(id_input_label, 7, 207, 25, 8, "输入：")->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  auto* input = add<Fl_Int_Input>(id_input, 33, 205, 18, 12);
  input->when(FL_WHEN_CHANGED);
  input->callback(&dlg_gamma::on_widget, this);
  add<Fl_Box>(id_output_label, 56, 207, 24, 8, "输出：")->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  add<Fl_Output>(id_output, 80, 205, 18, 12);
  add<Fl_Button>(id_cancel, 108, 204, 33, 13, "取消")->callback(&dlg_gamma::on_widget, this);
  add<Fl_Button>(id_ok, 145, 204, 33, 13, "确定")->callback(&dlg_gamma::on_widget, this);

  rgb_curve.reset(white);
  red_curve.reset(red);
  green_curve.reset(green);
  blue_curve.reset(blue);
  add_raw(presets, tr("自定义"));
  // The order has to match the cases of choose_preset: entry 0 is the custom one, these are 1 to
  // 4.
  for (const char* p : {"负片", "彩色负片", "较暗", "较亮"}) add_raw(presets, tr(p) + " (RGB)");
  add_raw(channels, "RGB");
  // The order after "RGB" has to match the array in choose_channel.
  for (const char* c : {"红", "绿", "蓝"}) add_raw(channels, tr(c));
  presets->value(0);
  channels->value(0);
  presets->callback(&dlg_gamma::on_widget, this);
  channels->callback(&dlg_gamma::on_widget, this);
  show_levels(0, 0);
  if (!default_language()) fit_texts();
}

void dlg_gamma::fit_texts() {
  const struct {
    int id;
    const char* text;
  } texts[] = {{id_preset_label, "色调方案"}, {id_channel_label, "颜色通道"}, {id_input_label, "输入"},
               {id_output_label, "输出"},     {id_reset, "初始化"},         {id_cancel, "取消"},
               {id_ok, "确定"}};
  // All texts are set first, since grown_width measures the label a control has at that moment.
  for (const auto& t : texts) set_item_text(t.id, tr(t.text));
  const int a = grown_width(id_preset_label), b = grown_width(id_channel_label), c = grown_width(id_reset),
            d = grown_width(id_input_label), e = grown_width(id_output_label), f = grown_width(id_cancel),
            g = grown_width(id_ok);
  // Each row adds up what its controls need, and the window grows by the neediest row. With a =
  // 10, b = 5, c = 12 and a last row needing 10, that is max(10, 17, 10) = 17.
  const int growth = std::max({0, a, b + c, d + e + f + g});
  if (growth <= 0) return;
  widen_window(growth);
  widen_item(id_preset_label, a);
  offset_window(id_preset, a, 0);
  // The preset list takes what its label left over, so its right edge also moves by growth:
  // shifted 10 and widened 7 in the example.
  widen_item(id_preset, growth - a);
  widen_item(id_channel_label, b);
  offset_window(id_channel, b, 0);
  widen_item(id_reset, c);
  // Shifted by 17 - 12 = 5 and widened by 12, the reset button stays in line with the right side.
  offset_window(id_reset, growth - c, 0);
  widen_item(id_input_label, d);
  offset_window(id_input, d, 0);
  offset_window(id_output_label, d, 0);
  widen_item(id_output_label, e);
  offset_window(id_output, d + e, 0);
  offset_window(id_cancel, growth - f, 0);
  widen_item(id_cancel, f);
  offset_window(id_ok, growth - g, 0);
  widen_item(id_ok, g);
  widen_item(id_frame, growth);
}

// Fills the curves in place, so current_curve keeps pointing at a valid one and the chosen channel
// stays.
void dlg_gamma::load_record(const uint8_t* record) {
  tone_record::load(record, tone_record::rgb, rgb_curve);
  tone_record::load(record, tone_record::red, red_curve);
  tone_record::load(record, tone_record::green, green_curve);
  tone_record::load(record, tone_record::blue, blue_curve);
  canvas_->redraw();
}

void dlg_gamma::store_record(uint8_t* record) const {
  // The first byte is cleared even when no curve was edited.
  record[0] = 0;
  const std::pair<int, const tone_curve*> curves[] = {
      {tone_record::rgb, &rgb_curve}, {tone_record::red, &red_curve}, {tone_record::green, &green_curve},
      {tone_record::blue, &blue_curve}};
  for (const auto& c : curves)
    if (c.second->edited) tone_record::store(record, c.first, *c.second);
}

void dlg_gamma::choose_preset(int index) {
  static_cast<Fl_Choice*>(item(id_preset))->value(index);
  show_channels = false;
  // Starts a curve afresh in its own colour and then places the preset's points. points[0] and
  // points[1] are the low and high ends and inner points follow from index 2, so the vector is not
  // sorted by input. With replace_ends, the first two pairs in extra become the ends.
  auto set = [](tone_curve& c, std::initializer_list<std::pair<int, int>> extra, bool replace_ends) {
    c.reset(c.colour);
    if (replace_ends) {
      auto p = extra.begin();
      c.points[0] = *p++;
      c.points[1] = *p++;
      for (; p != extra.end(); ++p) c.points.push_back(*p);
    } else {
      for (const auto& p : extra) c.points.push_back(p);
    }
    c.fit();
    // Without the flag, store_record would leave the preset out of the record.
    c.edited = true;
  };
  switch (index) {
    case 1:
      current_curve = &rgb_curve;
      set(rgb_curve, {{0, 255}, {255, 0}}, true);
      break;
    // Each colour has its own falling curve; red goes from 255 at input 33 through 127 at 119 to 0
    // at 185. The composite curve is not touched.
    case 2:
      show_channels = true;
      set(red_curve, {{33, 255}, {185, 0}, {119, 127}}, true);
      set(green_curve, {{28, 255}, {132, 0}, {77, 127}}, true);
      set(blue_curve, {{25, 255}, {108, 0}, {60, 127}}, true);
      current_curve = &red_curve;
      break;
    case 3:
      current_curve = &rgb_curve;
      set(rgb_curve, {{130, 101}}, false);
      break;
    case 4:
      current_curve = &rgb_curve;
      set(rgb_curve, {{103, 125}}, false);
      break;
    default:
      break;
  }
  canvas_->redraw();
}

void dlg_gamma::choose_channel(int index) {
  static_cast<Fl_Choice*>(item(id_channel))->value(index);
  show_channels = false;
  tone_curve* const all[] = {&rgb_curve, &red_curve, &green_curve, &blue_curve};
  tone_curve* chosen = all[std::min(std::max(index, 0), 3)];
  if (chosen == current_curve) return;
  // A curve with just its two ends takes the shape of the one being left, so work carries over to
  // the next channel. One with inner points keeps its own.
  if (chosen->points.size() == 2) {
    const auto own = chosen->points;
    chosen->take_shape(*current_curve);
    // Taking over an identical shape is no change, so merely looking through untouched channels
    // does not mark them for storing.
    chosen->edited = chosen->edited || own != chosen->points;
  }
  current_curve = chosen;
  canvas_->redraw();
}

void dlg_gamma::reset_current() {
  current_curve->reset(current_curve->colour);
  // A reset counts as an edit, so that storing replaces the curve in the record with the fresh
  // one.
  current_curve->edited = true;
  canvas_->redraw();
}

void dlg_gamma::press(int x, int y) {
  const int level = current_curve->level_near(x, y);
  // Negative means the press was not close enough to the curve, and no point is picked.
  if (level < 0) return;
  current_curve->pick_point(level);
  canvas_->redraw();
}

void dlg_gamma::drag(int x, int y) {
  // Without a picked point the drag only updates the two level fields.
  if (current_curve->selected >= 0) {
    current_curve->drag_to(x, y);
    canvas_->redraw();
  }
  show_levels(x, y);
}

void dlg_gamma::release() { current_curve->release(); }

void dlg_gamma::show_levels(int x, int y) {
  static_cast<Fl_Int_Input*>(item(id_input))->value(std::to_string(x).c_str());
  static_cast<Fl_Output*>(item(id_output))->value(std::to_string(y).c_str());
}

// Keeps the typed level between the curve's two ends and shows its output. Text without a number
// counts as 0, so with a low end of 0 an emptied field stays empty and shows the output for 0.
void dlg_gamma::type_input(const std::string& text) {
  const int level = atoi(text.substr(0, 38).c_str());
  const int low = current_curve->points[0].first, high = current_curve->points[1].first;
  auto* input = static_cast<Fl_Int_Input*>(item(id_input));
  if (level < low || level > high) {
    input->value(std::to_string(level < low ? low : high).c_str());
    // Runs once more with the end just written, which is in range. On the red curve of the colour
    // negative preset, typing 200 shows 185 and typing 20 shows 33.
    return type_input(input->value());
  }
  input->value(text.c_str());
  static_cast<Fl_Output*>(item(id_output))->value(std::to_string(current_curve->value(level)).c_str());
}

std::string dlg_gamma::input_text() const { return static_cast<Fl_Int_Input*>(item(id_input))->value(); }
std::string dlg_gamma::output_text() const { return static_cast<Fl_Output*>(item(id_output))->value(); }

void dlg_gamma::press_button(int id) {
  if (id == id_reset) return reset_current();
  // The ids 1 and 2 serve directly as the OK and Cancel results, and a non-zero result ends the
  // modal loop.
  if (id == id_ok || id == id_cancel) result = id;
}

void dlg_gamma::on_widget(Fl_Widget* widget, void* self) {
  auto* dialog = static_cast<dlg_gamma*>(self);
  if (widget == dialog->item(id_preset)) return dialog->choose_preset(static_cast<Fl_Choice*>(widget)->value());
  if (widget == dialog->item(id_channel)) return dialog->choose_channel(static_cast<Fl_Choice*>(widget)->value());
  if (widget == dialog->item(id_input)) return dialog->type_input(static_cast<Fl_Int_Input*>(widget)->value());
  for (int id : {id_reset, id_ok, id_cancel})
    if (widget == dialog->item(id)) return dialog->press_button(id);
}
