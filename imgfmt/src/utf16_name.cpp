// UTF-8 to UTF-16, refusing overlong forms, surrogates and cut sequences.
#include "utf16_name.h"

#include <cstdint>

namespace kximgfmt {

// Decodes one UTF-8 sequence at a time and writes *utf16 only after the whole name has passed, so
// a refusal leaves the caller's string untouched.
bool Utf16FileName(const char* utf8, std::u16string* utf16) {
  std::u16string out;
  const auto* s = reinterpret_cast<const uint8_t*>(utf8);
  while (*s != 0) {
    uint32_t c = *s++;
    int more = 0;
    uint32_t least = 0;
    if (c >= 0xF0 && c <= 0xF4) {
      more = 3, c &= 0x07, least = 0x10000;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2, c &= 0x0F, least = 0x800;
    } else if (c >= 0xC2 && c <= 0xDF) {
      more = 1, c &= 0x1F, least = 0x80;
    } else if (c >= 0x80) {
      return false;
    }
    for (; more > 0; --more, ++s) {
      // The terminating zero fails this test too, so a cut sequence never reads past the string.
      if ((*s & 0xC0) != 0x80) return false;
      c = c << 6 | (*s & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600 after the subtraction, giving the pair D83D DE00.
      out += char16_t(0xD800 + ((c - 0x10000) >> 10));
      out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += char16_t(c);
    }
  }
  *utf16 = out;
  return true;
}

}  // namespace kximgfmt
