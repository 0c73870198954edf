// The two conversion copies every type change of the library goes through:
// gray = (30 B + 150 G + 76 R) >> 8, binary = gray >= 128, no dithering.
#include "image_object.h"

#include <cstring>

namespace kxbase {
namespace {

// The weights add up to 256, so white stays 255 and the result fits a byte. Pure red gives 76 *
// 255 >> 8 = 75.
inline uint32_t GrayOf(uint32_t b, uint32_t g, uint32_t r) { return (30 * b + 150 * g + 76 * r) >> 8; }

// Gray of one colour pixel read in the channel order of its type.
inline uint32_t GrayOfPixel(const uint8_t* p, bool blueFirst) {
  return blueFirst ? GrayOf(p[0], p[1], p[2]) : GrayOf(p[2], p[1], p[0]);
}

using RowConverter = void (*)(const uint8_t* src, uint8_t* dst, uint32_t width);

// Writes three bytes per pixel; with DstBpp 4 the fourth byte keeps its former value. The colour
// converters below do the same.
template <unsigned DstBpp>
void GrayToColour(const uint8_t* s, uint8_t* d, uint32_t w) {
  for (uint32_t x = 0; x < w; ++x, d += DstBpp) d[0] = d[1] = d[2] = s[x];
}

template <unsigned SrcBpp, bool BlueFirst>
void ColourToGray(const uint8_t* s, uint8_t* d, uint32_t w) {
  for (uint32_t x = 0; x < w; ++x, s += SrcBpp) d[x] = static_cast<uint8_t>(GrayOfPixel(s, BlueFirst));
}

template <unsigned SrcBpp, unsigned DstBpp>
void ColourKeepOrder(const uint8_t* s, uint8_t* d, uint32_t w) {
  for (uint32_t x = 0; x < w; ++x, s += SrcBpp, d += DstBpp) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
  }
}

// Exchanges the first and third channel. The exchange is its own inverse, so this one function
// serves both BGR to RGB and RGB to BGR.
template <unsigned SrcBpp, unsigned DstBpp>
void ColourSwapOrder(const uint8_t* s, uint8_t* d, uint32_t w) {
  for (uint32_t x = 0; x < w; ++x, s += SrcBpp, d += DstBpp) {
    d[0] = s[2];
    d[1] = s[1];
    d[2] = s[0];
  }
}

template <unsigned SrcBpp, unsigned DstBpp>
RowConverter ColourToColour(bool sameOrder) {
  return sameOrder ? ColourKeepOrder<SrcBpp, DstBpp> : ColourSwapOrder<SrcBpp, DstBpp>;
}

// Types differ and neither is binary.
RowConverter PickConverter(uint32_t srcType, uint32_t dstType) {
  const uint32_t sb = BytesPerPixel(srcType), db = BytesPerPixel(dstType);
  // The destination can't be gray or binary here, so it has either 3 or 4 bytes per pixel.
  if (srcType == KXBASE_IMGTYPE_GRAY) return db == 3 ? GrayToColour<3> : GrayToColour<4>;
  const bool blueFirst = IsBlueFirst(srcType);
  if (dstType == KXBASE_IMGTYPE_GRAY) {
    if (sb == 3) return blueFirst ? ColourToGray<3, true> : ColourToGray<3, false>;
    return blueFirst ? ColourToGray<4, true> : ColourToGray<4, false>;
  }
  // Only whether the two orders agree matters, not which of them comes first.
  const bool same = blueFirst == IsBlueFirst(dstType);
  if (sb == 3) return db == 3 ? ColourToColour<3, 3>(same) : ColourToColour<3, 4>(same);
  return db == 3 ? ColourToColour<4, 3>(same) : ColourToColour<4, 4>(same);
}

// The leftmost pixel is the highest bit of its byte: x = 10 is in byte 1, shifted down by 7 - 2 =
// 5.
inline bool BitAt(const uint8_t* row, uint64_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// Changes one bit and keeps its seven neighbours, which may lie outside the region being copied. x
// = 10 uses mask 0x20 in byte 1.
inline void SetBit(uint8_t* row, uint64_t x, bool on) {
  const uint8_t mask = static_cast<uint8_t>(0x80u >> (x & 7));
  if (on)
    row[x >> 3] |= mask;
  else
    row[x >> 3] &= static_cast<uint8_t>(~mask);
}

void BinaryRowToBinary(const uint8_t* s, uint32_t sx, uint8_t* d, uint32_t dx, uint32_t w) {
  // With both starts on a byte boundary, whole bytes can be copied. For w = 19 that is 2 bytes,
  // and pixels 16 to 18 go bit by bit so that the rest of the last byte survives.
  if ((sx & 7) == 0 && (dx & 7) == 0) {
    const uint32_t whole = w >> 3;
    std::memcpy(d + (dx >> 3), s + (sx >> 3), whole);
    for (uint32_t x = whole * 8; x < w; ++x) SetBit(d, uint64_t(dx) + x, BitAt(s, uint64_t(sx) + x));
    return;
  }
  // With either start inside a byte, each pixel is moved on its own.
  for (uint32_t x = 0; x < w; ++x) SetBit(d, uint64_t(dx) + x, BitAt(s, uint64_t(sx) + x));
}

}  // namespace

uint32_t BitsPerPixel(uint32_t type) {
  // Indexed by the type's number, hence the IsValidType test before the access.
  static const uint32_t bits[] = {0, 1, 8, 24, 24, 32, 32};
  return IsValidType(type) ? bits[type] : 0;
}

// Binary gives 0, as 1 / 8 is cut, so code that steps by this value must handle binary images
// apart.
uint32_t BytesPerPixel(uint32_t type) { return BitsPerPixel(type) / 8; }

// right and bottom are exclusive, and an empty region is refused. Together the comparisons also
// keep left and top inside the image.
bool IsRoiValid(const KxImageRoi& roi, uint32_t width, uint32_t height) {
  return roi.left < roi.right && roi.right <= width && roi.top < roi.bottom && roi.bottom <= height;
}

bool AllocatedWidthStep(uint32_t width, uint32_t type, uint32_t* widthStep) {
  const uint64_t bits = BitsPerPixel(type);
  // Rows are rounded up to whole 32-bit words: 10 binary pixels take 4 bytes, 5 pixels of 24 bits
  // take 16. The 64-bit product can't overflow for a 32-bit width.
  const uint64_t step = bits == 32 ? uint64_t(width) * 4 : (uint64_t(width) * bits + 31) / 32 * 4;
  // The limit keeps the step within a signed 32-bit integer. *widthStep is left unset on failure.
  if (step >= (uint64_t(1) << 31)) return false;
  *widthStep = static_cast<uint32_t>(step);
  return true;
}

// Describes existing pixels without copying them, so data must outlive the returned image. The
// region is the whole picture and the resolution 96 dpi until the caller changes them.
KxImage_ WrapPixels(uint8_t* data, uint32_t width, uint32_t height, uint32_t type,
                    uint32_t widthStep, uint32_t origin) {
  KxImage_ image{};
  image.data = data;
  image.dataSize = uint64_t(widthStep) * height;
  image.width = width;
  image.height = height;
  image.type = type;
  image.widthStep = widthStep;
  image.origin = origin;
  image.roi = WholeRoi(width, height);
  image.xDpi = image.yDpi = 96;
  return image;
}

void CopyImagePixels(const KxImage_& src, const KxImageRoi& srcRoi, KxImage_& dst,
                     const KxImageRoi& dstRoi) {
  if (src.type == KXBASE_IMGTYPE_BINARY || dst.type == KXBASE_IMGTYPE_BINARY) {
    CopyImageBinary(src, srcRoi, dst, dstRoi);
    return;
  }
  // The size comes from srcRoi alone; dstRoi gives just the top left corner, so the caller must
  // make sure that an area of this size fits there.
  const uint32_t w = RoiWidth(srcRoi), h = RoiHeight(srcRoi);
  const uint32_t sb = BytesPerPixel(src.type), db = BytesPerPixel(dst.type);
  const uint8_t* s = PictureRow(src, srcRoi.top) + uint64_t(srcRoi.left) * sb;
  uint8_t* d = PictureRow(dst, dstRoi.top) + uint64_t(dstRoi.left) * db;
  // The steps are signed, so the two images may run through memory in opposite directions and
  // still be copied picture row by picture row.
  const ptrdiff_t ss = PictureRowStep(src), ds = PictureRowStep(dst);
  if (src.type == dst.type) {
    const size_t span = size_t(w) * sb;
    // Equal types keep all their bytes, a fourth channel included. memmove allows source and
    // destination of a row to overlap.
    for (uint32_t y = 0; y < h; ++y, s += ss, d += ds) std::memmove(d, s, span);
    return;
  }
  // Chosen once for the whole copy, so the row loops carry no test of the type.
  const RowConverter convert = PickConverter(src.type, dst.type);
  for (uint32_t y = 0; y < h; ++y, s += ss, d += ds) convert(s, d, w);
}

void CopyImageBinary(const KxImage_& src, const KxImageRoi& srcRoi, KxImage_& dst,
                     const KxImageRoi& dstRoi) {
  const uint32_t w = RoiWidth(srcRoi), h = RoiHeight(srcRoi);
  const uint8_t* s = PictureRow(src, srcRoi.top);
  uint8_t* d = PictureRow(dst, dstRoi.top);
  const ptrdiff_t ss = PictureRowStep(src), ds = PictureRowStep(dst);
  for (uint32_t y = 0; y < h; ++y, s += ss, d += ds) {
    // At least one side is binary here; CopyImagePixels takes the other pairs. As there, the size
    // comes from srcRoi.
    if (src.type == KXBASE_IMGTYPE_BINARY && dst.type == KXBASE_IMGTYPE_BINARY) {
      BinaryRowToBinary(s, srcRoi.left, d, dstRoi.left, w);
    } else if (src.type == KXBASE_IMGTYPE_BINARY) {
      const uint32_t db = BytesPerPixel(dst.type);
      uint8_t* p = d + uint64_t(dstRoi.left) * db;
      for (uint32_t x = 0; x < w; ++x, p += db) {
        const uint8_t v = BitAt(s, uint64_t(srcRoi.left) + x) ? 255 : 0;
        p[0] = v;
        // A gray destination has one byte per pixel, so writing further would spill into the next
        // pixel.
        if (db >= 3) p[1] = p[2] = v;
      }
    } else {
      const uint32_t sb = BytesPerPixel(src.type);
      const bool blueFirst = IsBlueFirst(src.type);
      const uint8_t* p = s + uint64_t(srcRoi.left) * sb;
      uint32_t x = 0;
      if ((dstRoi.left & 7) == 0) {  // whole destination bytes at once
        uint8_t* out = d + (dstRoi.left >> 3);
        for (; x + 8 <= w; x += 8) {
          unsigned byte = 0;
          // The shift by 7 yields 1 from gray 128 up and 0 for 127 and below, the same threshold
          // as in the loop after this one. The first of the eight pixels ends in the highest bit.
          for (unsigned b = 0; b < 8; ++b, p += sb)
            byte = byte << 1 | ((sb == 1 ? p[0] : GrayOfPixel(p, blueFirst)) >> 7);
          *out++ = static_cast<uint8_t>(byte);
        }
      }
      // Goes on where the byte loop stopped: with w = 19 and an aligned start, x is 16 and three
      // pixels remain. With an unaligned start x is still 0 and all pixels pass here.
      for (; x < w; ++x, p += sb) {
        const uint32_t gray = sb == 1 ? p[0] : GrayOfPixel(p, blueFirst);
        SetBit(d, uint64_t(dstRoi.left) + x, gray >= 128);
      }
    }
  }
}

}  // namespace kxbase
