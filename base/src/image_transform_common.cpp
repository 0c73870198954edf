// What the image transforms share: argument checks and the detour of binary images through gray.
#include "image_transform_common.h"

namespace kxbase {

// Checks the destination of a transform and runs transforms on binary images, whose pixels have no
// byte of their own, by way of gray copies. TransformBinary expands the source region, transforms
// it and packs the result into the destination last, so source and destination may be one image
// and a failed allocation leaves the destination untouched.
int CheckDestination(const KxImage_& src, const KxImage_& dst, TransformShape shape) {
  if (dst.type != src.type) return KXBASE_ERR_NOTSUPPORT;
  const uint32_t w = RoiWidth(src.roi), h = RoiHeight(src.roi);
  const bool swapped = shape == TransformShape::Swapped;
  if (RoiWidth(dst.roi) != (swapped ? h : w) || RoiHeight(dst.roi) != (swapped ? w : h))
    return KXBASE_ERR_NOTSUPPORT;
  return KXBASE_ERR_OK;
}

int TransformBinary(const KxImage_& src, KxImage_& dst, TransformShape shape, PixelTransform transform) {
  const uint32_t w = RoiWidth(src.roi), h = RoiHeight(src.roi);
  KxImage first = nullptr;
  int rc = KxBase_CreateImage(w, h, KXBASE_IMGTYPE_GRAY, src.origin, &first);
  if (rc != KXBASE_ERR_OK) return rc;
  CopyImageBinary(src, src.roi, *first, first->roi);
  first->xDpi = src.xDpi;
  first->yDpi = src.yDpi;
  // The transform gets one image as both arguments here, so same-size transforms must work in
  // place.
  if (shape == TransformShape::SameSize) {
    transform(*first, *first);
    CopyImageBinary(*first, first->roi, dst, dst.roi);
  } else {
    KxImage second = nullptr;
    // Width and height change places: a 300 x 200 region needs a 200 x 300 target.
    rc = KxBase_CreateImage(h, w, KXBASE_IMGTYPE_GRAY, src.origin, &second);
    if (rc == KXBASE_ERR_OK) {
      transform(*first, *second);
      CopyImageBinary(*second, second->roi, dst, dst.roi);
      KxBase_DestroyImage(second);
    }
  }
  // Reached on both outcomes, with rc still holding any failure to create the second image.
  KxBase_DestroyImage(first);
  return rc;
}

}  // namespace kxbase
