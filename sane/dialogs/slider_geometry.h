// How wide a generated slider is and whether it shows ticks.
#pragma once

struct slider_geometry {
  int width;   // 100 pixels below 300 steps, 200 from 300 on
  bool ticks;  // false when the steps would crowd
};

slider_geometry slider_for(double minimum, double maximum, double step, bool fixed);
