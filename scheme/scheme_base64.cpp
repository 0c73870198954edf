// The Base64 codec of scheme files, lenient when decoding.
#include "scheme_base64.h"

namespace gb {

// Converts bytes to Base64 text and back. The constructor fills table_ as the inverse of
// alphabet_, with 0 for other characters, so decode reads those like "A" instead of failing. Both
// directions work in groups of three bytes and four characters, and handle a shorter last group
// separately.
base64::base64() : alphabet_("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/") {
  for (auto& v : table_) v = 0;
  for (int i = 0; i < 64; ++i) table_[static_cast<unsigned char>(alphabet_[i])] = static_cast<unsigned char>(i);
}

std::string base64::encode(const void* bytes, size_t length, bool pad) const {
  const auto* p = static_cast<const unsigned char*>(bytes);
  std::string out;
  out.reserve((length + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    // Three bytes form one 24-bit number that is cut into four 6-bit indexes: "Man" gives 19, 22,
    // 5, 46 and so "TWFu".
    unsigned v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
    out += alphabet_[(v >> 18) & 63];
    out += alphabet_[(v >> 12) & 63];
    out += alphabet_[(v >> 6) & 63];
    out += alphabet_[v & 63];
  }
  // One byte left over needs two characters and two bytes need three; "=" fills up to four. "M"
  // becomes "TQ==" and "Ma" becomes "TWE=".
  size_t rest = length - i;
  if (rest == 1) {
    unsigned v = p[i] << 16;
    out += alphabet_[(v >> 18) & 63];
    out += alphabet_[(v >> 12) & 63];
    if (pad) out += "==";
  } else if (rest == 2) {
    unsigned v = (p[i] << 16) | (p[i + 1] << 8);
    out += alphabet_[(v >> 18) & 63];
    out += alphabet_[(v >> 12) & 63];
    out += alphabet_[(v >> 6) & 63];
    if (pad) out += '=';
  }
  return out;
}

std::string base64::decode(const char* text, size_t length) const {
  std::string out;
  out.reserve(length / 4 * 3 + 2);
  unsigned group[4];
  int n = 0;
  for (size_t i = 0; i < length; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '\r' || c == '\n') continue;
    if (c == '=') break;
    // table_ has 128 entries, so larger byte values must not be used as an index.
    group[n++] = c < 128 ? table_[c] : 0;
    if (n == 4) {
      unsigned v = (group[0] << 18) | (group[1] << 12) | (group[2] << 6) | group[3];
      out += static_cast<char>((v >> 16) & 0xFF);
      out += static_cast<char>((v >> 8) & 0xFF);
      out += static_cast<char>(v & 0xFF);
      n = 0;
    }
  }
  // A single leftover character holds just 6 bits, yet still yields a byte: "T" is 19 and gives
  // 76. Two characters yield one byte, three yield two.
  if (n == 1) {
    out += static_cast<char>((group[0] * 4) & 0xFF);
  } else if (n == 2) {
    out += static_cast<char>(((group[0] << 2) | (group[1] >> 4)) & 0xFF);
  } else if (n == 3) {
    unsigned v = (group[0] << 18) | (group[1] << 12) | (group[2] << 6);
    out += static_cast<char>((v >> 16) & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
  }
  return out;
}

}  // namespace gb
