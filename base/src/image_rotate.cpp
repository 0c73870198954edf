// Quarter turns, with and without a mirror, into a distinct destination whose
// region is H wide and W high. Source pixel (sx, sy) lands on destination
// (dx, dy) = (sy or H-1-sy, sx or W-1-sx).
#include "image_transform_common.h"

#include <cstring>

using namespace kxbase;

namespace {

// Strips of 32 source columns, worked in blocks of 256 rows: each destination
// row then takes 256 pixels in a run while the block's source lines stay in
// cache (measured on an A4 page: 32-row blocks take half as long again).
constexpr uint32_t kStrip = 32;
constexpr uint32_t kRowBlock = 256;

inline uint8_t* RegionRow(const KxImage_& image, uint32_t y, uint32_t bpp) {
  return PictureRow(image, image.roi.top + y) + uint64_t(image.roi.left) * bpp;
}

template <unsigned Bpp, bool FlipX, bool FlipY>
void QuarterTurn(const KxImage_& src, KxImage_& dst) {
  const uint32_t w = RoiWidth(src.roi), h = RoiHeight(src.roi);
  const ptrdiff_t srcStep = PictureRowStep(src);
  const uint8_t* srcRows[kRowBlock];
  for (uint32_t x0 = 0; x0 < w; x0 += kStrip) {
    const uint32_t n = w - x0 < kStrip ? w - x0 : kStrip;
    for (uint32_t y0 = 0; y0 < h; y0 += kRowBlock) {
      const uint32_t m = h - y0 < kRowBlock ? h - y0 : kRowBlock;
      const uint8_t* s = RegionRow(src, y0, Bpp) + uint64_t(x0) * Bpp;
      for (uint32_t j = 0; j < m; ++j, s += srcStep) srcRows[j] = s;
      const ptrdiff_t dStep = FlipX ? -ptrdiff_t(Bpp) : ptrdiff_t(Bpp);
      for (uint32_t k = 0; k < n; ++k) {
        const uint32_t sx = x0 + k;
        uint8_t* d = RegionRow(dst, FlipY ? w - 1 - sx : sx, Bpp) + (FlipX ? ptrdiff_t(h - 1 - y0) * Bpp : ptrdiff_t(y0) * Bpp);
        for (uint32_t j = 0; j < m; ++j, d += dStep) std::memcpy(d, srcRows[j] + k * Bpp, Bpp);
      }
    }
  }
}

template <bool FlipX, bool FlipY>
void QuarterTurnAny(const KxImage_& src, KxImage_& dst) {
  switch (BytesPerPixel(src.type)) {
    case 1: QuarterTurn<1, FlipX, FlipY>(src, dst); break;
    case 3: QuarterTurn<3, FlipX, FlipY>(src, dst); break;
    default: QuarterTurn<4, FlipX, FlipY>(src, dst); break;
  }
}

int RunQuarterTurn(KxImage source, KxImage destination, PixelTransform transform) {
  if (source == nullptr || destination == nullptr || source == destination) return KXBASE_ERR_INVALIDARG;
  const int rc = CheckDestination(*source, *destination, TransformShape::Swapped);
  if (rc != KXBASE_ERR_OK) return rc;
  if (source->type == KXBASE_IMGTYPE_BINARY)
    return TransformBinary(*source, *destination, TransformShape::Swapped, transform);
  transform(*source, *destination);
  return KXBASE_ERR_OK;
}

}  // namespace

extern "C" {

KXBASE_API int KxBase_ImageRotateLeft(KxImage source, KxImage destination) {
  return RunQuarterTurn(source, destination, QuarterTurnAny<false, true>);
}

KXBASE_API int KxBase_ImageRotateRight(KxImage source, KxImage destination) {
  return RunQuarterTurn(source, destination, QuarterTurnAny<true, false>);
}

KXBASE_API int KxBase_ImageRotateLeftMirror(KxImage source, KxImage destination) {
  return RunQuarterTurn(source, destination, QuarterTurnAny<true, true>);
}

KXBASE_API int KxBase_ImageRotateRightMirror(KxImage source, KxImage destination) {
  return RunQuarterTurn(source, destination, QuarterTurnAny<false, false>);
}

}  // extern "C"
