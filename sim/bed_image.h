// A sheet as the sensor sees it on the scanner's dark bed: turned by the
// angle it was fed at, with bed showing around it, so the host's deskew and
// crop have something to act on.
#pragma once

#include <opencv2/core.hpp>

namespace kxsim {

// The sheet turned by `skew_deg` (counter-clockwise) about its centre, on a
// dark bed reaching `frame` pixels beyond its turned outline. Unchanged when
// both are 0.
cv::Mat lay_on_bed(const cv::Mat& sheet, double skew_deg, int frame);

}  // namespace kxsim
