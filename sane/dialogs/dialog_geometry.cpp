// Placement and fitting arithmetic.
#include "dialog_geometry.h"

#include <algorithm>

// Centres windows within a work area and computes width changes from text sizes.
screen_point place_centred(const screen_box& work, const screen_box& ref, int w, int h) {
  int x = ref.x + (ref.w - w) / 2;
  if (x + w > work.x + work.w) x = work.x + work.w - w;
  x = std::max(x, work.x);
  int y = ref.y + (ref.h - h) / 2;
  if (y + h > work.y + work.h) y = work.y + work.h - h;
  y = std::max(y, work.y);
  return {x, y};
}

int fit_change(int w, int text_w) {
  if (text_w > w) return text_w - w;
  // For w 100 and text 40 the change is -10, leaving a width of 90.
  if (text_w <= w / 2) return text_w - w / 2;
  return 0;
}
