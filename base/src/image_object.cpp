// Image object exports: create, wrap, clone, copy, describe, destroy.
#include "image_dib_section.h"
#include "image_object.h"

#include <cstdlib>
#include <new>

using namespace kxbase;

namespace {

// Creates, wraps, copies, describes and destroys image objects. An image's pixels live in one of
// three places: a zeroed heap block, a DIB section, or memory that stays the caller's; ownsData
// and bitmap record which, and KxBase_DestroyImage frees by them. The exports that make a
// converted copy obtain their target from KxBase_CreateImage, fill it with CopyImagePixels and
// then carry the dpi over. The region stored in the image limits what cloning and copying touch.
bool IsInfoValid(const KxImageInfo& info) {
  if (info.width == 0 || info.height == 0 || !IsValidOrigin(info.origin) || !IsValidType(info.type))
    return false;
  // Rounded up to whole bytes: 10 pixels at 1 bit need 2 bytes, at 24 bits 30. The 64-bit product
  // cannot wrap. The type has to be checked first, as its bit count is used here.
  const uint64_t minStep = (uint64_t(info.width) * BitsPerPixel(info.type) + 7) / 8;
  return info.widthStep >= minStep;
}

}  // namespace

extern "C" {

KXBASE_API int KxBase_CreateImage(uint32_t width, uint32_t height, uint32_t type, uint32_t origin,
                                  KxImage* image) {
  if (image == nullptr || width == 0 || height == 0 || !IsValidOrigin(origin))
    return KXBASE_ERR_INVALIDARG;
  if (!IsValidType(type)) return KXBASE_ERR_INVALIDARG;
  uint32_t widthStep = 0;
  // The DIB header holds width and height as signed 32-bit values.
  if (!AllocatedWidthStep(width, type, &widthStep) || width > INT32_MAX || height > INT32_MAX)
    return KXBASE_ERR_INVALIDARG;
  // Both factors are below 2^31, so the product fits in 64 bits.
  const uint64_t dataSize = uint64_t(widthStep) * height;

  auto* obj = new (std::nothrow) KxImage_(WrapPixels(nullptr, width, height, type, widthStep, origin));
  if (obj == nullptr) return KXBASE_ERR_OUTOFMEMORY;
  // The two red-first types live on the heap, since a DIB section keeps its colour bytes blue
  // first.
  if (type == KXBASE_IMGTYPE_RGB || type == KXBASE_IMGTYPE_RGBA) {
    // On a 32-bit platform the size may not fit size_t; the cast would then cut it and allocate
    // too little.
    obj->data = dataSize <= SIZE_MAX ? static_cast<uint8_t*>(std::calloc(1, size_t(dataSize))) : nullptr;
    obj->ownsData = 1;
    if (obj->data == nullptr) {
      // No pixels exist yet at this point, so deleting the descriptor alone is enough.
      delete obj;
      return KXBASE_ERR_OUTOFMEMORY;
    }
  } else {
    const int rc = CreateDibSection(width, height, type, origin, dataSize, &obj->bitmap);
    if (rc != KXBASE_ERR_OK) {
      delete obj;
      return rc;
    }
    // The pixels belong to the section, so ownsData is left unset and they are released along with
    // the bitmap.
    obj->data = static_cast<uint8_t*>(obj->bitmap->bits);
  }
  *image = obj;
  return KXBASE_ERR_OK;
}

// Nothing is copied: the image points at the caller's buffer, which must outlive it and is not
// freed with it.
KXBASE_API int KxBase_CreateImageWithData(uint8_t* data, const KxImageInfo* info, KxImage* image) {
  if (data == nullptr || info == nullptr || image == nullptr) return KXBASE_ERR_INVALIDARG;
  if (!IsInfoValid(*info)) return KXBASE_ERR_INVALIDARG;
  auto* obj = new (std::nothrow)
      KxImage_(WrapPixels(data, info->width, info->height, info->type, info->widthStep, info->origin));
  if (obj == nullptr) return KXBASE_ERR_OUTOFMEMORY;
  *image = obj;
  return KXBASE_ERR_OK;
}

// Unlike KxBase_CreateImageWithData this copies the pixels, so the caller may release the buffer
// after the call.
KXBASE_API int KxBase_CreateImageFromData(const uint8_t* data, const KxImageInfo* info,
                                          const KxImageRoi* roi, uint32_t type, uint32_t origin,
                                          KxImage* image) {
  if (data == nullptr || info == nullptr || !IsInfoValid(*info)) return KXBASE_ERR_INVALIDARG;
  const KxImageRoi region = roi != nullptr ? *roi : WholeRoi(info->width, info->height);
  if (!IsRoiValid(region, info->width, info->height) || image == nullptr) return KXBASE_ERR_INVALIDARG;
  // Read only: the wrapper is never written through.
  const KxImage_ source = WrapPixels(const_cast<uint8_t*>(data), info->width, info->height,
                                     info->type, info->widthStep, info->origin);
  KxImage made = nullptr;
  // A type or origin of 0 means the same as the source's.
  const int rc = KxBase_CreateImage(RoiWidth(region), RoiHeight(region), type == 0 ? info->type : type,
                                    origin == 0 ? info->origin : origin, &made);
  if (rc != KXBASE_ERR_OK) return rc;
  CopyImagePixels(source, region, *made, made->roi);
  // KxImageInfo has no dpi, so these are the values WrapPixels gives a new descriptor.
  made->xDpi = source.xDpi;
  made->yDpi = source.yDpi;
  *image = made;
  return KXBASE_ERR_OK;
}

// Only the source's region is cloned: a 100 x 50 region of a larger image gives a 100 x 50 image.
KXBASE_API int KxBase_CloneImage(KxImage source, uint32_t type, uint32_t origin, KxImage* image) {
  if (source == nullptr || image == nullptr) return KXBASE_ERR_INVALIDARG;
  KxImage made = nullptr;
  const int rc = KxBase_CreateImage(RoiWidth(source->roi), RoiHeight(source->roi),
                                    type == 0 ? source->type : type,
                                    origin == 0 ? source->origin : origin, &made);
  if (rc != KXBASE_ERR_OK) return rc;
  CopyImagePixels(*source, source->roi, *made, made->roi);
  made->xDpi = source->xDpi;
  made->yDpi = source->yDpi;
  *image = made;
  return KXBASE_ERR_OK;
}

// Copies region to region, so the two images may differ in full size as long as their regions
// match. There is no scaling, and the destination keeps its dpi.
KXBASE_API int KxBase_CopyImage(KxImage source, KxImage destination) {
  if (source == nullptr || destination == nullptr || source == destination) return KXBASE_ERR_INVALIDARG;
  if (RoiWidth(source->roi) != RoiWidth(destination->roi) ||
      RoiHeight(source->roi) != RoiHeight(destination->roi))
    return KXBASE_ERR_NOTSUPPORT;
  CopyImagePixels(*source, source->roi, *destination, destination->roi);
  return KXBASE_ERR_OK;
}

// Pointers handed out by KxBase_GetImageData into memory the image owns end with this call.
KXBASE_API int KxBase_DestroyImage(KxImage image) {
  if (image == nullptr) return KXBASE_ERR_INVALIDARG;
  if (image->ownsData) std::free(image->data);
  // Heap and wrapped images arrive here with a null bitmap.
  DeleteDibSection(image->bitmap);
  delete image;
  return KXBASE_ERR_OK;
}

// Reports the full image; the region does not change these values.
KXBASE_API int KxBase_GetImageInfo(KxImage image, KxImageInfo* info) {
  if (image == nullptr || info == nullptr) return KXBASE_ERR_INVALIDARG;
  *info = KxImageInfo{image->width, image->height, image->type, image->widthStep, image->origin};
  return KXBASE_ERR_OK;
}

// Gives the start of the buffer, not of the region. With a bottom origin the first row there is
// the lowest one of the picture.
KXBASE_API int KxBase_GetImageData(KxImage image, uint8_t** data) {
  if (image == nullptr || data == nullptr) return KXBASE_ERR_INVALIDARG;
  *data = image->data;
  return KXBASE_ERR_OK;
}

KXBASE_API int KxBase_GetImageROI(KxImage image, KxImageRoi* roi) {
  if (image == nullptr || roi == nullptr) return KXBASE_ERR_INVALIDARG;
  *roi = image->roi;
  return KXBASE_ERR_OK;
}

// Right and bottom are exclusive, so the whole of a 100 x 50 image is 0, 0, 100, 50. A rejected
// region leaves the old one in force.
KXBASE_API int KxBase_SetImageROI(KxImage image, const KxImageRoi* roi) {
  if (image == nullptr || roi == nullptr || !IsRoiValid(*roi, image->width, image->height))
    return KXBASE_ERR_INVALIDARG;
  image->roi = *roi;
  return KXBASE_ERR_OK;
}

KXBASE_API int KxBase_ResetImageROI(KxImage image) {
  if (image == nullptr) return KXBASE_ERR_INVALIDARG;
  image->roi = WholeRoi(image->width, image->height);
  return KXBASE_ERR_OK;
}

KXBASE_API int KxBase_GetImageDpi(KxImage image, uint32_t* xDpi, uint32_t* yDpi) {
  if (image == nullptr || xDpi == nullptr || yDpi == nullptr) return KXBASE_ERR_INVALIDARG;
  *xDpi = image->xDpi;
  *yDpi = image->yDpi;
  return KXBASE_ERR_OK;
}

// Only the stored numbers change; the pixels are not resampled.
KXBASE_API int KxBase_SetImageDpi(KxImage image, uint32_t xDpi, uint32_t yDpi) {
  if (image == nullptr) return KXBASE_ERR_INVALIDARG;
  image->xDpi = xDpi;
  image->yDpi = yDpi;
  return KXBASE_ERR_OK;
}

}  // extern "C"
