// The frame of a one-strip little-endian TIFF file around CCITT Group 4 data.
#pragma once

#include <cstdint>
#include <vector>

// The page's Group 4 strip stands at strip_offset; the header goes at 0 and
// the directory at directory_offset. The tags match the driver's own Group 4
// files: 1 bit per pixel, white is zero, most significant bit first, one strip.
struct group4_tiff {
  group4_tiff(uint32_t width, uint32_t height, uint32_t dpi, uint32_t strip_bytes);

  static constexpr uint64_t strip_offset = 8;
  std::vector<uint8_t> header;
  std::vector<uint8_t> directory;
  uint64_t directory_offset = 0;
  uint64_t total = 0;  // bytes of the whole file
};
