// Writing the scan resolution into the JFIF header of encoded JPEG pages.
#include "engine/jfif_density.h"


#include <algorithm>
#include <cstring>

namespace {

// Offsets in a stream that starts with SOI and then the JFIF APP0 segment.
constexpr size_t app0_size = 20;  // SOI, marker, length, "JFIF\0", version, unit, densities
constexpr size_t unit_at = 13;
constexpr size_t x_density_at = 14;
constexpr size_t y_density_at = 16;

void put_u16(uint8_t* p, int value) {
  const int v = std::clamp(value, 0, 0xFFFF);
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

bool has_jfif_app0(const uint8_t* jpeg, size_t size) {
  static const uint8_t head[] = {0xFF, 0xD8, 0xFF, 0xE0};
  return size >= app0_size && memcmp(jpeg, head, sizeof(head)) == 0 &&
         memcmp(jpeg + 6, "JFIF", 5) == 0;
}

void write_density(uint8_t* jpeg, int dpi_x, int dpi_y) {
  jpeg[unit_at] = 1;  // dots per inch
  put_u16(jpeg + x_density_at, dpi_x);
  put_u16(jpeg + y_density_at, dpi_y);
}

}  // namespace

bool set_jfif_density(std::vector<uint8_t>& jpeg, int dpi_x, int dpi_y) {
  if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return false;
  if (!has_jfif_app0(jpeg.data(), jpeg.size())) {
    static const uint8_t app0[] = {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01,
                                   0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
    jpeg.insert(jpeg.begin() + 2, app0, app0 + sizeof(app0));
  }
  write_density(jpeg.data(), dpi_x, dpi_y);
  return true;
}

bool set_jfif_density(uint8_t* jpeg, size_t size, int dpi_x, int dpi_y) {
  if (!has_jfif_app0(jpeg, size)) return false;
  write_density(jpeg, dpi_x, dpi_y);
  return true;
}
