// What a PDF page needs of a JPEG stream, read from its markers without
// decoding it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pdflib {

struct JpegHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t components = 0; // 1 gray, 3 colour
  double xDpi = 72;        // from JFIF; 72 without a usable one
  double yDpi = 72;
};

// False for anything but a baseline, extended or progressive Huffman stream
// of 8-bit samples with one or three components and a known height.
bool ReadJpegHeader(const uint8_t* data, size_t size, JpegHeader* header);

}  // namespace pdflib
