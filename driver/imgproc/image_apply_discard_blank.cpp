// Blank pages found and dropped.
#include "imgproc/image_apply_discard_blank.h"

#include <opencv2/imgproc.hpp>

#include "imgproc/contour_functions.h"
#include "imgproc/reduced_copy.h"

namespace kx::imgproc {
namespace {

// A channel passes when its mean under the mask is at least mean and its brightest and darkest
// masked samples differ by less than deviation. An empty mask averages 0, so it fails for every
// mean above 0.
bool channel_passes(const cv::Mat& channel, const cv::Mat& mask, double deviation, double mean) {
  double min_value = 0;
  double max_value = 0;
  cv::minMaxLoc(channel, &min_value, &max_value, nullptr, nullptr, mask);
  const double average = cv::mean(channel, mask)[0];
  if (mean > average) return false;
  return deviation > max_value - min_value;
}

}  // namespace

bool is_blank_page(const cv::Mat& page, double threshold, int edge, double deviation, double mean) {
  return is_blank_page(page, threshold, edge, deviation, mean, static_cast<int>(deviation / 20 + 1));
}

bool is_blank_page(const cv::Mat& page, double threshold, int edge, double deviation, double mean,
                   int box) {
  if (page.empty()) return true;
  cv::Mat small = reduced_copy(page, 0.2, cv::INTER_LINEAR);
  cv::Mat bin;
  if (small.channels() == 3) {
    cv::cvtColor(small, bin, cv::COLOR_BGR2GRAY);
  } else {
    // Cloned because the threshold below overwrites bin in place, while small is still needed for
    // the brightness test.
    bin = small.clone();
  }
  cv::threshold(bin, bin, threshold, 255, cv::THRESH_BINARY);

  contour_list contours;
  std::vector<cv::Vec4i> hierarchy;
  find_contours(bin, contours, hierarchy, cv::RETR_EXTERNAL);
  std::vector<cv::Point> points;
  for (const auto& contour : contours) points.insert(points.end(), contour.begin(), contour.end());

  cv::RotatedRect paper = upright_min_area_rect(points);
  // The edge margin is given in full-size pixels. At a fifth of the size and taken off both sides
  // it is edge * 0.2 * 2 = edge / 2.5: an edge of 50 narrows the paper by 20 reduced pixels, 10 on
  // each side.
  paper.size.width -= static_cast<float>(edge / 2.5);
  paper.size.height -= static_cast<float>(edge / 2.5);
  cv::Mat mask = cv::Mat::zeros(small.size(), CV_8UC1);
  fill_polygons(mask, {rect_corner_points(paper)}, cv::Scalar(255));

  // Smoothing comes after the paper was located, so it only evens out the samples being measured
  // and does not shift the mask.
  if (box > 1) cv::blur(small, small, cv::Size(box, box));

  if (small.channels() == 3) {
    cv::Mat planes[3];
    cv::split(small, planes);
    for (const cv::Mat& plane : planes)
      if (!channel_passes(plane, mask, deviation, mean)) return false;
    return true;
  }
  return channel_passes(small, mask, deviation, mean);
}

CImageApplyDiscardBlank::CImageApplyDiscardBlank(double threshold, int edge, double deviation,
                                                 double mean)
    : threshold_(threshold), edge_(edge), deviation_(deviation), mean_(mean) {}

void CImageApplyDiscardBlank::apply(cv::Mat& page, int) {
  // Dropping a page means leaving an empty Mat in its place; the caller's list keeps its length.
  if (is_blank_page(page, threshold_, edge_, deviation_, mean_)) page.release();
}

}  // namespace kx::imgproc
