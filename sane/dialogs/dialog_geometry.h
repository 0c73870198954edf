// Pixel arithmetic of the windows: dialog units, where a window is placed,
// and how a control is fitted to its text.
#pragma once

// Dialog units of the 8-point dialog font at 96 dpi, in pixels.
inline int dlu_x(int units) { return (units * 3 + 1) / 2; }
inline int dlu_y(int units) { return (units * 13 + 4) / 8; }

struct screen_box {
  int x, y, w, h;
};

struct screen_point {
  int x, y;
};

// Top-left corner of a w x h window centred over ref, pushed back inside
// work at the right and bottom first, then at the left and top.
screen_point place_centred(const screen_box& work, const screen_box& ref, int w, int h);

// The width change that fits a control of width w to a text of text_w
// pixels: a text wider than the control grows it to the text; a text of at
// most half the control shrinks it to half its width plus the text; else 0.
int fit_change(int w, int text_w);
