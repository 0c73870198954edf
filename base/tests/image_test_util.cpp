/*
 * Reads and writes single pixels of library images in picture coordinates, where y = 0 is the top
 * row whatever the order in memory. A pixel access first fetches the image info, then lets RowOf
 * turn y into a row address, and last picks a bit or a run of bytes by type. Images of opposite
 * origin can thus be compared pixel by pixel.
 */
#include "image_test_util.h"

#include <gtest/gtest.h>

ImagePtr MakeImage(uint32_t width, uint32_t height, uint32_t type, uint32_t origin) {
  KxImage image = nullptr;
  int rc = KxBase_CreateImage(width, height, type, origin, &image);
  if (rc != KXBASE_ERR_OK) ADD_FAILURE() << "KxBase_CreateImage failed with " << rc;
  return ImagePtr(image);
}

KxImageInfo InfoOf(KxImage image) {
  KxImageInfo info{};
  EXPECT_EQ(KxBase_GetImageInfo(image, &info), KXBASE_ERR_OK);
  return info;
}

uint32_t BytesPerPixelOf(uint32_t type) {
  // Indexed by type, which must be at most 6. Binary has 0 because eight pixels share a byte, so
  // callers handle it first.
  static const uint32_t bytes[] = {0, 0, 1, 3, 3, 4, 4};
  return bytes[type];
}

static uint8_t* RowOf(KxImage image, const KxImageInfo& info, uint32_t y) {
  uint8_t* data = nullptr;
  KxBase_GetImageData(image, &data);
  // Other origins store the bottom row first: with height 4, picture row 0 is memory row 3.
  uint64_t row = info.origin == KXBASE_IMGORIGIN_TOP ? y : info.height - 1 - y;
  return data + row * info.widthStep;
}

std::vector<uint8_t> PixelAt(KxImage image, uint32_t x, uint32_t y) {
  KxImageInfo info = InfoOf(image);
  const uint8_t* row = RowOf(image, info, y);
  // The leftmost pixel is the high bit: x = 10 reads byte 1 shifted right by 5.
  if (info.type == KXBASE_IMGTYPE_BINARY) return {static_cast<uint8_t>((row[x / 8] >> (7 - x % 8)) & 1)};
  uint32_t bpp = BytesPerPixelOf(info.type);
  return std::vector<uint8_t>(row + x * bpp, row + (x + 1) * bpp);
}

void SetPixel(KxImage image, uint32_t x, uint32_t y, const std::vector<uint8_t>& value) {
  KxImageInfo info = InfoOf(image);
  uint8_t* row = RowOf(image, info, y);
  if (info.type == KXBASE_IMGTYPE_BINARY) {
    uint8_t mask = static_cast<uint8_t>(0x80 >> (x % 8));
    row[x / 8] = value[0] ? (row[x / 8] | mask) : (row[x / 8] & ~mask);
    return;
  }
  uint32_t bpp = BytesPerPixelOf(info.type);
  for (uint32_t i = 0; i < bpp; ++i) row[x * bpp + i] = value[i];
}

void FillRandom(KxImage image, std::mt19937& rng) {
  KxImageInfo info = InfoOf(image);
  uint8_t* data = nullptr;
  KxBase_GetImageData(image, &data);
  // Covers whole rows of widthStep bytes, padding included.
  for (uint64_t i = 0; i < uint64_t(info.widthStep) * info.height; ++i) data[i] = static_cast<uint8_t>(rng());
}

bool SamePixels(KxImage a, KxImage b) {
  KxImageInfo ia = InfoOf(a), ib = InfoOf(b);
  if (ia.width != ib.width || ia.height != ib.height || ia.type != ib.type) return false;
  for (uint32_t y = 0; y < ia.height; ++y)
    for (uint32_t x = 0; x < ia.width; ++x)
      if (PixelAt(a, x, y) != PixelAt(b, x, y)) return false;
  return true;
}
