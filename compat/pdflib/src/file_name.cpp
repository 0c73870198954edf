// UTF-16 names to UTF-8.
#include "file_name.h"

#include <cstdint>
#include <cstring>

namespace pdflib {

namespace {

void AppendUtf8(uint32_t c, std::string* out) {
  if (c < 0x80) {
    *out += char(c);
  } else if (c < 0x800) {
    *out += char(0xC0 | c >> 6);
    *out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += char(0xE0 | c >> 12);
    *out += char(0x80 | (c >> 6 & 0x3F));
    *out += char(0x80 | (c & 0x3F));
  } else {
    *out += char(0xF0 | c >> 18);
    *out += char(0x80 | (c >> 12 & 0x3F));
    *out += char(0x80 | (c >> 6 & 0x3F));
    *out += char(0x80 | (c & 0x3F));
  }
}

}  // namespace

bool NameToUtf8(const char* name, int len, std::string* utf8) {
  if (name == nullptr || len < 0) return false;
  // A zero length means zero-terminated text, taken as it stands; an empty name is refused.
  if (len == 0) {
    *utf8 = name;
    return !utf8->empty();
  }
  if (len % 2 != 0) return false;
  const size_t units = size_t(len) / 2;
  bool swap = false;
  size_t i = 0;
  // Reads through memcpy because the name need not be aligned for 16-bit access.
  auto unit = [&](size_t k) {
    uint16_t u;
    std::memcpy(&u, name + 2 * k, 2);
    return swap ? uint16_t(u >> 8 | u << 8) : u;
  };
  // A mark that reads as 0xFFFE shows the opposite byte order, so each later unit is swapped. The
  // mark is skipped, so a name holding nothing else ends up empty and is refused.
  if (units > 0 && (unit(0) == 0xFEFF || unit(0) == 0xFFFE)) {
    swap = unit(0) == 0xFFFE;
    i = 1;
  }
  std::string out;
  for (; i < units; ++i) {
    uint32_t c = unit(i);
    if (c == 0) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= units) return false;
      const uint32_t low = unit(i + 1);
      if (low < 0xDC00 || low > 0xDFFF) return false;
      // Each surrogate carries ten bits: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      // The extra increment then skips the low half.
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
    AppendUtf8(c, &out);
  }
  if (out.empty()) return false;
  *utf8 = out;
  return true;
}

}  // namespace pdflib
