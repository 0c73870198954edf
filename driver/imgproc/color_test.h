// Whether a page shows any colour.
#pragma once

#include <opencv2/core.hpp>

namespace kx::imgproc {

// On a quarter-size sample of the saturation: colourful when more than 0.1% of
// the pixels are strongly saturated (220 to 255), or more than 3% at least
// moderately (50 to 255). Pages without exactly 3 channels are not colourful.
bool is_colourful(const cv::Mat& page);

}  // namespace kx::imgproc
