#include "engine/bmp_source.h"

#include "../kx_scanner.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr size_t file_header_size = 14;
constexpr size_t info_header_size = 40;

uint16_t u16_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t u32_at(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
int32_t i32_at(const uint8_t* p) { return static_cast<int32_t>(u32_at(p)); }

uint64_t row_bytes(const bmp_info_header& h) {
  return (static_cast<uint64_t>(h.width) * h.bit_count + 31) / 32 * 4;
}

int dpi_of(int32_t pels_per_meter) {
  return static_cast<int>(static_cast<float>(pels_per_meter) / 39.37f + 0.5f);
}

}  // namespace

int read_bmp_bytes(const uint8_t* bytes, size_t size, bmp_source& out) {
  if (!bytes || size <= file_header_size + info_header_size) return SCANNER_ERR_DATA_DAMAGED;
  if (bytes[0] != 'B' || bytes[1] != 'M') return SCANNER_ERR_DATA_DAMAGED;
  const uint32_t file_size = u32_at(bytes + 2);
  const uint32_t pixel_offset = u32_at(bytes + 10);
  const uint32_t info_size = u32_at(bytes + 14);
  if (size < file_size || size < pixel_offset || info_size < info_header_size ||
      pixel_offset < file_header_size + static_cast<uint64_t>(info_size))
    return SCANNER_ERR_DATA_DAMAGED;

  const uint8_t* info = bytes + file_header_size;
  bmp_info_header h;
  h.width = i32_at(info + 4);
  h.height = i32_at(info + 8);
  h.bit_count = u16_at(info + 14);
  const uint32_t compression = u32_at(info + 16);
  h.x_pels_per_meter = i32_at(info + 24);
  h.y_pels_per_meter = i32_at(info + 28);
  if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN || h.x_pels_per_meter < 0 ||
      h.y_pels_per_meter < 0)
    return SCANNER_ERR_DATA_DAMAGED;
  if (compression != 0 || (h.bit_count != 1 && h.bit_count != 8 && h.bit_count != 24))
    return SCANNER_ERR_DEVICE_NOT_SUPPORT;
  const uint64_t rows = static_cast<uint64_t>(h.height < 0 ? -static_cast<int64_t>(h.height)
                                                           : h.height);
  if (row_bytes(h) * rows > size - pixel_offset) return SCANNER_ERR_DATA_DAMAGED;

  out.header = h;
  out.pixels.assign(bytes + pixel_offset, bytes + size);
  out.dpi_x = dpi_of(h.x_pels_per_meter);
  out.dpi_y = dpi_of(h.y_pels_per_meter);
  return SCANNER_ERR_OK;
}

int read_bmp_file(const std::string& path, bmp_source& out) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(fopen(path.c_str(), "rb"), fclose);
  if (!file) return SCANNER_ERR_OPEN_FILE_FAILED;
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  size_t got;
  while ((got = fread(chunk, 1, sizeof(chunk), file.get())) > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  if (ferror(file.get())) return SCANNER_ERR_OPEN_FILE_FAILED;
  return read_bmp_bytes(bytes.data(), bytes.size(), out);
}

cv::Mat dib_to_mat(const bmp_info_header& header, const uint8_t* rows, bool bottom_up,
                   bool invert) {
  const int height = header.height < 0 ? -header.height : header.height;
  const int width = header.width;
  const size_t stride = static_cast<size_t>(row_bytes(header));
  cv::Mat page(height, width, header.bit_count <= 8 ? CV_8UC1 : CV_8UC3);
  const uint8_t one = invert ? 0 : 255;
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = rows + stride * static_cast<size_t>(bottom_up ? height - 1 - y : y);
    uint8_t* dst = page.ptr<uint8_t>(y);
    if (header.bit_count < 8) {
      for (int x = 0; x < width; ++x)
        dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1 ? one : static_cast<uint8_t>(255 - one);
    } else if (header.bit_count == 8 && invert) {
      for (int x = 0; x < width; ++x) dst[x] = static_cast<uint8_t>(255 - src[x]);
    } else {
      memcpy(dst, src, static_cast<size_t>(width) * page.channels());
    }
  }
  return page;
}
