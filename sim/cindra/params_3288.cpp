// The device configuration word of command 9, split and joined field by field.
#include "params_3288.h"

namespace kxsim::cindra {

params_3288 params_3288::from_word(uint32_t w) {
  params_3288 p;
  p.page_size = w & 0x1F;
  p.is_color = (w >> 5) & 1;
  p.dpi = (w >> 6) & 3;
  p.double_feed = (w >> 8) & 1;
  p.enable_stable = (w >> 9) & 1;
  p.enable_led = (w >> 10) & 1;
  p.size_detect = (w >> 11) & 1;
  p.photo = (w >> 12) & 1;
  p.moire = (w >> 13) & 1;
  p.reserved1 = (w >> 14) & 7;
  p.is_correct = (w >> 17) & 1;
  p.dst_height = (w >> 18) & 0xFF;
  p.reserved2 = w >> 26;
  return p;
}

int params_3288::capture_dpi() const {
  static const int dpis[] = {0, 200, 300, 600};
  return dpis[dpi & 3];
}

std::string params_3288::fault() const {
  if (dpi == 0) return "dpi class 0";
  if (enable_stable) return "enableStable set";
  if (reserved1 || reserved2) return "reserved bits set";
  // Device paper codes run from 0 to 19 (both columns of the paper table).
  if (page_size > 19) return "paper code " + std::to_string(page_size);
  if (!enable_led) return "LED off";
  return {};
}

}  // namespace kxsim::cindra
