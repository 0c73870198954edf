// Whether a page shows any colour, judged on a reduced sample.
#include "imgproc/color_test.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

namespace kx::imgproc {

bool is_colourful(const cv::Mat& page) {
  if (page.channels() != 3 || page.empty()) return false;
  // Pages under 4 pixels keep one sample row or column rather than none.
  const cv::Size quarter(std::max(page.cols / 4, 1), std::max(page.rows / 4, 1));
  cv::Mat sample;
  cv::resize(page, sample, quarter, 0, 0, cv::INTER_NEAREST);
  cv::Mat hsv;
  cv::cvtColor(sample, hsv, cv::COLOR_BGR2HSV_FULL);
  cv::Mat saturation;
  cv::extractChannel(hsv, saturation, 1);

  cv::Mat in;
  cv::inRange(saturation, 220, 255, in);
  const double strong = cv::countNonZero(in);
  cv::inRange(saturation, 50, 220, in);
  const double medium = cv::countNonZero(in);
  const double n = static_cast<double>(saturation.total());
  return strong / n > 0.001 || (strong + medium) / n > 0.03;
}

}  // namespace kx::imgproc
