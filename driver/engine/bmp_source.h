// The BMP image that the format conversion starts from: a file, or the bytes
// of a file image handed over in memory. Every header field that decides how
// much is read is checked against the bytes that are really there.
#pragma once

#include <opencv2/core.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct bmp_info_header {
  int32_t width = 0;
  int32_t height = 0;  // negative for rows stored top first
  uint16_t bit_count = 0;
  int32_t x_pels_per_meter = 0;
  int32_t y_pels_per_meter = 0;
};

struct bmp_source {
  bmp_info_header header;
  std::vector<uint8_t> pixels;  // from the pixel offset to the end of the image
  int dpi_x = 0;
  int dpi_y = 0;
};

// SCANNER_ERR_OK, SCANNER_ERR_DATA_DAMAGED for a header that does not fit the
// bytes, or SCANNER_ERR_DEVICE_NOT_SUPPORT for a bitmap other than
// uncompressed 1, 8 or 24 bits per pixel.
int read_bmp_bytes(const uint8_t* bytes, size_t size, bmp_source& out);
// As read_bmp_bytes, and SCANNER_ERR_OPEN_FILE_FAILED when the file cannot be read.
int read_bmp_file(const std::string& path, bmp_source& out);

// The page of a checked bitmap: one channel up to 8 bits per pixel, three
// (in stored order) above. With bottom_up the last stored row comes first;
// invert turns 1-bit and 8-bit values into their opposite.
cv::Mat dib_to_mat(const bmp_info_header& header, const uint8_t* rows, bool bottom_up,
                   bool invert);
