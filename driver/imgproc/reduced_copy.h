// Scaled-down working copies for measuring.
#pragma once

#include <opencv2/core.hpp>

namespace kx::imgproc {

// The image resized by the factor in both directions, as OpenCV sizes it from
// the factor; a dimension that would round to 0 is kept at 1, so pages of a
// few pixels are measured instead of refused.
cv::Mat reduced_copy(const cv::Mat& image, double factor, int interpolation);

}  // namespace kx::imgproc
