// BMP files: core, info and V2 to V5 headers; 1, 4, 8, 16, 24 and 32 bits;
// RLE4, RLE8 and bit fields; bottom-up and top-down. Every read is bounded
// by the data's end and every index by the real colour table.
#include "bmp_decoder.h"

#include <cstring>

namespace kximgfmt {
namespace {

inline uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr size_t kFileHeader = 14;
constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;

bool KnownInfoHeaderSize(uint32_t size) {
  return size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124;
}

// One channel of a 16- or 32-bit pixel, scaled to 8 bits by repeating its
// bits, so that the largest value gives 255.
struct Channel {
  uint32_t mask = 0;
  unsigned shift = 0;
  int bits = 0;

  explicit Channel(uint32_t m) : mask(m) {
    if (m == 0) return;
    while (((m >> shift) & 1) == 0) ++shift;
    while (bits < 32 && ((m >> shift) >> bits) & 1) ++bits;
  }
  uint8_t Of(uint32_t v) const {
    if (bits == 0) return 0;
    const uint32_t value = (v & mask) >> shift;
    if (bits >= 8) return static_cast<uint8_t>(value >> (bits - 8));
    uint32_t out = 0;
    for (int pos = 8 - bits;; pos -= bits) {
      if (pos < 0) {
        out |= value >> -pos;
        break;
      }
      out |= value << pos;
      if (pos == 0) break;
    }
    return static_cast<uint8_t>(out);
  }
};

// Writes palette entry `index` as an opaque pixel; indices past the table
// give black.
inline void PutIndex(const BmpAnalysis& a, uint8_t* px, uint32_t index) {
  if (index < a.palette.size()) {
    const BmpPaletteEntry& e = a.palette[index];
    px[0] = e.red;
    px[1] = e.green;
    px[2] = e.blue;
  } else {
    px[0] = px[1] = px[2] = 0;
  }
  px[3] = 255;
}

inline uint32_t IndexAt(const uint8_t* row, uint32_t x, unsigned bits) {
  switch (bits) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    default: return row[x];
  }
}

bool DecodeRle(const uint8_t* src, size_t n, const BmpAnalysis& a, uint8_t* rgba) {
  const uint32_t w = a.width, h = a.height;
  const bool four = a.bitCount == 4;
  uint64_t x = 0, y = 0;  // y counts file rows
  // Without a block the stream is only walked through.
  auto put = [&](uint32_t index) {
    if (rgba != nullptr && x < w && y < h) {
      const uint64_t row = a.topDown ? y : h - 1 - y;
      PutIndex(a, rgba + (row * w + x) * 4, index);
    }
    ++x;
  };
  size_t i = 0;
  while (y < h) {
    if (n - i < 2) return false;
    const uint8_t count = src[i], value = src[i + 1];
    i += 2;
    if (count != 0) {
      for (unsigned k = 0; k < count && x < w; ++k) put(!four ? value : (k & 1) ? value & 0x0F : value >> 4);
      continue;
    }
    switch (value) {
      case 0:  // end of line
        x = 0;
        ++y;
        break;
      case 1:  // end of bitmap
        return true;
      case 2:  // delta
        if (n - i < 2) return false;
        x += src[i];
        y += src[i + 1];
        i += 2;
        break;
      default: {  // absolute run, padded to a 16-bit word
        const size_t bytes = four ? (value + 1u) / 2 : value;
        const size_t padded = (bytes + 1) & ~size_t(1);
        if (n - i < padded) return false;
        for (unsigned k = 0; k < value; ++k) put(!four ? src[i + k] : (k & 1) ? src[i + k / 2] & 0x0F : src[i + k / 2] >> 4);
        i += padded;
      }
    }
  }
  return true;
}

}  // namespace

bool BmpAnalyse(const uint8_t* d, size_t n, BmpAnalysis* a) {
  if (n < kFileHeader + 4 || d[0] != 'B' || d[1] != 'M') return false;
  const uint32_t offBits = U32(d + 10);
  if (offBits >= n) return false;
  const uint32_t hs = U32(d + kFileHeader);
  if (hs != 12 && !KnownInfoHeaderSize(hs)) return false;
  if (hs > n - kFileHeader) return false;
  const uint8_t* p = d + kFileHeader;
  int64_t width, height;
  size_t pos = kFileHeader + hs;
  bool hasAlphaMask = false;
  if (hs == 12) {
    width = int16_t(U16(p + 4));
    height = int16_t(U16(p + 6));
    if (U16(p + 8) != 1) return false;
    a->bitCount = U16(p + 10);
    a->compression = kRgb;
  } else {
    width = int32_t(U32(p + 4));
    height = int32_t(U32(p + 8));
    if (U16(p + 12) != 1) return false;
    a->bitCount = U16(p + 14);
    a->compression = U32(p + 16);
    a->xPelsPerMeter = int32_t(U32(p + 24));
    a->yPelsPerMeter = int32_t(U32(p + 28));
  }
  const unsigned bits = a->bitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  switch (a->compression) {
    case kRgb: break;
    case kRle8: if (bits != 8) return false; break;
    case kRle4: if (bits != 4) return false; break;
    case kBitFields:
      if (bits != 16 && bits != 32) return false;
      if (hs == 40) {  // the three masks follow the header
        if (n - pos < 12) return false;
        for (int i = 0; i < 3; ++i) a->masks[i] = U32(d + pos + 4 * i);
        pos += 12;
      } else {
        for (int i = 0; i < 3; ++i) a->masks[i] = U32(p + 40 + 4 * i);
        if (hs >= 56) {
          a->masks[3] = U32(p + 52);
          hasAlphaMask = a->masks[3] != 0;
        }
      }
      break;
    default: return false;
  }
  if (a->compression == kRgb && bits == 16) {
    a->masks[0] = 0x7C00;
    a->masks[1] = 0x03E0;
    a->masks[2] = 0x001F;
  } else if (a->compression == kRgb && bits == 32) {
    a->masks[0] = 0xFF0000;
    a->masks[1] = 0xFF00;
    a->masks[2] = 0xFF;
  }
  if (bits == 16)
    for (uint32_t& m : a->masks) m &= 0xFFFF;
  if (!hasAlphaMask) a->masks[3] = 0;

  if (width <= 0 || height == 0 || height == INT32_MIN) return false;
  a->topDown = height < 0;
  a->width = uint32_t(width);
  a->height = uint32_t(height < 0 ? -height : height);
  if (uint64_t(a->width) * a->height > kBmpMaxPixels) return false;

  if (bits <= 8) {
    const uint32_t full = 1u << bits;
    const uint32_t used = hs == 12 ? 0 : U32(p + 32);
    const uint32_t count = used == 0 || used > full ? full : used;
    const size_t entry = hs == 12 ? 3 : 4;
    if ((n - pos) / entry < count) return false;
    a->palette.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* e = d + pos + i * entry;
      a->palette[i] = BmpPaletteEntry{e[2], e[1], e[0]};
    }
    pos += count * entry;
  }
  a->pixelOffset = offBits != 0 ? offBits : pos;
  return a->pixelOffset < n;
}

bool BmpDataComplete(const uint8_t* d, size_t n, const BmpAnalysis& a) {
  const uint8_t* src = d + a.pixelOffset;
  const size_t avail = n - a.pixelOffset;
  if (a.compression == kRle8 || a.compression == kRle4) {
    // An RLE stream may end the picture at once and leave the rest unpainted:
    // beyond 2^24 pixels, the picture must be one its bytes can reach (a
    // delta of 4 bytes moves 255 rows and columns at most).
    const uint64_t pixels = uint64_t(a.width) * a.height;
    if (pixels > (uint64_t(1) << 24) && pixels > uint64_t(avail) * 255 * 255) return false;
    return DecodeRle(src, avail, a, nullptr);
  }
  const uint64_t stride = (uint64_t(a.width) * a.bitCount + 31) / 32 * 4;
  const uint64_t lastRow = (uint64_t(a.width) * a.bitCount + 7) / 8;
  return stride * (a.height - 1) + lastRow <= avail;
}

bool BmpDecode(const uint8_t* d, size_t n, const BmpAnalysis& a, uint8_t* rgba) {
  if (!BmpDataComplete(d, n, a)) return false;
  const uint8_t* src = d + a.pixelOffset;
  const size_t avail = n - a.pixelOffset;
  if (a.compression == kRle8 || a.compression == kRle4) return DecodeRle(src, avail, a, rgba);

  const uint32_t w = a.width, h = a.height;
  const unsigned bits = a.bitCount;
  const uint64_t stride = (uint64_t(w) * bits + 31) / 32 * 4;

  // A 32-bit file without channel masks keeps alpha in its fourth bytes
  // (we write ours so) or leaves them 0: when any of them is set, they are
  // the alpha.
  uint32_t alphaMask = a.masks[3];
  if (bits == 32 && a.compression == kRgb) {
    for (uint32_t fy = 0; fy < h && alphaMask == 0; ++fy)
      for (uint32_t x = 0; x < w; ++x)
        if (src[stride * fy + 4 * size_t(x) + 3] != 0) {
          alphaMask = 0xFF000000u;
          break;
        }
  }
  const Channel red(a.masks[0]), green(a.masks[1]), blue(a.masks[2]), alpha(alphaMask);
  for (uint32_t fy = 0; fy < h; ++fy) {
    const uint8_t* in = src + stride * fy;
    uint8_t* out = rgba + uint64_t(a.topDown ? fy : h - 1 - fy) * w * 4;
    if (bits <= 8) {
      for (uint32_t x = 0; x < w; ++x) PutIndex(a, out + size_t(x) * 4, IndexAt(in, x, bits));
    } else if (bits == 24) {
      for (uint32_t x = 0; x < w; ++x, in += 3, out += 4) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = 255;
      }
    } else {
      for (uint32_t x = 0; x < w; ++x, out += 4) {
        const uint32_t v = bits == 16 ? U16(in + 2 * size_t(x)) : U32(in + 4 * size_t(x));
        out[0] = red.Of(v);
        out[1] = green.Of(v);
        out[2] = blue.Of(v);
        out[3] = alphaMask != 0 ? alpha.Of(v) : 255;
      }
    }
  }
  return true;
}

}  // namespace kximgfmt
