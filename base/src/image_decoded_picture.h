// What every decoder hands over: the picture's pixels top-down in one of
// three layouts, its colour table when it is indexed, its resolution.
#pragma once

#include <winhandles/dib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kxbase {

enum class PixelLayout { Gray8, Bgr, Bgra };

struct DecodedPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  PixelLayout layout = PixelLayout::Bgr;
  std::vector<uint8_t> pixels;  // rows of width * BytesPerPixel(layout), no padding
  bool indexed = false;         // palette holds the picture's colour table
  std::vector<RGBQUAD> palette;
  bool gray16 = false;  // 16-bit gray source (pixels hold the high bytes)
  double xDpi = 96;
  double yDpi = 96;

  uint8_t* Row(uint32_t y) { return pixels.data() + size_t(y) * width * BytesPerPixel(); }
  uint32_t BytesPerPixel() const { return layout == PixelLayout::Gray8 ? 1 : layout == PixelLayout::Bgr ? 3 : 4; }
};

// Bounds a decoder keeps to before it allocates.
struct DecodeLimits {
  uint64_t maxPixels;
};

constexpr DecodeLimits kDefaultDecodeLimits{uint64_t(1) << 28};

// Sizes the pixel buffer; false when the picture is empty, over the limits or
// the memory cannot be had.
bool AllocatePicture(DecodedPicture* picture, uint32_t width, uint32_t height, PixelLayout layout,
                     const DecodeLimits& limits);

// Writes indices through a colour table: gray levels when every entry is gray,
// else BGR. Indices past the table give black.
class PaletteMapper {
 public:
  explicit PaletteMapper(const std::vector<RGBQUAD>& palette);
  PixelLayout Layout() const { return gray_ ? PixelLayout::Gray8 : PixelLayout::Bgr; }
  void Put(uint8_t* row, uint32_t x, uint32_t index) const {
    const RGBQUAD& c = table_[index & 0xFF];
    if (gray_) {
      row[x] = c.rgbRed;
    } else {
      uint8_t* p = row + size_t(x) * 3;
      p[0] = c.rgbBlue;
      p[1] = c.rgbGreen;
      p[2] = c.rgbRed;
    }
  }

 private:
  RGBQUAD table_[256] = {};
  bool gray_ = true;
};

// Gray palette of 2^bits evenly spaced levels.
std::vector<RGBQUAD> GrayPalette(unsigned bits);

// Each decoder: false when the data is not a picture it can read completely.
bool DecodeBmp(const uint8_t* data, size_t size, const DecodeLimits& limits, DecodedPicture* picture);
bool DecodePng(const uint8_t* data, size_t size, const DecodeLimits& limits, DecodedPicture* picture);
bool DecodeJpeg(const uint8_t* data, size_t size, const DecodeLimits& limits, DecodedPicture* picture);
bool DecodeTiff(const uint8_t* data, size_t size, const DecodeLimits& limits, DecodedPicture* picture);
bool DecodeGif(const uint8_t* data, size_t size, const DecodeLimits& limits, DecodedPicture* picture);

// Picks the decoder by the data's signature.
bool DecodePicture(const uint8_t* data, size_t size, const DecodeLimits& limits, DecodedPicture* picture);

}  // namespace kxbase
