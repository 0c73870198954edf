// The custom tone curve window: a composite curve and one per colour, each
// through up to six points, with presets, a reset and the output level of a
// typed input level. It starts from the device's tone record and writes the
// curves the user changed back into it.
#pragma once

#include <cstdint>

#include "dlg_base.h"
#include "tone_curve.h"

class gamma_canvas;

class dlg_gamma : public dlg_base {
 public:
  explicit dlg_gamma(host_window_handle parent);

  bool show_channels = false;
  tone_curve rgb_curve, red_curve, green_curve, blue_curve;
  tone_curve* current_curve = &rgb_curve;

  // The curves stored in a tone record (curves without points stay fresh).
  void load_record(const uint8_t* record);
  // The curves the user changed, into the record; the gray table and the
  // other curves stay as they are.
  void store_record(uint8_t* record) const;

  void choose_preset(int index);
  void choose_channel(int index);
  void reset_current();
  // Pointer events in curve levels (x input, y output).
  void press(int x, int y);
  void drag(int x, int y);
  void release();
  // A typed input level; answers the text the input edit shows afterwards.
  void type_input(const std::string& text);
  std::string input_text() const;
  std::string output_text() const;
  void press_button(int id);

 private:
  static void on_widget(Fl_Widget* widget, void* self);
  void fit_texts();
  void show_levels(int x, int y);
  gamma_canvas* canvas_ = nullptr;
  friend class gamma_canvas;
};
