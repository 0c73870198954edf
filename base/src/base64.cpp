// The base64 exports: encoding and decoding with lengths checked up front.
#include "KxBase.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr unsigned kOutside = 64;  // any character not in the alphabet, "=" included

unsigned valueOf(char c) {
  if (c >= 'A' && c <= 'Z') return unsigned(c - 'A');
  if (c >= 'a' && c <= 'z') return unsigned(c - 'a' + 26);
  if (c >= '0' && c <= '9') return unsigned(c - '0' + 52);
  if (c == '+') return 62;
  if (c == '/') return 63;
  return kOutside;
}

// Appends the bytes a group of four values gives, of which `count` are kept.
uint64_t emit(const char* group, int count, unsigned char* out, uint64_t at) {
  const unsigned a = valueOf(group[0]), b = valueOf(group[1]);
  // Characters beyond the bytes kept count as 0 and are not looked up, so the 64 that "=" would
  // give stays out of the bits.
  const unsigned c = count > 1 ? valueOf(group[2]) : 0, d = count > 2 ? valueOf(group[3]) : 0;
  // "TWFu" has the values 19, 22, 5 and 46: 76 | 1 = 77, then 96 | 1 = 97, then 64 | 46 = 110,
  // which is "Man". The casts drop the bits above 8.
  const unsigned char bytes[3] = {static_cast<unsigned char>((a << 2) | (b >> 4)),
                                  static_cast<unsigned char>((b << 4) | (c >> 2)),
                                  static_cast<unsigned char>((c << 6) | d)};
  // Without an output only the position moves on, so one pass serves for measuring and for
  // decoding.
  if (out)
    for (int i = 0; i < count; ++i) out[at + i] = bytes[i];
  return at + count;
}

// How many bytes the last group of n characters gives.
int lastGroupBytes(const char* g, uint64_t n) {
  // One character carries 6 bits, less than a byte.
  if (n == 1) return 0;
  if (g[0] == '=' || g[1] == '=') return 0;
  if (n == 2) return 1;
  // Missing padding is accepted: "TWE" gives two bytes, just as "TWE=" does.
  if (n == 3) return g[2] == '=' ? 1 : 2;
  if (g[2] != '=') return g[3] == '=' ? 2 : 3;
  return g[3] == '=' ? 1 : 0;
}

}  // namespace

extern "C" KXBASE_API int KxBase_Base64Encode(const void* data, uint64_t length, char* text,
                                              uint64_t* textLength) {
  if (!data || length == 0) return KXBASE_ERR_INVALIDARG;
  // Rounds up to whole groups before multiplying: for 5 bytes, 7 / 3 = 2 groups, 8 characters.
  if (textLength) *textLength = (length + 2) / 3 * 4;
  if (!text) return KXBASE_ERR_OK;
  const auto* in = static_cast<const unsigned char*>(data);
  uint64_t at = 0;
  for (uint64_t i = 0; i < length; i += 3) {
    const uint64_t left = length - i;
    // Absent bytes count as 0: a lone "M" (0x4D) becomes 0x4D0000, whose first two values are 19
    // and 16, so "TQ==".
    const unsigned v = unsigned(in[i]) << 16 | (left > 1 ? unsigned(in[i + 1]) << 8 : 0) |
                       (left > 2 ? in[i + 2] : 0);
    text[at++] = kAlphabet[(v >> 18) & 63];
    text[at++] = kAlphabet[(v >> 12) & 63];
    text[at++] = left > 1 ? kAlphabet[(v >> 6) & 63] : '=';
    text[at++] = left > 2 ? kAlphabet[v & 63] : '=';
  }
  return KXBASE_ERR_OK;
}

extern "C" KXBASE_API int KxBase_Base64Decode(const char* text, uint64_t length, void* data,
                                              uint64_t* dataLength) {
  if (!text || length == 0) return KXBASE_ERR_INVALIDARG;
  if (!data && !dataLength) return KXBASE_ERR_OK;
  auto* out = static_cast<unsigned char*>(data);
  // Subtracting 1 leaves 1 to 4 characters for the last group, the only one checked for padding:
  // length 8 gives one full group and 4 left, length 7 one and 3.
  const uint64_t groups = (length - 1) / 4;
  uint64_t at = 0;
  for (uint64_t g = 0; g < groups; ++g) at = emit(text + g * 4, 3, out, at);
  const char* last = text + groups * 4;
  const uint64_t n = length - groups * 4;
  const int keep = lastGroupBytes(last, n);
  if (keep > 0) {
    char group[4] = {last[0], last[1], n > 2 ? last[2] : '=', n > 3 ? last[3] : '='};
    at = emit(group, keep, out, at);
  }
  if (dataLength) *dataLength = at;
  return KXBASE_ERR_OK;
}
