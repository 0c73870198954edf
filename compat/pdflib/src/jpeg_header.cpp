// JPEG marker walk: the frame header and the JFIF resolution.
#include "jpeg_header.h"

namespace pdflib {

namespace {

uint32_t Be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

// JFIF density: unit 1 dots per inch, 2 dots per centimetre, else (or a
// zero density) 72 dpi, as the image is then without a resolution.
void ReadJfif(const uint8_t* seg, size_t len, JpegHeader* h) {
  static const uint8_t kJfif[5] = {'J', 'F', 'I', 'F', 0};
  if (len < 12) return;
  for (int i = 0; i < 5; ++i)
    if (seg[i] != kJfif[i]) return;
  const uint8_t unit = seg[7];
  const uint32_t x = Be16(seg + 8), y = Be16(seg + 10);
  if ((unit != 1 && unit != 2) || x == 0 || y == 0) return;
  const double perInch = unit == 1 ? 1.0 : 2.54;
  h->xDpi = x * perInch;
  h->yDpi = y * perInch;
}

}  // namespace

bool ReadJpegHeader(const uint8_t* data, size_t size, JpegHeader* header) {
  if (data == nullptr || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
  JpegHeader h;
  size_t at = 2;
  while (at < size) {
    if (data[at] != 0xFF) return false;
    while (at < size && data[at] == 0xFF) ++at;  // fill bytes
    if (at >= size) return false;
    const uint8_t marker = data[at++];
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (marker == 0xD9 || marker == 0xDA) return false;                  // no frame before the scan
    if (size - at < 2) return false;
    const size_t len = Be16(data + at);
    if (len < 2 || size - at < len) return false;
    const uint8_t* seg = data + at + 2;
    const size_t segLen = len - 2;
    if (marker == 0xE0) {
      ReadJfif(seg, segLen, &h);
    } else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      // Frames PDF's DCT filter takes: baseline, extended and progressive
      // Huffman; not lossless, hierarchical or arithmetic ones.
      if (marker > 0xC2 || segLen < 6) return false;
      h.height = Be16(seg + 1);
      h.width = Be16(seg + 3);
      h.components = seg[5];
      if (seg[0] != 8 || h.width == 0 || h.height == 0 || (h.components != 1 && h.components != 3)) return false;
      *header = h;
      return true;
    }
    at += len;
  }
  return false;
}

}  // namespace pdflib
