// The bilinear affine warp of colour pages, in one pass and without maps.
#pragma once

#include <opencv2/core.hpp>

#include <functional>

namespace kx::imgproc {

// Draws `source` through the forward affine transform `m` (2x3) into every
// pixel of `target`, bilinear, black outside the source: the same samples as
// cv::warpAffine(source, target, m, target.size(), INTER_LINEAR,
// BORDER_CONSTANT, 0), computed without OpenCV's intermediate coordinate and
// weight maps (gathering from them is slow on current processors). Pages
// other than 8-bit three-channel go through cv::warpAffine.
//
// `before_row`, when given, is called before each target row is drawn with
// the last source row that row reads (its lower neighbours included), so a
// caller can finish the source's rows just before they are read; it is
// called with non-decreasing rows, the last call with at least the source's
// last row that is read at all.
using source_rows_ready = std::function<void(int last_row)>;
void warp_affine_linear(const cv::Mat& source, cv::Mat& target, const cv::Mat& m,
                        const source_rows_ready& before_row = {});

}  // namespace kx::imgproc
