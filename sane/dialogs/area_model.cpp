// Custom scan area arithmetic.
#include "area_model.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Keeps one scan area in two forms: numbers in the current unit and a rectangle in drawing pixels.
// set_paper comes first, because it sets the scale, the resolution and the paper's rectangle that
// the other methods measure against. Set and typed values go from numbers to the rectangle, while
// drags change the rectangle and work the numbers out from it. Conversions between different units
// pass through millimetres, and pixels with no positive dpi count as 0, which avoids a division by
// zero.
float area_model::convert(float value, int from, int to) const {
  if (from == to) return value;
  float mm = value;
  if (from == unit_inch) mm = value * 25.4f;
  if (from == unit_px) mm = dpi > 0 ? value / dpi * 25.4f : 0;
  if (to == unit_inch) return mm / 25.4f;
  if (to == unit_px) return mm / 25.4f * dpi;
  return mm;
}

// A zero paper size leaves no scale: everything sits at the paper's corner.
int area_model::to_pixels(float value_in_unit) const {
  if (mm_per_pixel <= 0) return 0;
  // The cast drops the fraction: at 1.5 mm per pixel, 100 mm gives 66.67 and becomes 66.
  return static_cast<int>(convert(value_in_unit, unit, unit_mm) / mm_per_pixel);
}

float area_model::from_pixels(int pixels) const { return convert(pixels * mm_per_pixel, unit_mm, unit); }

void area_model::set_paper(const int_rect& frame, float width_mm, float height_mm, float resolution) {
  paper_width_mm = width_mm;
  paper_height_mm = height_mm;
  dpi = resolution;
  paper_width = convert(width_mm, unit_mm, unit);
  paper_height = convert(height_mm, unit_mm, unit);
  const int w = frame.width(), h = frame.height();
  // The larger ratio wins so that the paper fits both ways. A 210 x 297 mm paper in a 300 x 297
  // frame has ratios 0.7 and 1.0; at 1.0 it takes 210 pixels of the width, and dx becomes 45.
  mm_per_pixel = w > 0 && h > 0 ? std::max(width_mm / w, height_mm / h) : 0;
  paper_rect = frame;
  if (mm_per_pixel > 0) {
    // The margin is cut to whole pixels and taken from both sides, so paper_rect can come out
    // slightly larger than the scaled paper. The limits in drag allow for that.
    const int dx = static_cast<int>((w - width_mm / mm_per_pixel) * 0.5f);
    const int dy = static_cast<int>((h - height_mm / mm_per_pixel) * 0.5f);
    paper_rect = {frame.left + dx, frame.top + dy, frame.right - dx, frame.bottom - dy};
  }
  // This discards the previous area, so a caller that wants its own area calls set_area after
  // set_paper.
  restore();
}

// Copies the paper's rectangle instead of calling place_area, so the area covers the paper to the
// last pixel, including those that to_pixels would round away.
void area_model::restore() {
  area_left = area_top = 0;
  area_width = paper_width;
  area_height = paper_height;
  area_rect = paper_rect;
}

void area_model::place_area() {
  area_rect.left = paper_rect.left + to_pixels(area_left);
  area_rect.top = paper_rect.top + to_pixels(area_top);
  // The far edge comes from the sum of position and size, so only one rounding affects it.
  area_rect.right = std::min(paper_rect.right, paper_rect.left + to_pixels(area_left + area_width));
  area_rect.bottom = std::min(paper_rect.bottom, paper_rect.top + to_pixels(area_top + area_height));
}

void area_model::set_area(float left_mm, float top_mm, float width_mm, float height_mm) {
  float left = convert(left_mm, unit_mm, unit), top = convert(top_mm, unit_mm, unit);
  float width = convert(width_mm, unit_mm, unit), height = convert(height_mm, unit_mm, unit);
  // The position is settled before the size is trimmed against it. On a 210 mm wide paper, left
  // 250 with width 100 moves to left 110; with width 300 it moves to 0 and the width is then cut
  // to 210.
  if (left > paper_width) left = width < paper_width ? paper_width - width : 0;
  if (left + width > paper_width) width = paper_width - left;
  if (top > paper_height) top = height < paper_height ? paper_height - height : 0;
  if (top + height > paper_height) height = paper_height - top;
  area_left = left;
  area_top = top;
  area_width = width;
  area_height = height;
  place_area();
}

// The paper is converted from its stored millimetres, so repeated unit changes add no rounding to
// it. The area has only its current numbers, so unit must keep its old value until they are
// converted. The rectangles stay, as the area on the paper is the same.
void area_model::set_unit(int new_unit) {
  if (new_unit == unit) return;
  paper_width = convert(paper_width_mm, unit_mm, new_unit);
  paper_height = convert(paper_height_mm, unit_mm, new_unit);
  area_left = convert(area_left, unit, new_unit);
  area_top = convert(area_top, unit, new_unit);
  area_width = convert(area_width, unit, new_unit);
  area_height = convert(area_height, unit, new_unit);
  unit = new_unit;
}

void area_model::type_value(int which, float v) {
  const float m = least();
  switch (which) {
    case 0:
      // Left gives way first, then the width shrinks to what remains: on a 210 mm paper with the
      // full width, typing 200 gives left 160 and width 50.
      area_left = std::min(paper_width - m, std::max(v, 0.0f));
      if (area_left + area_width > paper_width) area_width = paper_width - area_left;
      area_rect.left = paper_rect.left + to_pixels(area_left);
      area_rect.right = std::min(paper_rect.right, area_rect.left + to_pixels(area_width));
      break;
    case 1:
      area_top = std::min(paper_height - m, std::max(v, 0.0f));
      if (area_top + area_height > paper_height) area_height = paper_height - area_top;
      area_rect.top = paper_rect.top + to_pixels(area_top);
      area_rect.bottom = std::min(paper_rect.bottom, area_rect.top + to_pixels(area_height));
      break;
    case 2:
      // The paper is the outer limit, so on a paper narrower than the least size the paper's width
      // wins.
      area_width = std::min(paper_width, std::max(v, m));
      area_rect.right = area_rect.left + to_pixels(area_width);
      // A width that runs over the edge pushes the area left instead of being cut. With paper 210
      // and left 100, typing 150 moves left to 60.
      if (area_rect.right > paper_rect.right) {
        area_rect.left -= area_rect.right - paper_rect.right;
        area_rect.right = paper_rect.right;
        area_left = paper_width - area_width;
        if (area_rect.left < paper_rect.left) {
          area_rect.left = paper_rect.left;
          area_left = 0;
        }
      }
      break;
    case 3:
      // Height follows the same rules as width, with the area pushed up at the paper's bottom.
      area_height = std::min(paper_height, std::max(v, m));
      area_rect.bottom = area_rect.top + to_pixels(area_height);
      if (area_rect.bottom > paper_rect.bottom) {
        area_rect.top -= area_rect.bottom - paper_rect.bottom;
        area_rect.bottom = paper_rect.bottom;
        area_top = paper_height - area_height;
        if (area_rect.top < paper_rect.top) {
          area_rect.top = paper_rect.top;
          area_top = 0;
        }
      }
      break;
    default:
      break;
  }
}

// Handles are squares of 5 pixels, and the first match wins where they overlap in a small area.
// Their positions repeat those drawn by area_canvas::draw, so change both together.
int area_model::hit(int x, int y) const {
  const int_rect& r = area_rect;
  const int w = r.width(), h = r.height();
  const struct {
    int code, x, y;
  } handles[] = {{1, r.left, r.top},
                 {2, r.left + w / 2 - 2, r.top},
                 {3, r.right - 5, r.top},
                 {5, r.right - 5, r.top + h / 2 - 2},
                 {8, r.right - 5, r.bottom - 5},
                 {7, r.right - 5 + 2 - w / 2, r.bottom - 5},
                 {6, r.left, r.bottom - 5},
                 {4, r.left, r.bottom - 5 + 2 - h / 2}};
  for (const auto& handle : handles)
    if (x >= handle.x && x < handle.x + 5 && y >= handle.y && y < handle.y + 5) return handle.code;
  // The inside is tested last because the handles lie within the same rectangle.
  return r.contains(x, y) ? 9 : 0;
}

// Code 9 moves the whole area; codes 1 to 8 move one edge, or two for a corner, which passes
// through two of the blocks below. Only the move uses the grab offset; a dragged edge goes to the
// pointer itself.
void area_model::drag(int code, int x, int y, int grab_dx, int grab_dy) {
  int_rect& r = area_rect;
  if (code == 9) {
    const int w = r.width(), h = r.height();
    r.left = x + grab_dx;
    r.top = y + grab_dy;
    if (r.left < paper_rect.left) r.left = paper_rect.left;
    if (r.left + w > paper_rect.right) r.left = paper_rect.right - w;
    if (r.top < paper_rect.top) r.top = paper_rect.top;
    if (r.top + h > paper_rect.bottom) r.top = paper_rect.bottom - h;
    r.right = r.left + w;
    r.bottom = r.top + h;
    // A rounded paper_rect may reach past the scaled paper, so the position is held to what the
    // unchanged size leaves free.
    area_left = std::min(from_pixels(r.left - paper_rect.left), paper_width - area_width);
    area_top = std::min(from_pixels(r.top - paper_rect.top), paper_height - area_height);
    return;
  }
  if (code == 1 || code == 4 || code == 6) {
    // The inner limit keeps least_drag pixels to the right edge, the outer one keeps the edge on
    // the paper.
    r.left = std::max(paper_rect.left, std::min(x, r.right - least_drag));
    const float left = from_pixels(r.left - paper_rect.left);
    // The width takes up what left gives, so the right edge stays: from left 20 and width 100, a
    // drag to left 10 makes the width 110.
    area_width += area_left - left;
    area_left = left;
  }
  if (code == 1 || code == 2 || code == 3) {
    r.top = std::max(paper_rect.top, std::min(y, r.bottom - least_drag));
    const float top = from_pixels(r.top - paper_rect.top);
    area_height += area_top - top;
    area_top = top;
  }
  if (code == 3 || code == 5 || code == 8) {
    r.right = std::min(paper_rect.right, std::max(x, r.left + least_drag));
    // Measured from the paper's corner less area_left, so the exact left value stays as it is.
    area_width = std::min(from_pixels(r.right - paper_rect.left) - area_left, paper_width - area_left);
  }
  if (code == 6 || code == 7 || code == 8) {
    r.bottom = std::min(paper_rect.bottom, std::max(y, r.top + least_drag));
    area_height = std::min(from_pixels(r.bottom - paper_rect.top) - area_top, paper_height - area_top);
  }
}

std::string area_model::format(float value) const {
  char text[32];
  if (unit == unit_px) {
    // Adding a half before the cast rounds to the nearest pixel: 1653.6 shows as 1654.
    snprintf(text, sizeof(text), "%d", static_cast<int>(value + 0.5f));
  } else {
    snprintf(text, sizeof(text), "%.2f", value);
  }
  return text;
}

// Looks for the suffix anywhere in the text, so a translated unit name before it does not matter.
// Text with neither suffix, an empty one included, means pixels.
int area_model::unit_of_text(const std::string& text) {
  if (text.find("mm") != std::string::npos) return unit_mm;
  if (text.find("inch") != std::string::npos) return unit_inch;
  return unit_px;
}
