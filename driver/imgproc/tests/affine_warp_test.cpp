// The one-pass bilinear colour warp against OpenCV's warpAffine, sample for sample.
#include "imgproc/affine_warp.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

namespace kx::imgproc {
namespace {

TEST(AffineWarp, SameSamplesAsOpenCv) {
  struct warp_case {
    cv::Size source;
    cv::Size target;
    double angle;  // degrees, about the source's centre
    double scale;
    cv::Point2d shift;
  };
  const warp_case cases[] = {
      {{301, 211}, {301, 211}, 1.7, 1.0, {0, 0}},
      {{301, 211}, {290, 200}, -3.2, 1.0, {-4.5, 2.25}},
      {{257, 129}, {257, 129}, -0.35, 1.0, {0.5, 0.5}},
      // Larger than the source and shifted: whole rows and columns outside.
      {{120, 90}, {200, 170}, 12.0, 1.0, {30.3, -20.7}},
      // Steep, turned and scaled: the source moves too fast for the vector road.
      {{99, 77}, {80, 90}, -44.9, 0.7, {-3, 5}},
      {{64, 64}, {96, 96}, 90.0, 1.3, {10, 10}},
      {{50, 40}, {50, 40}, 7.0, 2.0, {0, 0}},
      // A source of one pixel: every neighbour is at the edge.
      {{1, 1}, {5, 5}, 20.0, 3.0, {2, 2}},
  };
  cv::RNG rng(26);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "angle " << c.angle << " scale " << c.scale);
    cv::Mat source(c.source, CV_8UC3);
    rng.fill(source, cv::RNG::UNIFORM, 0, 256);
    cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(c.source.width / 2.f, c.source.height / 2.f),
                                        c.angle, c.scale);
    m.at<double>(0, 2) += c.shift.x;
    m.at<double>(1, 2) += c.shift.y;
    cv::Mat expected;
    cv::warpAffine(source, expected, m, c.target, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar::all(0));
    // Drawn into a window of a bigger canvas, as the crop draws the paper.
    cv::Mat canvas(c.target.height + 4, c.target.width + 6, CV_8UC3, cv::Scalar::all(7));
    cv::Mat target = canvas(cv::Rect(3, 2, c.target.width, c.target.height));
    warp_affine_linear(source, target, m);
    EXPECT_EQ(cv::norm(expected, target, cv::NORM_INF), 0);
    cv::Mat frame = canvas.clone();
    frame(cv::Rect(3, 2, c.target.width, c.target.height)).setTo(cv::Scalar::all(7));
    EXPECT_EQ(cv::countNonZero(frame.reshape(1) != 7), 0) << "wrote outside the target";
  }
}

}  // namespace
}  // namespace kx::imgproc
