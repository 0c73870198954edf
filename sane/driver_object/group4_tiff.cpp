// Writing the TIFF frame around CCITT Group 4 data.
#include "group4_tiff.h"

namespace {

// Builds the bytes that go before and after a Group 4 strip; the strip itself is not touched. The
// constructor first fixes the directory's offset from the strip length, because the header and the
// resolution pointers depend on it. It then serialises the header and the directory byte by byte
// in little-endian order, whatever the host's byte order.
constexpr uint16_t type_short = 3;
constexpr uint16_t type_long = 4;
constexpr uint16_t type_rational = 5;

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v);
  put16(out, v >> 16);
}

}  // namespace

group4_tiff::group4_tiff(uint32_t width, uint32_t height, uint32_t dpi, uint32_t strip_bytes) {
  // A directory starts on a word boundary.
  directory_offset = (strip_offset + strip_bytes + 1) / 2 * 2;
  header = {'I', 'I', 42, 0};
  put32(header, static_cast<uint32_t>(directory_offset));

  struct entry {
    uint16_t tag, type;
    uint32_t value;
  };
  const uint32_t entries = 14;
  // The two resolutions follow the directory: count, entries, next-directory word.
  const uint32_t rationals = static_cast<uint32_t>(directory_offset) + 2 + entries * 12 + 4;
  // TIFF wants entries in ascending tag order, so a new tag goes in at its sorted place and the
  // entry count grows with it.
  const entry table[entries] = {
      {256, type_long, width},       {257, type_long, height},
      {258, type_short, 1},          {259, type_short, 4},  // CCITT T.6
      {262, type_short, 0},          {266, type_short, 1},  // white is zero; MSB first
      {273, type_long, static_cast<uint32_t>(strip_offset)},
      {277, type_short, 1},          {278, type_long, height},
      {279, type_long, strip_bytes}, {282, type_rational, rationals},
      {283, type_rational, rationals + 8},
      {284, type_short, 1},          {296, type_short, 2},  // contiguous; inches
  };
  put16(directory, entries);
  for (const entry& e : table) {
    put16(directory, e.tag);
    put16(directory, e.type);
    put32(directory, 1);
    // A short fills the first two bytes of the four-byte value field, and the rest is padding.
    if (e.type == type_short) {
      put16(directory, e.value);
      put16(directory, 0);
    } else {
      put32(directory, e.value);
    }
  }
  put32(directory, 0);
  // One numerator and denominator pair per resolution, 8 bytes each, which is why the second
  // pointer is rationals + 8.
  for (int i = 0; i < 2; ++i) {
    put32(directory, dpi);
    put32(directory, 1);
  }
  total = directory_offset + directory.size();
}
