// BMP files: core, info, V2 to V5 headers; 1, 4, 8, 16, 24 and 32 bits;
// RLE4, RLE8 and bit fields; bottom-up and top-down. Every read is checked
// against the data's end.
#include "image_decoded_picture.h"

#include <cstring>

namespace kxbase {
namespace {

inline uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// BMP numbers are little-endian. Building them from bytes works on any host and at any alignment;
// the caller must have checked that four bytes are there.
inline uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

constexpr size_t kFileHeader = 14;
constexpr double kInchesPerMeter = 0.0254;

// One colour channel of a bit-field pixel, scaled to 8 bits.
struct Channel {
  uint32_t mask = 0;
  unsigned shift = 0;
  uint32_t max = 0;

  // Splits a mask into its position and its highest value: 0x03E0 gives shift 5 and max 31. A zero
  // mask returns early, since the search for its lowest set bit would find none.
  explicit Channel(uint32_t m = 0) : mask(m) {
    if (m == 0) return;
    while (((m >> shift) & 1) == 0) ++shift;
    max = m >> shift;
  }
  uint8_t Of(uint32_t v) const {
    if (max == 0) return 0;
    // Stretches 0..max to 0..255: with max 31, 31 gives 255 and 16 gives 131. 64 bits are needed
    // because a wide mask times 255 overflows 32.
    return static_cast<uint8_t>(uint64_t((v & mask) >> shift) * 255 / max);
  }
};

struct Header {
  uint32_t headerSize = 0;
  int64_t width = 0;
  int64_t height = 0;  // negative: top-down
  unsigned bits = 0;
  uint32_t compression = BI_RGB;
  uint32_t colorsUsed = 0;
  int32_t xPpm = 0, yPpm = 0;
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  bool hasMasks = false;
};

// Needs at least 18 bytes of data, which DecodeBmp checks: the size field is read at once, and n -
// kFileHeader must not wrap. On success *afterHeader is the offset just behind the header and any
// masks that follow it.
bool ReadHeader(const uint8_t* d, size_t n, Header* h, size_t* afterHeader) {
  h->headerSize = U32(d + kFileHeader);
  const size_t hs = h->headerSize;
  if (hs > n - kFileHeader) return false;
  const uint8_t* p = d + kFileHeader;
  // The 12-byte core header has unsigned 16-bit sizes, so it can't be top-down, and it holds no
  // compression, resolution or colour count; those fields keep their defaults.
  if (hs == 12) {
    h->width = U16(p + 4);
    h->height = U16(p + 6);
    h->bits = U16(p + 10);
    *afterHeader = kFileHeader + hs;
    return h->bits == 1 || h->bits == 4 || h->bits == 8 || h->bits == 24;
  }
  if (hs != 40 && hs != 52 && hs != 56 && hs != 108 && hs != 124) return false;
  h->width = int32_t(U32(p + 4));
  h->height = int32_t(U32(p + 8));
  h->bits = U16(p + 14);
  h->compression = U32(p + 16);
  h->xPpm = int32_t(U32(p + 24));
  h->yPpm = int32_t(U32(p + 28));
  h->colorsUsed = U32(p + 32);
  size_t after = kFileHeader + hs;
  if (h->compression == BI_BITFIELDS || h->compression == BI_ALPHABITFIELDS) {
    const unsigned count = h->compression == BI_ALPHABITFIELDS ? 4 : 3;
    // Offset 40 fits both cases: the masks come right after a 40-byte header and lie inside the
    // longer ones at the same place.
    const uint8_t* m = p + 40;
    if (hs == 52 && count == 4) return false;  // the alpha mask has no place
    if (hs == 40) {  // masks follow the header
      if (n - after < count * 4u) return false;
      after += count * 4u;
    }
    for (unsigned i = 0; i < 3; ++i) h->masks[i] = U32(m + 4 * i);
    // Alpha comes from an alpha bit field, or the alpha mask of a header
    // that carries one.
    if (count == 4 || hs >= 56) h->masks[3] = U32(m + 12);
    h->hasMasks = true;
  }
  *afterHeader = after;
  return true;
}

bool ReadPalette(const uint8_t* d, size_t n, const Header& h, size_t* pos, std::vector<RGBQUAD>* palette) {
  // Called for 1, 4 or 8 bits only, so full is 2, 16 or 256.
  const uint32_t full = 1u << h.bits;
  // A colour count of 0 stands for the full palette. A larger count than the depth can address is
  // cut: 300 at 8 bits reads 256 entries.
  uint32_t count = h.headerSize == 12 || h.colorsUsed == 0 ? full : h.colorsUsed;
  if (count > full) count = full;
  const size_t entry = h.headerSize == 12 ? 3 : 4;
  // *pos never exceeds n here, and dividing the remainder avoids a product that would have to be
  // checked for overflow.
  if ((n - *pos) / entry < count) return false;
  palette->resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = d + *pos + i * entry;
    (*palette)[i] = RGBQUAD{e[0], e[1], e[2], 0};
  }
  *pos += count * entry;
  return true;
}

// Indices of 1, 4 or 8-bit rows.
inline uint32_t IndexAt(const uint8_t* row, uint32_t x, unsigned bits) {
  switch (bits) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    // An even x is the high half of the byte, an odd x the low half.
    case 4: return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    default: return row[x];
  }
}

// RLE4/RLE8 into an index plane (one byte per pixel, file row order).
bool DecodeRle(const uint8_t* src, size_t n, unsigned bits, uint32_t w, uint32_t h, std::vector<uint8_t>* plane) {
  // Pixels that the data skips by a delta or an early end of line or bitmap keep index 0.
  plane->assign(size_t(w) * h, 0);
  size_t i = 0;
  uint64_t x = 0, y = 0;
  auto put = [&](uint32_t index) {
    // Pixels outside the plane are dropped, but x still advances, so an overlong run does not wrap
    // into the next row.
    if (x < w && y < h) (*plane)[size_t(y) * w + x] = static_cast<uint8_t>(index);
    ++x;
  };
  while (y < h) {
    if (n - i < 2) return false;  // ended early
    const uint8_t count = src[i], value = src[i + 1];
    i += 2;
    if (count != 0) {
      // In RLE4 the two halves of value alternate: count 5 with 0x12 gives 1, 2, 1, 2, 1.
      for (unsigned k = 0; k < count; ++k)
        put(bits == 8 ? value : (k & 1) ? value & 0x0F : value >> 4);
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
      default: {  // absolute run, padded to a word
        // value is at least 3 here. An RLE4 run of 5 pixels takes 3 bytes and is padded to 4; the
        // padding must be present too, or the data is refused.
        const size_t bytes = bits == 8 ? value : (value + 1u) / 2;
        const size_t padded = (bytes + 1) & ~size_t(1);
        if (n - i < padded) return false;
        for (unsigned k = 0; k < value; ++k)
          put(bits == 8 ? src[i + k] : (k & 1) ? src[i + k / 2] & 0x0F : src[i + k / 2] >> 4);
        i += padded;
      }
    }
  }
  return true;
}

// An unset or negative resolution falls back to 96. The fraction is kept: 2835 gives about 72.009.
double DpiOf(int32_t ppm) { return ppm > 0 ? ppm * kInchesPerMeter : 96.0; }

}  // namespace

bool DecodeBmp(const uint8_t* d, size_t n, const DecodeLimits& limits, DecodedPicture* picture) {
  // 18 bytes cover the file header and the size field of the header behind it.
  if (n < kFileHeader + 4 || U16(d) != kBmpSignature) return false;
  Header h;
  size_t pos = 0;
  if (!ReadHeader(d, n, &h, &pos)) return false;
  if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN) return false;
  const bool topDown = h.height < 0;
  const uint32_t w = static_cast<uint32_t>(h.width);
  const uint32_t ht = static_cast<uint32_t>(topDown ? -h.height : h.height);

  const uint32_t c = h.compression;
  const bool rle = c == BI_RLE8 || c == BI_RLE4;
  if (c == BI_RLE8 && h.bits != 8) return false;
  if (c == BI_RLE4 && h.bits != 4) return false;
  // RLE pictures are accepted bottom-up only, which lets the RLE branch below flip its rows
  // without a test.
  if (rle && topDown) return false;
  if (h.hasMasks && h.bits != 16 && h.bits != 32) return false;
  if (c != BI_RGB && !rle && !h.hasMasks) return false;  // JPEG, PNG and unknown kinds
  if (h.bits != 1 && h.bits != 4 && h.bits != 8 && h.bits != 16 && h.bits != 24 && h.bits != 32) return false;

  std::vector<RGBQUAD> palette;
  if (h.bits <= 8 && !ReadPalette(d, n, h, &pos, &palette)) return false;
  // Pixels start at bfOffBits, which may not point into the headers.
  const uint32_t offBits = U32(d + 10);
  // With offset 0, the pixels are taken to start right behind the headers and palette. A larger
  // offset may leave a gap, which is skipped.
  if (offBits != 0) {
    if (offBits < pos || offBits > n) return false;
    pos = offBits;
  }
  const uint8_t* src = d + pos;
  const size_t avail = n - pos;

  picture->xDpi = h.headerSize == 12 ? 96.0 : DpiOf(h.xPpm);
  picture->yDpi = h.headerSize == 12 ? 96.0 : DpiOf(h.yPpm);

  // Uncompressed pixels must all be there before anything is allocated.
  const uint64_t stride = (uint64_t(w) * h.bits + 31) / 32 * 4;
  // The last row may lack its padding: 2 rows of 5 pixels at 24 bits need 16 + 15 = 31 bytes. ht
  // is at least 1, so ht - 1 does not wrap.
  const uint64_t lastRow = (uint64_t(w) * h.bits + 7) / 8;
  if (!rle && stride * (ht - 1) + lastRow > avail) return false;

  if (h.bits <= 8) {
    picture->indexed = true;
    picture->palette = palette;
    const PaletteMapper mapper(palette);
    if (!AllocatePicture(picture, w, ht, mapper.Layout(), limits)) return false;
    if (rle) {
      std::vector<uint8_t> plane;
      // The index plane takes a byte per pixel on top of the picture; running out of memory for it
      // counts as a failed decode.
      try {
        if (!DecodeRle(src, avail, h.bits, w, ht, &plane)) return false;
      } catch (const std::bad_alloc&) {
        return false;
      }
      for (uint32_t fy = 0; fy < ht; ++fy) {
        // File row 0 is the bottom one, so it lands in picture row ht - 1.
        uint8_t* out = picture->Row(ht - 1 - fy);
        const uint8_t* in = plane.data() + size_t(fy) * w;
        for (uint32_t x = 0; x < w; ++x) mapper.Put(out, x, in[x]);
      }
      return true;
    }
  }

  if (h.bits <= 8) {
    const PaletteMapper mapper(palette);
    for (uint32_t fy = 0; fy < ht; ++fy) {
      const uint8_t* in = src + stride * fy;
      uint8_t* out = picture->Row(topDown ? fy : ht - 1 - fy);
      for (uint32_t x = 0; x < w; ++x) mapper.Put(out, x, IndexAt(in, x, h.bits));
    }
    return true;
  }

  // Without masks in the file, 16 bits mean five bits per colour and 32 bits mean one byte per
  // colour. The alpha mask then stays 0, and the unused top bits are ignored.
  uint32_t masks[4] = {0, 0, 0, 0};
  if (h.hasMasks) {
    std::memcpy(masks, h.masks, sizeof masks);
  } else if (h.bits == 16) {
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  } else if (h.bits == 32) {
    masks[0] = 0xFF0000;
    masks[1] = 0xFF00;
    masks[2] = 0xFF;
  }
  if (h.bits == 16) {
    // A 16-bit pixel has no higher bits; leaving them in a mask would raise the channel's max
    // beyond what a pixel can reach and darken the result.
    for (uint32_t& m : masks) m &= 0xFFFF;
  }
  const bool alpha = masks[3] != 0;
  if (!AllocatePicture(picture, w, ht, h.bits == 24 ? PixelLayout::Bgr : alpha ? PixelLayout::Bgra : PixelLayout::Bgr,
                       limits))
    return false;
  const uint32_t outBpp = picture->BytesPerPixel();
  const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alphaCh(masks[3]);
  for (uint32_t fy = 0; fy < ht; ++fy) {
    const uint8_t* in = src + stride * fy;
    uint8_t* out = picture->Row(topDown ? fy : ht - 1 - fy);
    if (h.bits == 24) {
      // The file already stores blue, green, red, so the row is copied as it is, without its
      // padding.
      std::memcpy(out, in, size_t(w) * 3);
      continue;
    }
    for (uint32_t x = 0; x < w; ++x, out += outBpp) {
      const uint32_t v = h.bits == 16 ? U16(in + 2 * size_t(x)) : U32(in + 4 * size_t(x));
      out[0] = blue.Of(v);
      out[1] = green.Of(v);
      out[2] = red.Of(v);
      // Written only when the layout is Bgra; with three bytes per pixel this would be the next
      // pixel's blue.
      if (alpha) out[3] = alphaCh.Of(v);
    }
  }
  return true;
}

}  // namespace kxbase
