// Writes one page as a single-strip TIFF through libtiff, to a file or as a
// file image in memory, row by row from the caller's rows. CCITT Group 4
// takes rows packed 1 bit per pixel (1 is black); without compression the
// samples are stored as they are (gray as white-is-zero, three channels as RGB).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class tiff_writer {
 public:
  enum { none = 1, ccitt_group4 = 4 };
  // Row y of the page, ready to store; null stops the writing as a failure.
  using row_source = std::function<const uint8_t*(int y)>;

  tiff_writer(int width, int height, int channels, int dpi, int compression)
      : width_(width), height_(height), channels_(channels), dpi_(dpi), compression_(compression) {}

  // SCANNER_ERR_OK, SCANNER_ERR_CREATE_FILE_FAILED when the file cannot be
  // made, or SCANNER_ERR_WRITE_FILE_FAILED when libtiff refuses a tag or a row.
  int write_file(const char* path, const row_source& rows) const;
  // The whole TIFF file image; results as write_file.
  int write_memory(std::vector<uint8_t>& out, const row_source& rows) const;

 private:
  int write(void* tif, const row_source& rows) const;

  int width_;
  int height_;
  int channels_;
  int dpi_;
  int compression_;
};

// The data of the first strip of a TIFF file image (the Group 4 bytes of a
// page from tiff_writer); SCANNER_ERR_DATA_DAMAGED when the image has none.
int read_converted_file(std::vector<uint8_t>& tiff, std::vector<uint8_t>& strip);
