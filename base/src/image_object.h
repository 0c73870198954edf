// The image object behind the KxImage handle and the routines the image
// exports share.
#pragma once

#include "KxBase.h"

#include <cstddef>
#include <cstdint>

struct KxImage_ {
  HBITMAP bitmap;     // DIB section holding the pixels, or null
  uint8_t* data;
  uint64_t dataSize;  // widthStep * height
  uint32_t ownsData;  // 1: data is a heap block freed with the image
  uint32_t width;
  uint32_t height;
  uint32_t type;
  uint32_t widthStep;
  uint32_t origin;
  KxImageRoi roi;
  uint32_t xDpi;
  uint32_t yDpi;
};

namespace kxbase {

inline bool IsValidType(uint32_t type) { return type >= 1 && type <= 6; }
inline bool IsValidOrigin(uint32_t origin) { return origin == 1 || origin == 2; }

uint32_t BitsPerPixel(uint32_t type);
// Bytes per pixel of types 2 to 6 (binary has none).
uint32_t BytesPerPixel(uint32_t type);
inline bool HasAlpha(uint32_t type) { return type == 5 || type == 6; }
inline bool IsBlueFirst(uint32_t type) { return type == 3 || type == 5; }

bool IsRoiValid(const KxImageRoi& roi, uint32_t width, uint32_t height);
inline KxImageRoi WholeRoi(uint32_t width, uint32_t height) { return {0, 0, width, height}; }
inline uint32_t RoiWidth(const KxImageRoi& r) { return r.right - r.left; }
inline uint32_t RoiHeight(const KxImageRoi& r) { return r.bottom - r.top; }

// Row size of a library-allocated image; false when it cannot be held
// (reaches 2^31).
bool AllocatedWidthStep(uint32_t width, uint32_t type, uint32_t* widthStep);

// Start of picture row y (0 = top) and the signed step to the next row down.
inline uint8_t* PictureRow(const KxImage_& image, uint32_t y) {
  uint64_t row = image.origin == KXBASE_IMGORIGIN_TOP ? y : image.height - 1u - y;
  return image.data + row * image.widthStep;
}
inline ptrdiff_t PictureRowStep(const KxImage_& image) {
  return image.origin == KXBASE_IMGORIGIN_TOP ? static_cast<ptrdiff_t>(image.widthStep)
                                               : -static_cast<ptrdiff_t>(image.widthStep);
}

// Same-size regions; pixels outside them are neither read nor written.
void CopyImagePixels(const KxImage_& src, const KxImageRoi& srcRoi, KxImage_& dst,
                     const KxImageRoi& dstRoi);
void CopyImageBinary(const KxImage_& src, const KxImageRoi& srcRoi, KxImage_& dst,
                     const KxImageRoi& dstRoi);

// A descriptor over memory the image does not own (no bitmap, no free).
KxImage_ WrapPixels(uint8_t* data, uint32_t width, uint32_t height, uint32_t type,
                    uint32_t widthStep, uint32_t origin);

}  // namespace kxbase
