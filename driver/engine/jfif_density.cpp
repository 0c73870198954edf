#include "engine/jfif_density.h"

#include "../kx_scanner.h"

#include <opencv2/imgcodecs.hpp>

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

bool has_jfif_app0(const std::vector<uint8_t>& jpeg) {
  static const uint8_t head[] = {0xFF, 0xD8, 0xFF, 0xE0};
  return jpeg.size() >= app0_size && memcmp(jpeg.data(), head, sizeof(head)) == 0 &&
         memcmp(jpeg.data() + 6, "JFIF", 5) == 0;
}

}  // namespace

bool set_jfif_density(std::vector<uint8_t>& jpeg, int dpi_x, int dpi_y) {
  if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return false;
  if (!has_jfif_app0(jpeg)) {
    static const uint8_t app0[] = {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01,
                                   0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
    jpeg.insert(jpeg.begin() + 2, app0, app0 + sizeof(app0));
  }
  jpeg[unit_at] = 1;  // dots per inch
  put_u16(&jpeg[x_density_at], dpi_x);
  put_u16(&jpeg[y_density_at], dpi_y);
  return true;
}

int encode_jpeg(const cv::Mat& page, int quality, int dpi_x, int dpi_y, std::vector<uint8_t>& out) {
  out.clear();
  if (page.empty()) return SCANNER_ERR_NO_DATA;
  try {
    if (!cv::imencode(".jpg", page, out, {cv::IMWRITE_JPEG_QUALITY, quality})) out.clear();
  } catch (const cv::Exception&) {
    out.clear();
  }
  if (out.empty() || !set_jfif_density(out, dpi_x, dpi_y)) {
    out.clear();
    return SCANNER_ERR_NO_DATA;
  }
  return SCANNER_ERR_OK;
}
