// Laying a sheet on the dark bed at its feed angle.
#include "bed_image.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

namespace kxsim {

namespace {
constexpr int bed = 18;
}

cv::Mat lay_on_bed(const cv::Mat& sheet, double skew_deg, int frame) {
  // The result shares its pixels with the argument here, since copying a cv::Mat copies no data.
  if (skew_deg == 0 && frame <= 0) return sheet;
  const cv::Point2f centre(sheet.cols / 2.0f, sheet.rows / 2.0f);
  const cv::Rect2f outline =
      cv::RotatedRect(centre, cv::Size2f(sheet.size()), float(skew_deg)).boundingRect2f();
  const int width = int(std::ceil(outline.width)) + 2 * frame;
  const int height = int(std::ceil(outline.height)) + 2 * frame;
  cv::Mat turn = cv::getRotationMatrix2D(centre, skew_deg, 1.0);
  // The rotation leaves the sheet's centre in place, so this moves it to the middle of the new
  // image: a 100x200 sheet at angle 0 with a frame of 10 gets 120x220, and its centre goes from
  // (50, 100) to (60, 110).
  turn.at<double>(0, 2) += width / 2.0 - centre.x;
  turn.at<double>(1, 2) += height / 2.0 - centre.y;
  cv::Mat out;
  cv::warpAffine(sheet, out, turn, cv::Size(width, height), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                 cv::Scalar::all(bed));
  return out;
}

}  // namespace kxsim
