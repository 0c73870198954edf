// Writes one page as a single-strip TIFF file image in memory, through
// libtiff. CCITT Group 4 packs a gray page at a threshold; without
// compression the samples are stored as they are (gray as white-is-zero,
// three channels as RGB).
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

class tiff_writer {
 public:
  enum { none = 1, ccitt_group4 = 4 };

  tiff_writer(int threshold, int dpi, int compression)
      : threshold_(threshold), dpi_(dpi), compression_(compression) {}

  // The whole TIFF file image; SCANNER_ERR_OK, SCANNER_ERR_INVALID_PARAMETER
  // for a Group 4 page with more than one channel, or
  // SCANNER_ERR_WRITE_FILE_FAILED when libtiff refuses a tag or a row.
  int write(const cv::Mat& page, std::vector<uint8_t>& out) const;

 private:
  int threshold_;
  int dpi_;
  int compression_;
};

// The data of the first strip of a TIFF file image (the Group 4 bytes of a
// page from tiff_writer); SCANNER_ERR_DATA_DAMAGED when the image has none.
int read_converted_file(const std::vector<uint8_t>& tiff, std::vector<uint8_t>& strip);
