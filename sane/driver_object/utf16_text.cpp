// UTF-8 and wide texts into UTF-16, and UTF-16 into little-endian bytes.
#include "utf16_text.h"

namespace {

constexpr char32_t replacement = 0xFFFD;

void append(std::u16string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = replacement;
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    // Splits the 20 bits left into a surrogate pair: U+1F600 becomes 0xF600, giving 0xD83D and
    // 0xDE00.
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

}  // namespace

std::u16string utf8_to_utf16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char lead = *p++;
    int more = 0;
    char32_t c = lead;
    // The smallest value allowed for the sequence's length; anything below it is an overlong form.
    char32_t least = 0;
    if (lead >= 0xF5) {
      append(out, replacement);
      continue;
    }
    if (lead >= 0xF0) {
      more = 3, c = lead & 0x07, least = 0x10000;
    } else if (lead >= 0xE0) {
      more = 2, c = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xC2 && lead < 0xE0) {
      // 0xC0 and 0xC1 could only begin overlong forms, so they fall through to the replacement
      // below.
      more = 1, c = lead & 0x1F, least = 0x80;
    } else if (lead >= 0x80) {
      append(out, replacement);
      continue;
    }
    bool ok = true;
    for (int i = 0; i < more; ++i) {
      // The byte that breaks a sequence is not consumed but read next as a lead: E2 41 gives
      // U+FFFD and then "A".
      if (p >= end || (*p & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (*p++ & 0x3F);
    }
    // E0 80 AF decodes to 0x2F, below 0x800, and is replaced. Surrogates and values above 0x10FFFF
    // are left for append to replace.
    append(out, ok && c >= least ? c : replacement);
  }
  return out;
}

// Null gives an empty text. Each wchar_t is taken as one whole code point.
std::u16string wide_to_utf16(const wchar_t* text) {
  std::u16string out;
  if (!text) return out;
  for (; *text; ++text) append(out, static_cast<char32_t>(*text));
  return out;
}

std::string utf16le_bytes(const std::u16string& text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}
