// Scaled-down working copies for measuring.
#include "imgproc/reduced_copy.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

namespace kx::imgproc {

cv::Mat reduced_copy(const cv::Mat& image, double factor, int interpolation) {
  cv::Mat result;
  // Rounded to nearest, only to find out whether a side would vanish.
  const int width = cv::saturate_cast<int>(image.cols * factor);
  const int height = cv::saturate_cast<int>(image.rows * factor);
  if (width > 0 && height > 0) {
    cv::resize(image, result, cv::Size(), factor, factor, interpolation);
  } else {
    // A 2000 x 3 strip at factor 0.1 would come to 200 x 0, which cv::resize refuses, so it
    // becomes 200 x 1.
    cv::resize(image, result, cv::Size(std::max(width, 1), std::max(height, 1)), 0, 0, interpolation);
  }
  return result;
}

}  // namespace kx::imgproc
