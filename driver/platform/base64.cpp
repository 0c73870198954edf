// The driver's base64 decoder and its alphabet.
#include "base64.h"

#include <cstring>

namespace {

// Turns base64 text into bytes through a 128-entry table that set_alphabet() builds from a
// 64-character alphabet. The constructor installs this standard one, so decode() works at once.
// decode() collects four 6-bit values into 24 bits and writes three bytes.
const char standard_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

base64::base64() : table_{}, alphabet_{}, padding_('=') { set_alphabet(standard_alphabet); }

bool base64::set_alphabet(const char* alphabet) {
  if (!alphabet || strlen(alphabet) != 64) return false;
  if (strcmp(alphabet, alphabet_) == 0) return true;
  bool used[128] = {};
  for (int i = 0; i < 64; ++i) {
    const unsigned char c = static_cast<unsigned char>(alphabet[i]);
    // The table covers ASCII alone, and a repeated character would have two values.
    if (c >= 128 || used[c]) return false;
    used[c] = true;
  }
  memcpy(alphabet_, alphabet, 65);
  memset(table_, 0, sizeof(table_));
  for (int i = 0; i < 64; ++i)
    table_[static_cast<unsigned char>(alphabet[i])] = static_cast<uint8_t>(i);

  if (!used[static_cast<unsigned char>('=')]) {
    padding_ = '=';
    return true;
  }
  // The alphabet itself uses '=', so the first unused character from '!' (33) on becomes the
  // padding.
  int c = 33;
  while (c < 128 && used[c]) ++c;
  padding_ = static_cast<char>(c);
  return c < 126;
}

std::string base64::decode(const char* text, size_t length) const {
  std::string out;
  uint32_t group = 0;
  int pending = 0;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r' || c == '\n') continue;
    if (c == static_cast<unsigned char>(padding_)) break;
    // Characters outside the alphabet aren't skipped: they count as value 0.
    group = (group << 6) | (c < 128 ? table_[c] : 0);
    if (++pending == 4) {
      out += static_cast<char>(group >> 16);
      out += static_cast<char>(group >> 8);
      out += static_cast<char>(group);
      group = 0;
      pending = 0;
    }
  }
  // A partial group: its characters sit at the top of the 24 bits.
  if (pending > 0) {
    // "QQ" is 16, 16: the group 1040 shifted left by 12 has 65 in its top byte, giving "A".
    group <<= 6 * (4 - pending);
    out += static_cast<char>(group >> 16);
    if (pending == 3) out += static_cast<char>(group >> 8);
  }
  return out;
}
