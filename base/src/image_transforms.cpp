// Flip, mirror, half turn, grayscale and inversion of a region, in place or
// into a separate destination.
#include "image_transform_common.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace kxbase;

namespace {

// Region row y of an image, from the left edge of the region.
inline uint8_t* RegionRow(const KxImage_& image, uint32_t y) {
  // Needs whole bytes per pixel, so binary images must not get here; they come as gray temporaries
  // instead.
  return PictureRow(image, image.roi.top + y) + uint64_t(image.roi.left) * BytesPerPixel(image.type);
}

template <unsigned Bpp>
inline void CopyPixel(uint8_t* d, const uint8_t* s) {
  // The size is a compile-time constant, so the copy can become a few plain moves.
  std::memcpy(d, s, Bpp);
}

template <unsigned Bpp>
inline void SwapPixels(uint8_t* a, uint8_t* b) {
  uint8_t t[Bpp];
  std::memcpy(t, a, Bpp);
  std::memcpy(a, b, Bpp);
  std::memcpy(b, t, Bpp);
}

// Reverses the pixel order of a row into another row (in == out allowed).
template <unsigned Bpp>
void MirrorRow(const uint8_t* in, uint8_t* out, uint32_t w) {
  // The same row needs swaps, since a plain copy would overwrite pixels not yet read. Rows that
  // overlap without being equal are not supported.
  if (in == out) {
    // Works inwards from both ends: with w = 5 it swaps 0 with 4 and 1 with 3, and pixel 2 stays.
    // w must be at least 1, as w - 1 is unsigned.
    for (uint32_t a = 0, b = w - 1; a < b; ++a, --b) SwapPixels<Bpp>(out + a * Bpp, out + b * Bpp);
    return;
  }
  for (uint32_t x = 0; x < w; ++x) CopyPixel<Bpp>(out + (w - 1 - x) * Bpp, in + x * Bpp);
}

// Picks the pixel size once per row, so that the inner loops run with a fixed one.
void MirrorRowAny(const uint8_t* in, uint8_t* out, uint32_t w, uint32_t bpp) {
  switch (bpp) {
    case 1: MirrorRow<1>(in, out, w); break;
    case 3: MirrorRow<3>(in, out, w); break;
    default: MirrorRow<4>(in, out, w); break;
  }
}

void Flip(const KxImage_& src, KxImage_& dst) {
  const uint32_t h = RoiHeight(src.roi);
  const size_t span = size_t(RoiWidth(src.roi)) * BytesPerPixel(src.type);
  // The address of the image object tells in-place work from a copy.
  if (&src == &dst) {
    // Only half the rows are visited, since going on would swap them back. With h = 5, rows 0 and
    // 4 and rows 1 and 3 change places, and row 2 stays.
    for (uint32_t y = 0; y < h / 2; ++y)
      std::swap_ranges(RegionRow(dst, y), RegionRow(dst, y) + span, RegionRow(dst, h - 1 - y));
    return;
  }
  for (uint32_t y = 0; y < h; ++y) std::memcpy(RegionRow(dst, h - 1 - y), RegionRow(src, y), span);
}

void Mirror(const KxImage_& src, KxImage_& dst) {
  const uint32_t w = RoiWidth(src.roi), h = RoiHeight(src.roi), bpp = BytesPerPixel(src.type);
  // Needs no in-place branch, as each row stays at its height and MirrorRow copes with equal rows.
  for (uint32_t y = 0; y < h; ++y) MirrorRowAny(RegionRow(src, y), RegionRow(dst, y), w, bpp);
}

void Rotate180(const KxImage_& src, KxImage_& dst) {
  const uint32_t w = RoiWidth(src.roi), h = RoiHeight(src.roi), bpp = BytesPerPixel(src.type);
  if (&src != &dst) {
    // A half turn is a flip and a mirror in one: row y lands mirrored on row h - 1 - y.
    for (uint32_t y = 0; y < h; ++y) MirrorRowAny(RegionRow(src, y), RegionRow(dst, h - 1 - y), w, bpp);
    return;
  }
  const size_t span = size_t(w) * bpp;
  for (uint32_t y = 0; y < h / 2; ++y) {
    uint8_t* top = RegionRow(dst, y);
    uint8_t* bottom = RegionRow(dst, h - 1 - y);
    // Whole rows are exchanged first and then mirrored where they lie, which needs no row buffer.
    std::swap_ranges(top, top + span, bottom);
    MirrorRowAny(top, top, w, bpp);
    MirrorRowAny(bottom, bottom, w, bpp);
  }
  // With an odd height the middle row has no partner and is only mirrored: for h = 5 that is row
  // 2.
  if (h % 2 != 0) MirrorRowAny(RegionRow(dst, h / 2), RegionRow(dst, h / 2), w, bpp);
}

void Reverse(const KxImage_& src, KxImage_& dst) {
  const uint32_t h = RoiHeight(src.roi);
  const size_t span = size_t(RoiWidth(src.roi)) * BytesPerPixel(src.type);
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* s = RegionRow(src, y);
    uint8_t* d = RegionRow(dst, y);
    // Each byte v becomes 255 - v, so 100 turns into 155, and a second run restores it. The cast
    // drops the high bits that ~ sets after promotion to int.
    for (size_t i = 0; i < span; ++i) d[i] = static_cast<uint8_t>(~s[i]);
  }
}

// Colour types only.
void Grayscale(const KxImage_& src, KxImage_& dst) {
  const uint32_t w = RoiWidth(src.roi), h = RoiHeight(src.roi), bpp = BytesPerPixel(src.type);
  const bool blueFirst = IsBlueFirst(src.type);
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* s = RegionRow(src, y);
    uint8_t* d = RegionRow(dst, y);
    for (uint32_t x = 0; x < w; ++x, s += bpp, d += bpp) {
      // Both are read before the pixel is written, because in place s and d are the same bytes.
      const uint32_t b = blueFirst ? s[0] : s[2], r = blueFirst ? s[2] : s[0];
      // The weights add up to 256, so white stays 255 and nothing overflows a byte. Pure red gives
      // 76 * 255 >> 8 = 75. In place, the fourth byte of a 32-bit pixel keeps its value.
      d[0] = d[1] = d[2] = static_cast<uint8_t>((30 * b + 150 * s[1] + 76 * r) >> 8);
    }
  }
}

// The shape shared by the transforms whose destination is optional.
int RunSameSize(KxImage source, KxImage destination, PixelTransform transform) {
  if (source == nullptr) return KXBASE_ERR_INVALIDARG;
  // A null destination means in place, and so does passing the source itself.
  KxImage_& dst = destination != nullptr ? *destination : *source;
  // In place the type and size match by definition, so there is nothing to check.
  if (&dst != source) {
    const int rc = CheckDestination(*source, dst, TransformShape::SameSize);
    if (rc != KXBASE_ERR_OK) return rc;
  }
  // The transforms address whole bytes, so binary pixels take the detour through gray.
  if (source->type == KXBASE_IMGTYPE_BINARY)
    return TransformBinary(*source, dst, TransformShape::SameSize, transform);
  transform(*source, dst);
  return KXBASE_ERR_OK;
}

}  // namespace

extern "C" {

// Turns the region upside down; left and right stay.
KXBASE_API int KxBase_ImageFlip(KxImage source, KxImage destination) {
  return RunSameSize(source, destination, Flip);
}

// Exchanges left and right; the rows stay at their height.
KXBASE_API int KxBase_ImageMirror(KxImage source, KxImage destination) {
  return RunSameSize(source, destination, Mirror);
}

KXBASE_API int KxBase_ImageRotate180(KxImage source, KxImage destination) {
  return RunSameSize(source, destination, Rotate180);
}

KXBASE_API int KxBase_ReverseImage(KxImage source, KxImage destination) {
  return RunSameSize(source, destination, Reverse);
}

// Does not go through RunSameSize, because gray and binary sources must not reach Grayscale, which
// writes three bytes per pixel.
KXBASE_API int KxBase_ImageGrayscale(KxImage source, KxImage destination) {
  if (source == nullptr) return KXBASE_ERR_INVALIDARG;
  const bool inPlace = destination == nullptr || destination == source;
  if (!inPlace) {
    // The destination must have the source's type, so a colour image stays a colour image with
    // three equal channels.
    const int rc = CheckDestination(*source, *destination, TransformShape::SameSize);
    if (rc != KXBASE_ERR_OK) return rc;
  }
  if (source->type == KXBASE_IMGTYPE_GRAY || source->type == KXBASE_IMGTYPE_BINARY) {
    // Already gray: a separate destination receives the region unchanged.
    if (!inPlace) CopyImagePixels(*source, source->roi, *destination, destination->roi);
    return KXBASE_ERR_OK;
  }
  Grayscale(*source, inPlace ? *source : *destination);
  return KXBASE_ERR_OK;
}

}  // extern "C"
