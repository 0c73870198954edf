// A caller's tone curve applied to gray or colour pages.
#include "imgproc/image_apply_custom_gamma.h"

#include <cstring>

#include <opencv2/core.hpp>

namespace kx::imgproc {

CImageApplyCustomGamma::CImageApplyCustomGamma(const uint8_t* table, int length) {
  for (int v = 0; v < 256; ++v) {
    gray_[v] = static_cast<uint8_t>(v);
    colour_[3 * v] = colour_[3 * v + 1] = colour_[3 * v + 2] = static_cast<uint8_t>(v);
  }
  if (table == nullptr) return;
  if (length == 256) std::memcpy(gray_, table, sizeof gray_);
  if (length == 768) std::memcpy(colour_, table, sizeof colour_);
}

void CImageApplyCustomGamma::apply(cv::Mat& page, int) {
  if (page.channels() == 3) {
    // A 3-channel table holds the same interleaved layout: one lookup per channel.
    cv::LUT(page, cv::Mat(1, 256, CV_8UC3, colour_), page);
  } else {
    cv::LUT(page, cv::Mat(1, 256, CV_8UC1, gray_), page);
  }
}

}  // namespace kx::imgproc
