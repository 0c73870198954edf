// The 32-bit configuration word of register 15, decoded as the device uses it.
#pragma once

#include <cstdint>

namespace kxsim::fremo {

struct device_configuration {
  uint32_t word = 0;

  int paper_code() const { return int(word & 0x1F); }
  bool color() const { return (word >> 5) & 1; }
  // 1 up to 200 dpi, 2 300 dpi, 3 600 dpi.
  int dpi_class() const { return int((word >> 6) & 3); }
  bool ultrasonic_check() const { return (word >> 8) & 1; }
  bool staple_check() const { return (word >> 9) & 1; }
  bool skew_check() const { return (word >> 10) & 1; }
  int skew_level() const { return int((word >> 11) & 7) + 1; }
  bool wait_for_paper() const { return (word >> 15) & 1; }
  bool photo() const { return (word >> 16) & 1; }
  bool speed17() const { return (word >> 17) & 1; }
  bool speed19() const { return (word >> 19) & 1; }
  bool raw_test() const { return (word >> 20) & 1; }
  bool size_check() const { return (word >> 21) & 1; }
  // Bits the host never sets.
  uint32_t unknown_bits() const { return word & ~0x003BBFFFu; }
};

}  // namespace kxsim::fremo
