// The bilinear affine warp of colour pages, in one pass and without maps.
#pragma once

#include <opencv2/core.hpp>

namespace kx::imgproc {

// Draws `source` through the forward affine transform `m` (2x3) into every
// pixel of `target`, bilinear, black outside the source: the same samples as
// cv::warpAffine(source, target, m, target.size(), INTER_LINEAR,
// BORDER_CONSTANT, 0), computed without OpenCV's intermediate coordinate and
// weight maps (gathering from them is slow on current processors). Pages
// other than 8-bit three-channel go through cv::warpAffine.
void warp_affine_linear(const cv::Mat& source, cv::Mat& target, const cv::Mat& m);

}  // namespace kx::imgproc
