// Slider width and ticks of a range option.
#include "slider_geometry.h"

#include <algorithm>
#include <cmath>

// Derives a width held to 100 or 200 pixels from the step count and drops ticks below 5 pixels per
// unit, 500 when fixed.
slider_geometry slider_for(double minimum, double maximum, double step, bool fixed) {
  if (std::fabs(step) < 0.000001) step = 1;
  const int steps = static_cast<int>((maximum - minimum + step - 1) / step + 0.5);
  const int width = std::min(200, std::max(100, (steps + 100) / 200 * 100));
  bool ticks = true;
  if (maximum > minimum && width / (maximum - minimum) < (fixed ? 500 : 5)) ticks = false;
  return {width, ticks};
}
