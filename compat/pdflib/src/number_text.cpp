// Locale-free number text: digits built by hand, never through printf.
#include "number_text.h"

#include <cmath>

namespace pdflib {

std::string PdfInteger(uint64_t value) {
  char digits[24];
  int n = 0;
  // Digits come out lowest first and are reversed below; testing at the end lets zero give one
  // digit.
  do {
    digits[n++] = char('0' + value % 10);
    value /= 10;
  } while (value != 0);
  std::string text;
  while (n > 0) text += digits[--n];
  return text;
}

std::string PdfNumber(double value) {
  const double scaled = std::round(std::fabs(value) * 10000.0);
  const uint64_t units = uint64_t(scaled);
  // The sign depends on the rounded value, so -0.00001 gives 0, not -0.
  std::string text = value < 0 && units != 0 ? "-" : "";
  text += PdfInteger(units / 10000);
  uint64_t fraction = units % 10000;
  if (fraction != 0) {
    std::string decimals = PdfInteger(fraction);
    // Restores leading zeros: 0.05 leaves 500, padded to 0500, then trimmed to 05.
    decimals.insert(0, 4 - decimals.size(), '0');
    while (decimals.back() == '0') decimals.pop_back();
    text += "." + decimals;
  }
  return text;
}

}  // namespace pdflib
