// Images and DIB-section bitmaps.
#include "image_dib_section.h"
#include "image_natural_type.h"
#include "image_object.h"

#include <cmath>
#include <cstdlib>

using namespace kxbase;

namespace {

uint32_t TypeOfBitCount(WORD bits) {
  switch (bits) {
    case 1: return KXBASE_IMGTYPE_BINARY;
    case 8: return KXBASE_IMGTYPE_GRAY;
    case 24: return KXBASE_IMGTYPE_BGR;
    default: return KXBASE_IMGTYPE_BGRA;
  }
}

// Pixels per metre to dots per inch, cut toward zero.
uint32_t DpiOfPelsPerMeter(LONG ppm) {
  // Zero or a negative value means that the resolution is not known, which is passed on as 0.
  if (ppm <= 0) return 0;
  // 3780 / 39.37 is 96.01 and gives 96, while 3779 gives 95.98 and is cut to 95.
  return static_cast<uint32_t>(std::trunc(ppm / 39.37));
}

}  // namespace

extern "C" {

KXBASE_API int KxBase_CreateImageFromHBITMAP(HBITMAP bitmap, const KxImageRoi* roi, uint32_t type,
                                             uint32_t origin, KxImage* image) {
  if (bitmap == nullptr || image == nullptr) return KXBASE_ERR_INVALIDARG;
  if (!IsDibSection(bitmap)) return KXBASE_ERR_NOTSUPPORT;
  const BITMAPINFOHEADER& h = bitmap->header;
  const uint32_t width = static_cast<uint32_t>(h.biWidth);
  // Negated in 64 bits, because the lowest 32-bit height has no positive counterpart in 32 bits.
  const uint32_t height = static_cast<uint32_t>(h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight);
  const KxImageRoi region = roi != nullptr ? *roi : WholeRoi(width, height);
  if (!IsRoiValid(region, width, height)) return KXBASE_ERR_INVALIDARG;

  const uint32_t srcType = TypeOfBitCount(h.biBitCount);
  uint32_t widthStep = 0;
  // DIB rows are padded to four bytes, as this step is: 5 pixels of 24 bits take 15 bytes and step
  // by 16.
  AllocatedWidthStep(width, srcType, &widthStep);
  // source only borrows the bitmap's pixels; the copy happens in CopyImagePixels below. A negative
  // biHeight marks the top row as first in memory.
  const KxImage_ source = WrapPixels(static_cast<uint8_t*>(bitmap->bits), width, height, srcType,
                                     widthStep, h.biHeight < 0 ? KXBASE_IMGORIGIN_TOP : KXBASE_IMGORIGIN_BOTTOM);
  // Type 0 asks for the type that suits the bitmap: by depth above 8 bits, by the colours of the
  // palette otherwise.
  if (type == 0) {
    type = h.biBitCount == 32 ? KXBASE_IMGTYPE_BGRA
           : h.biBitCount > 8 ? KXBASE_IMGTYPE_BGR
                              : NaturalTypeOfPalette(bitmap->colors, bitmap->colorCount);
  }
  // Built in a local first, so that *image is not written by this function when creation fails.
  KxImage made = nullptr;
  const int rc = KxBase_CreateImage(RoiWidth(region), RoiHeight(region), type, origin, &made);
  if (rc != KXBASE_ERR_OK) return rc;
  CopyImagePixels(source, region, *made, made->roi);
  made->xDpi = DpiOfPelsPerMeter(h.biXPelsPerMeter);
  made->yDpi = DpiOfPelsPerMeter(h.biYPelsPerMeter);
  *image = made;
  return KXBASE_ERR_OK;
}

KXBASE_API int KxBase_GetHBITMAPOfImage(KxImage image, HBITMAP* bitmap) {
  // The handle given out is the image's own, not a copy.
  if (image == nullptr || bitmap == nullptr) return KXBASE_ERR_INVALIDARG;
  *bitmap = image->bitmap;
  return KXBASE_ERR_OK;
}

// The bitmap argument is not written, so callers must go by the return code.
KXBASE_API int KxBase_CreateHBITMAPFromImage(KxImage, HBITMAP*) { return KXBASE_ERR_NOTIMPL; }

KXBASE_API int KxBase_CreateDIBFromImage(KxImage, HGLOBAL*) { return KXBASE_ERR_NOTIMPL; }

}  // extern "C"
