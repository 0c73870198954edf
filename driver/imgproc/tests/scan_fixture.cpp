/*
 * Builds the simulated scans. A flat sheet with a corner mark and text-like lines is drawn first,
 * then one affine matrix turns it and centres it on a larger dark canvas. The same matrix places
 * the holes and the reported corners, so they agree with the warped pixels. The back side takes
 * the same path between two mirrorings.
 */
#include "scan_fixture.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

namespace kx::imgproc::test {
namespace {

cv::Mat transform_for(cv::Size paper, cv::Size canvas, double skew) {
  cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(paper.width / 2.0f, paper.height / 2.0f), skew, 1.0);
  // The rotation keeps the paper's centre in place; these shifts then bring it to the canvas
  // centre. Paper 100 wide on a canvas 130 wide moves by 15.
  m.at<double>(0, 2) += (canvas.width - paper.width) / 2.0;
  m.at<double>(1, 2) += (canvas.height - paper.height) / 2.0;
  return m;
}

cv::Point2f map(const cv::Mat& m, cv::Point2f p) {
  return cv::Point2f(static_cast<float>(m.at<double>(0, 0) * p.x + m.at<double>(0, 1) * p.y + m.at<double>(0, 2)),
                     static_cast<float>(m.at<double>(1, 0) * p.x + m.at<double>(1, 1) * p.y + m.at<double>(1, 2)));
}

scan compose(const cv::Mat& paper_image, double skew, const std::vector<cv::Point2f>& holes,
             int hole_radius) {
  const cv::Size paper = paper_image.size();
  const double a = skew * CV_PI / 180;
  // The width of the turned sheet's bounding box plus a tenth, so no corner falls outside the
  // canvas at any skew.
  const int side = static_cast<int>(
      std::ceil(1.1 * (std::abs(paper.width * std::cos(a)) + std::abs(paper.height * std::sin(a)))));
  const int height = static_cast<int>(
      std::ceil(1.1 * (std::abs(paper.width * std::sin(a)) + std::abs(paper.height * std::cos(a)))));
  const cv::Size canvas(side + 10, height + 10);
  scan s;
  s.page = cv::Mat(canvas, paper_image.type(), cv::Scalar::all(20));
  // Columns 5 and 6, as the end is exclusive.
  s.page.colRange(5, 7).setTo(cv::Scalar::all(220));
  const cv::Mat m = transform_for(paper, canvas, skew);
  // The transparent border leaves canvas pixels outside the paper as they are; a constant border
  // would wipe out the lid and the stripe.
  cv::warpAffine(paper_image, s.page, m, canvas, cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
  for (const cv::Point2f& h : holes) cv::circle(s.page, map(m, h), hole_radius, cv::Scalar::all(20), cv::FILLED);
  for (cv::Point2f c : {cv::Point2f(0, 0), cv::Point2f(static_cast<float>(paper.width), 0),
                        cv::Point2f(static_cast<float>(paper.width), static_cast<float>(paper.height)),
                        cv::Point2f(0, static_cast<float>(paper.height))})
    s.quad.push_back(map(m, c));
  return s;
}

cv::Mat paper_image(cv::Size paper, int channels, int value) {
  cv::Mat image(paper, CV_8UC(channels), cv::Scalar::all(value));
  // Paper 120 wide gets a 10 x 10 mark at (10, 10). The sheet must be at least two marks wide and
  // high, or the rectangle leaves the image.
  const int mark = std::max(4, paper.width / 12);
  image(cv::Rect(mark, mark, mark, mark)).setTo(cv::Scalar::all(30));
  for (int y = paper.height / 4; y < paper.height * 3 / 4; y += std::max(6, paper.height / 40))
    cv::line(image, {paper.width / 5, y}, {paper.width * 4 / 5, y}, cv::Scalar::all(60), 1);
  return image;
}

}  // namespace

scan paper_on_lid(cv::Size paper, double skew, int channels, int paper_value,
                  const std::vector<cv::Point2f>& holes, int hole_radius) {
  return compose(paper_image(paper, channels, paper_value), skew, holes, hole_radius);
}

scan back_side(cv::Size paper, double skew, int channels, const std::vector<cv::Point2f>& holes,
             int hole_radius) {
  cv::Mat turned;
  // Mirroring before and after the turn puts the corner mark back at the top left and reverses the
  // skew. Holes are drawn between the two flips, so they come out mirrored.
  cv::flip(paper_image(paper, channels, 230), turned, 1);
  scan s = compose(turned, skew, holes, hole_radius);
  cv::flip(s.page, s.page, 1);
  return s;
}

}  // namespace kx::imgproc::test
