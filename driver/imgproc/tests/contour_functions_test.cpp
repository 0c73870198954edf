/*
 * Exercises the contour helpers on small shapes whose corners, areas and bit patterns can be
 * worked out by hand. Rectangles are turned into integer points and measured again, while drawn
 * squares pass through contour finding and then the selection of outer points. Empty input is
 * tried along the way, because the helpers differ in what they clear and what they leave.
 */
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "imgproc/contour_functions.h"

namespace kx::imgproc {
namespace {

// Rounds to whole pixels, as contour points are, which is why the angle test needs tolerances for
// angle, size and centre.
std::vector<cv::Point> corners_of(const cv::RotatedRect& rect) {
  cv::Point2f corners[4];
  rect.points(corners);
  std::vector<cv::Point> points;
  for (const cv::Point2f& c : corners) points.emplace_back(cvRound(c.x), cvRound(c.y));
  return points;
}

TEST(UprightMinAreaRect, UprightBoxKeepsItsWidthAndNoAngle) {
  const std::vector<cv::Point> box = {{0, 0}, {100, 0}, {100, 50}, {0, 50}};
  const cv::RotatedRect rect = upright_min_area_rect(box);
  EXPECT_FLOAT_EQ(rect.angle, 0);
  EXPECT_FLOAT_EQ(rect.size.width, 100);
  EXPECT_FLOAT_EQ(rect.size.height, 50);
  // Corners bottom-left, top-left, top-right, bottom-right.
  const std::vector<cv::Point> expected = {{0, 50}, {0, 0}, {100, 0}, {100, 50}};
  EXPECT_EQ(rect_corner_points(rect), expected);
}

TEST(UprightMinAreaRect, AnglesComeBackWithinFortyFiveDegrees) {
  struct angle_case {
    float drawn;
    float angle;
    bool exchanged;
  };
  // Beyond 45 degrees the same rectangle is described by its other side: 400 x 200 drawn at 46
  // comes back as 200 x 400 at 46 - 90 = -44, and -46 becomes 44.
  const std::vector<angle_case> cases = {
      {-5, -5, false}, {5, 5, false}, {44, 44, false}, {-44, -44, false},
      {46, -44, true}, {-46, 44, true}, {85, -5, true},
  };
  for (const angle_case& c : cases) {
    const cv::RotatedRect drawn(cv::Point2f(500, 500), cv::Size2f(400, 200), c.drawn);
    const cv::RotatedRect rect = upright_min_area_rect(corners_of(drawn));
    EXPECT_NEAR(rect.angle, c.angle, 0.3) << c.drawn;
    EXPECT_NEAR(rect.size.width, c.exchanged ? 200 : 400, 2) << c.drawn;
    EXPECT_NEAR(rect.size.height, c.exchanged ? 400 : 200, 2) << c.drawn;
    EXPECT_NEAR(rect.center.x, 500, 1);
    EXPECT_NEAR(rect.center.y, 500, 1);
  }
}

TEST(UprightMinAreaRect, NoPointsGiveAnAllZeroRectangle) {
  const cv::RotatedRect rect = upright_min_area_rect({});
  EXPECT_EQ(rect.center, cv::Point2f(0, 0));
  EXPECT_EQ(rect.size, cv::Size2f(0, 0));
  EXPECT_EQ(rect.angle, 0);
}

TEST(ContourFunctions, OuterPointsSkipHoles) {
  cv::Mat binary(60, 60, CV_8UC1, cv::Scalar(0));
  cv::rectangle(binary, cv::Rect(10, 10, 40, 40), cv::Scalar(255), cv::FILLED);
  cv::rectangle(binary, cv::Rect(20, 20, 20, 20), cv::Scalar(0), cv::FILLED);
  contour_list contours;
  std::vector<cv::Vec4i> hierarchy;
  // RETR_CCOMP yields the outer border and the hole as two contours, and the hierarchy tells them
  // apart. The square spans 10 to 49, so the offset (1, 2) moves it to 11..50 across and 12..51
  // down.
  find_contours(binary, contours, hierarchy, cv::RETR_CCOMP, cv::Point(1, 2));
  ASSERT_EQ(contours.size(), 2u);
  const std::vector<cv::Point> outer = outer_contour_points(contours, hierarchy);
  // The simple approximation keeps the outer square's four corners, shifted by the offset.
  const std::vector<cv::Point> expected = {{11, 12}, {11, 51}, {50, 51}, {50, 12}};
  EXPECT_EQ(outer, expected);
}

TEST(ContourFunctions, NothingFoundLeavesTheHierarchyAlone) {
  cv::Mat blank(10, 10, CV_8UC1, cv::Scalar(0));
  contour_list contours = {{{1, 1}}};
  std::vector<cv::Vec4i> hierarchy = {cv::Vec4i(7, 7, 7, 7)};
  // With nothing found the old contours are cleared but the old hierarchy stays, so callers must
  // go by the contours and not by the hierarchy's size.
  find_contours(blank, contours, hierarchy, cv::RETR_EXTERNAL);
  EXPECT_TRUE(contours.empty());
  ASSERT_EQ(hierarchy.size(), 1u);
  EXPECT_EQ(hierarchy[0], cv::Vec4i(7, 7, 7, 7));
  EXPECT_TRUE(outer_contour_points(contours, hierarchy).empty());
}

TEST(ContourFunctions, HullAndFill) {
  // Starts with a stale point to show that empty input clears the output.
  std::vector<cv::Point> hull = {{9, 9}};
  convex_hull_points({}, hull);
  EXPECT_TRUE(hull.empty());
  // (5, 5) lies inside the square of the other points and drops out, leaving 4.
  convex_hull_points({{0, 0}, {10, 0}, {5, 5}, {10, 10}, {0, 10}}, hull);
  EXPECT_EQ(hull.size(), 4u);
  EXPECT_GT(cv::contourArea(hull, true), 0) << "counter-clockwise in image coordinates";

  cv::Mat image(20, 20, CV_8UC1, cv::Scalar(0));
  fill_polygons(image, {}, cv::Scalar(255));
  EXPECT_EQ(cv::countNonZero(image), 0);
  // The outline itself is filled too: 2 to 5 inclusive is 4 x 4 = 16 pixels, and 10 to 11 is 2 x 2
  // = 4.
  fill_polygons(image, {{{2, 2}, {5, 2}, {5, 5}, {2, 5}}, {{10, 10}, {11, 10}, {11, 11}, {10, 11}}},
                cv::Scalar(255));
  EXPECT_EQ(cv::countNonZero(image), 16 + 4);
}

TEST(ContourFunctions, ChannelOrAndItsThreshold) {
  cv::Mat colour(1, 2, CV_8UC3);
  // The bits do not overlap, so OR equals the sum: 1 | 2 | 4 = 7 and 64 | 32 | 4 = 100.
  colour.at<cv::Vec3b>(0, 0) = cv::Vec3b(1, 2, 4);
  colour.at<cv::Vec3b>(0, 1) = cv::Vec3b(64, 32, 4);
  const cv::Mat ored = channel_or(colour);
  ASSERT_EQ(ored.type(), CV_8UC1);
  EXPECT_EQ(ored.at<uint8_t>(0, 0), 7);
  EXPECT_EQ(ored.at<uint8_t>(0, 1), 100);

  cv::Mat binary;
  // The threshold is exclusive: 100 turns white above 99 but stays black at 100.
  binarize_channel_or(colour, binary, 99);
  EXPECT_EQ(binary.at<uint8_t>(0, 0), 0);
  EXPECT_EQ(binary.at<uint8_t>(0, 1), 255);
  binarize_channel_or(colour, binary, 100);
  EXPECT_EQ(binary.at<uint8_t>(0, 1), 0);

  cv::Mat gray(1, 1, CV_8UC1, cv::Scalar(42));
  const cv::Mat copy = channel_or(gray);
  // A gray page comes back as a copy with its own buffer, so changing the result leaves the input
  // alone.
  EXPECT_NE(copy.data, gray.data);
  EXPECT_EQ(copy.at<uint8_t>(0, 0), 42);
}

}  // namespace
}  // namespace kx::imgproc
