// A fixed rectangle kept of each page.
#include "imgproc/image_apply_custom_crop.h"

#include <algorithm>
#include <cstdint>

namespace kx::imgproc {

CImageApplyCustomCrop::CImageApplyCustomCrop(int x, int y, int width, int height)
    : x_(x), y_(y), width_(width), height_(height) {}

void CImageApplyCustomCrop::apply(cv::Mat& page, int) {
  if (page.empty()) return;
  // In 64 bits: x + width must not overflow for settings near the int limits.
  const int64_t left = std::max<int64_t>(x_, 0);
  const int64_t top = std::max<int64_t>(y_, 0);
  const int64_t right = std::min<int64_t>(int64_t{x_} + width_, page.cols);
  const int64_t bottom = std::min<int64_t>(int64_t{y_} + height_, page.rows);
  if (right - left <= 0 || bottom - top <= 0) {
    page.release();
    return;
  }
  page = page(cv::Rect(static_cast<int>(left), static_cast<int>(top),
                       static_cast<int>(right - left), static_cast<int>(bottom - top)))
             .clone();
}

}  // namespace kx::imgproc
