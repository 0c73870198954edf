// The custom scan area window: the area typed in millimetres, inches or
// pixels, or dragged on a scaled picture of the paper.
#pragma once

#include <string>

#include "area_model.h"
#include "dlg_base.h"

class area_canvas;

class dlg_area : public dlg_base {
 public:
  explicit dlg_area(host_window_handle parent);

  area_model model;
  std::string paper_name = "A4";
  int drag_mode = 0;
  int grab_dx = 0, grab_dy = 0;

  void set_paper(const std::string& name, float width_mm, float height_mm, float dpi);
  void set_area(float left_mm, float top_mm, float width_mm, float height_mm);
  // Unit list index 0 mm, 1 inch, 2 px.
  void choose_unit(int index);
  // A typed text in edit 1012 (left) to 1015 (height): the area follows at
  // once, the edit keeps the text as typed.
  void type_text(int id, const std::string& text);
  // The user left an edit (Tab, Return, a click elsewhere): every edit shows
  // its value in the unit's format again.
  void typing_done();
  void restore();
  // Pointer events on the drawing, in window coordinates.
  void hover(int x, int y);
  void press(int x, int y);
  void drag(int x, int y);
  void release();
  void press_button(int id);
  std::string edit_text(int id) const;

 private:
  static void on_widget(Fl_Widget* widget, void* self);
  // Every text but the edit being typed in (0: every one).
  void update_texts(int typing = 0);
  void fit_texts();
  bool updating_ = false;
  area_canvas* canvas_ = nullptr;
  friend class area_canvas;
};
