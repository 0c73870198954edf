// Helpers shared by the image tests: owned handles, pixel access in picture
// coordinates, random fill.
#pragma once

#include "KxBase.h"

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

struct ImageDeleter {
  void operator()(KxImage_* image) const { KxBase_DestroyImage(image); }
};
using ImagePtr = std::unique_ptr<KxImage_, ImageDeleter>;

// Fails the current test (ADD_FAILURE) and returns null when creation fails.
ImagePtr MakeImage(uint32_t width, uint32_t height, uint32_t type, uint32_t origin);
KxImageInfo InfoOf(KxImage image);
uint32_t BytesPerPixelOf(uint32_t type);

// Pixel (x, y) of the picture, as its bytes (one value 0/1 for binary).
std::vector<uint8_t> PixelAt(KxImage image, uint32_t x, uint32_t y);
void SetPixel(KxImage image, uint32_t x, uint32_t y, const std::vector<uint8_t>& value);
void FillRandom(KxImage image, std::mt19937& rng);

// Every pixel of both whole images equal (row padding ignored).
bool SamePixels(KxImage a, KxImage b);
