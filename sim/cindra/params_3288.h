// The device configuration word of command 9, field by field.
#pragma once

#include "kxsim_api.h"

#include <cstdint>
#include <string>

namespace kxsim::cindra {

struct params_3288 {
  uint32_t page_size = 0;  // bits 0-4: device paper code
  bool is_color = false;   // bit 5
  uint32_t dpi = 0;        // bits 6-7: 1 200 dpi, 2 300 dpi, 3 600 dpi
  bool double_feed = false;  // bit 8
  bool enable_stable = false;  // bit 9, never set by the host
  bool enable_led = false;     // bit 10
  bool size_detect = false;    // bit 11
  bool photo = false;          // bit 12
  bool moire = false;          // bit 13
  uint32_t reserved1 = 0;      // bits 14-16
  bool is_correct = false;     // bit 17
  uint32_t dst_height = 0;     // bits 18-25, units of 100 lines
  uint32_t reserved2 = 0;      // bits 26-31

  KXSIM_API static params_3288 from_word(uint32_t word);
  // Capture resolution of the dpi class; 0 for class 0.
  int capture_dpi() const;
  // Why the word cannot come from the host (fields it never sets, a dpi
  // class 0, a paper code outside the table); empty when it can.
  std::string fault() const;
};

}  // namespace kxsim::cindra
