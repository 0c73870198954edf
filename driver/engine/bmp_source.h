// The BMP image that the format conversion starts from: a file, read once
// into one buffer, or the bytes of a file image handed over in memory, used
// where they lie. Every header field that decides how much is read is
// checked against the bytes that are really there.
#pragma once

#include <array>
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
  const uint8_t* pixels = nullptr;  // the stored rows, inside file or the caller's bytes
  size_t stride = 0;                // bytes per stored row
  int dpi_x = 0;
  int dpi_y = 0;
  // Gray level of each 8-bit index through the palette (the luminance of a
  // coloured entry); indices the palette does not hold keep their own value.
  std::array<uint8_t, 256> gray{};
  bool gray_is_identity = true;
  std::vector<uint8_t> file;  // the whole file when read from disk

  int rows() const { return header.height < 0 ? -header.height : header.height; }
  // Row y of the page: with bottom_up the last stored row comes first,
  // whatever the sign of the height (the target decides the order).
  const uint8_t* row(int y, bool bottom_up) const {
    const int stored = bottom_up ? rows() - 1 - y : y;
    return pixels + stride * static_cast<size_t>(stored);
  }
};

// SCANNER_ERR_OK, SCANNER_ERR_DATA_DAMAGED for a header that does not fit the
// bytes, or SCANNER_ERR_DEVICE_NOT_SUPPORT for a bitmap other than
// uncompressed 1, 8 or 24 bits per pixel. The bytes must outlive out.
int read_bmp_bytes(const uint8_t* bytes, size_t size, bmp_source& out);
// As read_bmp_bytes, and SCANNER_ERR_OPEN_FILE_FAILED when the file cannot be read.
int read_bmp_file(const std::string& path, bmp_source& out);
