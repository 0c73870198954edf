// A new image from a decoded picture: region, natural type, origin and dpi.
#include "image_from_picture.h"

#include "image_natural_type.h"
#include "image_object.h"

#include <cmath>

namespace kxbase {
namespace {

// Turns a decoded picture, or a region of it, into a new image object of the requested type.
// CreateImageFromPicture fills in the defaults, creates the image, wraps the decoded pixels as a
// source without copying them and leaves the conversion to CopyImagePixels. The caller's handle is
// set only once all of this has succeeded.
uint32_t RoundDpi(double dpi) {
  // Halves go up: 71.5 gives 72, 71.4 gives 71.
  const double v = std::trunc(dpi + 0.5);
  if (!(v >= 0)) return 0;  // NaN or negative
  // The bound is tested before the cast, which is undefined for a double out of range.
  return v >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(v);
}

uint32_t TypeOfLayout(PixelLayout layout) {
  return layout == PixelLayout::Gray8 ? KXBASE_IMGTYPE_GRAY
         : layout == PixelLayout::Bgr ? KXBASE_IMGTYPE_BGR
                                      : KXBASE_IMGTYPE_BGRA;
}

// A picture without alpha drawn into a 32-bit image is opaque.
void MakeOpaque(KxImage_& image) {
  for (uint32_t y = 0; y < image.height; ++y) {
    uint8_t* p = PictureRow(image, y) + 3;
    for (uint32_t x = 0; x < image.width; ++x, p += 4) *p = 255;
  }
}

}  // namespace

uint32_t NaturalTypeOfPicture(const DecodedPicture& picture) {
  // An indexed Gray8 picture is not settled here: its colour table may hold nothing but black and
  // white, which makes it binary.
  if (picture.gray16 || (picture.layout == PixelLayout::Gray8 && !picture.indexed)) return KXBASE_IMGTYPE_GRAY;
  if (picture.indexed) return NaturalTypeOfPalette(picture.palette.data(), uint32_t(picture.palette.size()));
  return picture.layout == PixelLayout::Bgra ? KXBASE_IMGTYPE_BGRA : KXBASE_IMGTYPE_BGR;
}

int CreateImageFromPicture(const DecodedPicture& picture, const KxImageRoi* roi, uint32_t type,
                           uint32_t origin, KxImage* image) {
  const KxImageRoi region = roi != nullptr ? *roi : WholeRoi(picture.width, picture.height);
  if (!IsRoiValid(region, picture.width, picture.height)) return KXBASE_ERR_INVALIDARG;
  if (type == 0) type = NaturalTypeOfPicture(picture);
  if (origin == 0) origin = KXBASE_IMGORIGIN_TOP;
  KxImage made = nullptr;
  const int rc = KxBase_CreateImage(RoiWidth(region), RoiHeight(region), type, origin, &made);
  if (rc != KXBASE_ERR_OK) return rc;
  const uint32_t srcType = TypeOfLayout(picture.layout);
  // Decoded rows are taken as packed, top row first, with no padding between them.
  const KxImage_ source = WrapPixels(const_cast<uint8_t*>(picture.pixels.data()), picture.width, picture.height,
                                     srcType, picture.width * picture.BytesPerPixel(), KXBASE_IMGORIGIN_TOP);
  // The alpha bytes are filled before the copy, so the copy must leave them alone when its source
  // has no alpha.
  if (HasAlpha(type) && !HasAlpha(srcType)) MakeOpaque(*made);
  CopyImagePixels(source, region, *made, made->roi);
  made->xDpi = RoundDpi(picture.xDpi);
  made->yDpi = RoundDpi(picture.yDpi);
  *image = made;
  return KXBASE_ERR_OK;
}

}  // namespace kxbase
