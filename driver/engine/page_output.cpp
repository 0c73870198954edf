#include "engine/image_processor.h"

#include "../kx_scanner.h"
#include "platform/scanner_log.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>

namespace {

// OpenCV's encoders take blue-green-red.
cv::Mat encoder_order(const cv::Mat& rgb_page) {
  if (rgb_page.channels() != 3) return rgb_page;
  cv::Mat bgr;
  cv::cvtColor(rgb_page, bgr, cv::COLOR_RGB2BGR);
  return bgr;
}

}  // namespace

int encode_image(const std::string& extension, const cv::Mat& page, std::vector<uint8_t>& out) {
  out.clear();
  if (page.empty()) return SCANNER_ERR_NO_DATA;
  try {
    if (!cv::imencode(extension, encoder_order(page), out) || out.empty()) return SCANNER_ERR_NO_DATA;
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
  if (pages_.empty()) {
    log_printf(LOG_LEVEL_DEBUG, "No image output in image_process!\n");
    return;
  }
  // The second and later pages go beside the first: "name(1).ext", "name(2).ext".
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? path : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? std::string() : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  const std::string base = name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  for (size_t i = 0; i < pages_.size(); ++i) {
    char number[24] = "";
    if (i > 0) snprintf(number, sizeof(number), "(%zu)", i);
    try {
      cv::imwrite(i == 0 ? path : folder + base + number + extension,
                  rgb_order_ ? encoder_order(pages_[i]) : pages_[i]);
    } catch (const cv::Exception&) {
      // A dump for diagnosis; a page that cannot be written is skipped.
    }
  }
}
