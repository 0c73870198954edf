// Hexadecimal text of option values and scheme names.
#include "scheme_hex.h"

namespace gb {

namespace {

// Converts bytes to hex text and back; digit gives a character's value, or -1, which from_hex
// takes as the end of the input.
int digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string to_hex(const void* bytes, size_t length) {
  static const char digits[] = "0123456789ABCDEF";
  const auto* p = static_cast<const unsigned char*>(bytes);
  std::string out;
  out.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) {
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

std::string from_hex(const char* text, size_t length) {
  std::string out;
  out.reserve(length / 2);
  // Stopping at i + 1 keeps the second digit within the text: "4A5" gives the single byte 0x4A.
  for (size_t i = 0; i + 1 < length; i += 2) {
    int hi = digit(text[i]);
    int lo = digit(text[i + 1]);
    if (hi < 0 || lo < 0) break;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

}  // namespace gb
