// Pages as top-down pixel rows, read from a packed DIB, a BMP file, memory
// strips or scanimage's PNM output, to compare what each road delivered.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <twain/twain_types.h>

namespace ds_test {

struct page {
  int width = 0;
  int height = 0;
  int channels = 0;            // 1 or 3
  std::vector<uint8_t> pixels;  // top-down, RGB or gray, no padding
  bool operator==(const page& o) const {
    return width == o.width && height == o.height && channels == o.channels && pixels == o.pixels;
  }
};

// A packed DIB: BITMAPINFOHEADER, palette, rows bottom-up in BGR order.
inline page from_dib(const uint8_t* dib) {
  Twpp::BITMAPINFOHEADER h;
  memcpy(&h, dib, sizeof(h));
  page p;
  p.width = h.biWidth;
  p.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  p.channels = h.biBitCount == 24 ? 3 : 1;
  const size_t palette = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : 1u << h.biBitCount) * 4 : 0;
  const size_t stride = (static_cast<size_t>(p.width) * h.biBitCount + 31) / 32 * 4;
  const uint8_t* rows = dib + h.biSize + palette;
  p.pixels.resize(static_cast<size_t>(p.width) * p.height * p.channels);
  for (int y = 0; y < p.height; ++y) {
    const uint8_t* row = rows + stride * static_cast<size_t>(h.biHeight > 0 ? p.height - 1 - y : y);
    uint8_t* out = p.pixels.data() + static_cast<size_t>(y) * p.width * p.channels;
    for (int x = 0; x < p.width; ++x) {
      if (p.channels == 3) {
        out[3 * x] = row[3 * x + 2];
        out[3 * x + 1] = row[3 * x + 1];
        out[3 * x + 2] = row[3 * x];
      } else {
        out[x] = row[x];
      }
    }
  }
  return p;
}

inline page from_bmp_file(const std::string& bytes) {
  if (bytes.size() < 54) return page{};
  return from_dib(reinterpret_cast<const uint8_t*>(bytes.data()) + 14);
}

// Rows top-down in RGB order with stride bytes each.
inline page from_rows(const std::vector<uint8_t>& rows, int width, int height, int channels, size_t stride) {
  page p{width, height, channels, {}};
  const size_t used = static_cast<size_t>(width) * channels;
  for (int y = 0; y < height && y * stride + used <= rows.size(); ++y)
    p.pixels.insert(p.pixels.end(), rows.begin() + static_cast<long>(y * stride),
                    rows.begin() + static_cast<long>(y * stride + used));
  return p;
}

// P6 or P5 with maxval 255, or P4 (one bit a pixel, 1 black) as gray 0 and 255.
inline page from_pnm(const std::string& bytes) {
  page p;
  size_t at = 0;
  auto token = [&]() {
    while (at < bytes.size()) {
      if (bytes[at] == '#') {
        while (at < bytes.size() && bytes[at] != '\n') ++at;
      } else if (isspace(static_cast<unsigned char>(bytes[at]))) {
        ++at;
      } else {
        break;
      }
    }
    const size_t start = at;
    while (at < bytes.size() && !isspace(static_cast<unsigned char>(bytes[at]))) ++at;
    return bytes.substr(start, at - start);
  };
  const std::string magic = token();
  if (magic != "P6" && magic != "P5" && magic != "P4") return p;
  p.channels = magic == "P6" ? 3 : 1;
  p.width = std::stoi(token());
  p.height = std::stoi(token());
  if (magic != "P4") token();
  ++at;
  if (magic != "P4") {
    p.pixels.assign(bytes.begin() + static_cast<long>(at), bytes.end());
    return p;
  }
  const size_t stride = (static_cast<size_t>(p.width) + 7) / 8;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const size_t byte = at + y * stride + x / 8;
      const bool black = byte < bytes.size() && (static_cast<uint8_t>(bytes[byte]) >> (7 - x % 8)) & 1;
      p.pixels.push_back(black ? 0 : 255);
    }
  return p;
}

}  // namespace ds_test
