// The crop's fringe correction and deskew warp spread over a few threads.
#pragma once

#include <opencv2/core.hpp>

namespace kx::imgproc {

// Corrects the fringes of `box` (a part of a colour page, in place) in
// `threads` bands of rows: the same rows as one pass over it gives.
void correct_fringes(const cv::Mat& box, int threads);

// Warps `source` into every pixel of `target` as warp_affine_linear does. When
// `fringe_box` is not empty, the fringes of that part of the source are
// corrected first, each row just before the warp reads it where the bands
// allow, and the whole box is corrected when it returns. The target's rows
// go to `threads` bands, each drawn on its own thread; every thread has ended
// when it returns. The target and the source come out as with one thread.
void deskew_with_fringes(cv::Mat& source, cv::Mat& target, const cv::Mat& m,
                         const cv::Rect& fringe_box, int threads);

}  // namespace kx::imgproc
