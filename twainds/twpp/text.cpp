// UTF-8 cutting and the wide text of the log.
#include "text.h"

#include <cstring>

namespace Twpp {

std::string cutText(const std::string& text, size_t max_bytes) {
  size_t n = std::min(strnlen(text.c_str(), text.size()), max_bytes);
  if (n < text.size() && n > 0) {
    // Step back over continuation bytes to the start of the cut character,
    // and drop that character when it does not fit whole.
    size_t start = n;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (start < n || (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) n = start;
  }
  return text.substr(0, n);
}

void utf8ToStr255(Str255& out, std::string text) { out = Str255(cutText(text, 255).c_str()); }

std::string fieldText(const char* field, size_t field_size) { return std::string(field, strnlen(field, field_size)); }

std::wstring utf8ToWide(const std::string& text) {
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    uint32_t code = extra == 0 ? c : c & (0x3F >> extra);
    size_t j = 1;
    for (; j <= static_cast<size_t>(extra) && i + j < text.size(); ++j)
      code = code << 6 | (static_cast<unsigned char>(text[i + j]) & 0x3F);
    out.push_back(static_cast<wchar_t>(code));
    i += j;
  }
  return out;
}

}  // namespace Twpp
