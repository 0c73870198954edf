// The crop's fringe correction and deskew warp spread over a few threads.
#pragma once

#include <opencv2/core.hpp>

namespace kx::imgproc {

// Copies `box` of `source` into `target` (of the box's size). When
// `fringe_box` is not empty, the fringes of that part of the source are
// corrected in place first, each row just before it is copied. The rows go in
// bands to `threads` threads; every thread has ended when it returns, and the
// source and the target come out as with one thread.
void copy_with_fringes(const cv::Mat& source, const cv::Rect& box, cv::Mat& target,
                       const cv::Rect& fringe_box, int threads);

// Warps `source` into every pixel of `target` as warp_affine_linear does. When
// `fringe_box` is not empty, the fringes of that part of the source are
// corrected first, each row just before the warp reads it where the bands
// allow, and the whole box is corrected when it returns. The target's rows
// go in bands to `threads` threads; every thread has ended when it returns.
// The target and the source come out as with one thread.
void deskew_with_fringes(cv::Mat& source, cv::Mat& target, const cv::Mat& m,
                         const cv::Rect& fringe_box, int threads);

}  // namespace kx::imgproc
