// The one-pass bilinear colour warp against OpenCV's warpAffine, sample for sample.
#include "imgproc/affine_warp.h"
#include "imgproc/banded_deskew.h"
#include "imgproc/image_apply_dispersion.h"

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

// The crop corrects the fringes of a box of the page row by row as the warp
// reaches them: the same target as correcting the box first, and in the end
// the same page; likewise with the target's rows in bands on a few threads.
TEST(AffineWarp, SourceRowsFinishedJustBeforeTheyAreRead) {
  struct fused_case {
    double angle;
    cv::Rect box;  // the corrected part of a 240 x 180 source
  };
  const fused_case cases[] = {
      {2.5, {10, 12, 220, 150}},  {-1.2, {0, 0, 240, 180}}, {-9.0, {30, 5, 200, 170}},
      {44.0, {5, 20, 230, 140}},  {-46.0, {0, 40, 240, 1}}, {0.05, {7, 3, 226, 174}},
      {178.0, {20, 20, 200, 140}},
  };
  cv::RNG rng(55);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "angle " << c.angle);
    cv::Mat source(180, 240, CV_8UC3);
    rng.fill(source, cv::RNG::UNIFORM, 0, 256);
    const cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(120, 90), c.angle, 1.0);
    cv::Mat corrected = source.clone();
    cv::Mat box = corrected(c.box);
    CImageApplyDispersion().apply(box, 0);
    cv::Mat expected(170, 230, CV_8UC3);
    warp_affine_linear(corrected, expected, m);

    cv::Mat page = source.clone();
    dispersion_rows fringes(page(c.box));
    cv::Mat target(170, 230, CV_8UC3);
    int previous = -1;
    warp_affine_linear(page, target, m, [&](int last) {
      EXPECT_GT(last, previous);
      previous = last;
      fringes.correct_through(last - c.box.y);
    });
    EXPECT_EQ(cv::norm(expected, target, cv::NORM_INF), 0);
    fringes.correct_through(c.box.height - 1);
    EXPECT_EQ(cv::norm(corrected, page, cv::NORM_INF), 0);

    for (int threads = 1; threads <= 4; ++threads) {
      SCOPED_TRACE(testing::Message() << threads << " threads");
      cv::Mat banded_page = source.clone();
      cv::Mat banded(170, 230, CV_8UC3);
      deskew_with_fringes(banded_page, banded, m, c.box, threads);
      EXPECT_EQ(cv::norm(expected, banded, cv::NORM_INF), 0);
      EXPECT_EQ(cv::norm(corrected, banded_page, cv::NORM_INF), 0);
    }
  }
}

}  // namespace
}  // namespace kx::imgproc
