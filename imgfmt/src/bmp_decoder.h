// Our BMP decoder: header analysis that allocates nothing for the pixels,
// then decoding into 32-bit RGBA rows, top row first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kximgfmt {

struct BmpPaletteEntry {
  uint8_t red, green, blue;
};

struct BmpAnalysis {
  uint32_t width = 0;
  uint32_t height = 0;  // positive also for top-down files
  bool topDown = false;
  uint16_t bitCount = 0;
  uint32_t compression = 0;  // 0 for a core header
  int32_t xPelsPerMeter = 0;
  int32_t yPelsPerMeter = 0;
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha (16 and 32 bits)
  std::vector<BmpPaletteEntry> palette;
  size_t pixelOffset = 0;
};

// Largest picture decoded, in pixels (a 1 GiB RGBA block).
constexpr uint64_t kBmpMaxPixels = uint64_t(1) << 28;

// Headers only: false for anything that is not a BMP this decoder reads, or
// a picture above kBmpMaxPixels.
bool BmpAnalyse(const uint8_t* data, size_t size, BmpAnalysis* analysis);

// Whether the pixel data is all there (uncompressed rows), or decodes to its
// end (RLE): checked before a full-size buffer is made for it.
bool BmpDataComplete(const uint8_t* data, size_t size, const BmpAnalysis& analysis);

// Fills width x height x 4 bytes (zeroed by the caller) with RGBA rows, top
// row first; false when the pixel data ends early.
bool BmpDecode(const uint8_t* data, size_t size, const BmpAnalysis& analysis, uint8_t* rgba);

}  // namespace kximgfmt
