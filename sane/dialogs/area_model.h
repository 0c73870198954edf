// The arithmetic of the custom scan area: the paper and the area in
// millimetres, inches or pixels, the scaled drawing of both, typed values,
// dragged handles and their limits.
#pragma once

#include <string>

struct int_rect {
  int left, top, right, bottom;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

class area_model {
 public:
  enum : int { unit_mm = 0, unit_inch = 1, unit_px = 2 };
  // Least size of a typed width or height, and the room a typed left or top
  // keeps from the far edge, in millimetres (also used for inches) or pixels.
  static constexpr float least_size = 50.0f;
  // Least size of a dragged area, in drawing pixels.
  static constexpr int least_drag = 50;

  int unit = unit_mm;
  float dpi = 200;
  float paper_width_mm = 210, paper_height_mm = 297;
  float paper_width = 210, paper_height = 297;
  float area_left = 0, area_top = 0, area_width = 210, area_height = 297;
  int_rect paper_rect{0, 0, 0, 0}, area_rect{0, 0, 0, 0};
  float mm_per_pixel = 0;

  float convert(float value, int from, int to) const;
  // Fits the paper into the drawing frame; the area becomes the whole paper.
  void set_paper(const int_rect& frame, float width_mm, float height_mm, float resolution);
  // Millimetres, limited to the paper.
  void set_area(float left_mm, float top_mm, float width_mm, float height_mm);
  void set_unit(int new_unit);
  void restore();
  // A typed value of edit 0 left, 1 top, 2 width, 3 height, in the unit.
  void type_value(int which, float value);
  // The handle under a point: 1 to 8, 9 inside the area, 0 outside.
  int hit(int x, int y) const;
  // A drag of handle code to the pointer (x, y); grab_dx, grab_dy as at
  // button down.
  void drag(int code, int x, int y, int grab_dx, int grab_dy);
  // A number as the edits show it: "%d" rounded for pixels, else "%.2f".
  std::string format(float value) const;
  // The unit from a unit list item's text (its fixed suffix).
  static int unit_of_text(const std::string& text);

 private:
  float least() const { return unit == unit_px ? least_size : convert(least_size, unit_mm, unit); }
  int to_pixels(float value_in_unit) const;
  float from_pixels(int pixels) const;
  void place_area();
};
