#include "engine/image_processor.h"

#include "../kx_scanner.h"

#include <opencv2/imgcodecs.hpp>

#include <cstdio>

int encode_image(const std::string& extension, const cv::Mat& page, std::vector<uint8_t>& out) {
  out.clear();
  if (page.empty()) return SCANNER_ERR_NO_DATA;
  try {
    if (!cv::imencode(extension, page, out) || out.empty()) return SCANNER_ERR_NO_DATA;
  } catch (const cv::Exception&) {
    out.clear();
    return SCANNER_ERR_NO_DATA;
  }
  return SCANNER_ERR_OK;
}

cv::Mat mat_to_bitmap_1bit(const cv::Mat& gray, int threshold, bool invert, bool align) {
  if (gray.type() != CV_8UC1) return cv::Mat();
  int row_bytes = (gray.cols + 7) / 8;
  if (align) row_bytes = (row_bytes + 3) / 4 * 4;
  cv::Mat packed(gray.rows, row_bytes, CV_8UC1, cv::Scalar(0));
  const uint8_t below = invert ? 1 : 0;
  for (int y = 0; y < gray.rows; ++y) {
    const uint8_t* src = gray.ptr<uint8_t>(y);
    uint8_t* dst = packed.ptr<uint8_t>(y);
    for (int x = 0; x < gray.cols; ++x) {
      const uint8_t bit = src[x] < threshold ? below : static_cast<uint8_t>(below ^ 1);
      dst[x >> 3] |= static_cast<uint8_t>(bit << (7 - (x & 7)));
    }
  }
  return packed;
}

void image_processor::save_images(const std::string& path) {
  try {
    write_pages(path);
  } catch (const cv::Exception&) {
    // A dump for diagnosis; a page that cannot be written is skipped.
  }
}

void image_processor::write_pages(const std::string& path) {
  if (pages_.size() == 1) {
    cv::imwrite(path, pages_[0]);
    return;
  }
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string stem = has_ext ? path.substr(0, dot) : path;
  const std::string ext = has_ext ? path.substr(dot) : std::string(".jpg");
  for (size_t i = 0; i < pages_.size(); ++i) {
    char number[24];
    snprintf(number, sizeof(number), "_%zu", i + 1);
    cv::imwrite(stem + number + ext, pages_[i]);
  }
}
