// The decoded picture every decoder hands over: allocation, palette mapping, decoding by format.
#include "image_decoded_picture.h"

#include <cstring>
#include <new>

namespace kxbase {

bool AllocatePicture(DecodedPicture* picture, uint32_t width, uint32_t height, PixelLayout layout,
                     const DecodeLimits& limits) {
  if (width == 0 || height == 0 || uint64_t(width) * height > limits.maxPixels) return false;
  // The image made from it must be able to hold the row too.
  if (width > INT32_MAX || height > INT32_MAX) return false;
  picture->width = width;
  picture->height = height;
  picture->layout = layout;
  try {
    picture->pixels.assign(size_t(width) * height * picture->BytesPerPixel(), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

PaletteMapper::PaletteMapper(const std::vector<RGBQUAD>& palette) {
  const size_t n = palette.size() < 256 ? palette.size() : 256;
  for (size_t i = 0; i < n; ++i) {
    table_[i] = palette[i];
    if (palette[i].rgbRed != palette[i].rgbGreen || palette[i].rgbGreen != palette[i].rgbBlue) gray_ = false;
  }
}

std::vector<RGBQUAD> GrayPalette(unsigned bits) {
  const unsigned count = 1u << bits;
  std::vector<RGBQUAD> palette(count);
  for (unsigned i = 0; i < count; ++i) {
    const BYTE v = static_cast<BYTE>(i * 255 / (count - 1));
    palette[i] = RGBQUAD{v, v, v, 0};
  }
  return palette;
}

bool DecodePicture(const uint8_t* data, size_t size, const DecodeLimits& limits, DecodedPicture* picture) {
  static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (data == nullptr || size < 4) return false;
  if (data[0] == 'B' && data[1] == 'M') return DecodeBmp(data, size, limits, picture);
  if (size >= 8 && std::memcmp(data, kPng, 8) == 0) return DecodePng(data, size, limits, picture);
  if (data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return DecodeJpeg(data, size, limits, picture);
  // Classic and big TIFF, both byte orders.
  if ((data[0] == 'I' && data[1] == 'I' && (data[2] == 42 || data[2] == 43) && data[3] == 0) ||
      (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && (data[3] == 42 || data[3] == 43)))
    return DecodeTiff(data, size, limits, picture);
  if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
    return DecodeGif(data, size, limits, picture);
  // ICO, EMF, WMF and everything else are not read.
  return false;
}

}  // namespace kxbase
