/*
 * Tests for turning pages black and white and for the operations that return several versions of
 * one page. Types 0 and 4 are compared pixel for pixel with slow, plainly written references on
 * seeded noise, and small hand-made pages pin down the cut-offs and the pages too small for the
 * full method. Types 1 to 3 are checked only for pure black and white output and two sample
 * pixels. The multi-output tests check how many pages come back, their types, and that the first
 * shares its pixels with the input.
 */
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "imgproc/image_apply_bw_binary.h"
#include "imgproc/image_multi.h"
#include "imgproc/image_multi_output_red.h"
#include "magick.h"

namespace kx::imgproc {
namespace {

using test::same_page;

// The C++ standard fixes the sequence of std::mt19937, so a seed gives the same page on each
// platform and a mismatch can be repeated.
cv::Mat noisy_page(int width, int height, std::uint32_t seed) {
  std::mt19937 rng(seed);
  cv::Mat page(height, width, CV_8UC1);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Text-like: mostly light, dark runs, some values near the fixed cut-offs.
      const int r = static_cast<int>(rng() % 100);
      // Of 100 draws about 60 give paper (200 to 255), 20 ink (0 to 59) and 20 any value at all.
      page.at<uchar>(y, x) = static_cast<uchar>(r < 60 ? 200 + rng() % 56 : r < 80 ? rng() % 60 : rng() % 256);
    }
  return page;
}

// Returns the result rather than changing the argument, since the operation works in place and may
// also change the type, from colour to gray.
cv::Mat binarised(const cv::Mat& page, int type, double threshold) {
  cv::Mat result = page.clone();
  CImageApplyBWBinaray(type, threshold).apply(result, 0);
  return result;
}

// Type 0 written out with plain window sums.
cv::Mat local_mean_reference(const cv::Mat& page, double threshold) {
  // Results go to a copy while the sums read the page, so pixels already decided do not affect
  // later windows.
  cv::Mat out = page.clone();
  for (int y = 0; y < page.rows; ++y)
    for (int x = 0; x < page.cols; ++x) {
      const int v = page.at<uchar>(y, x);
      // Within 25 pixels of an edge the 51 x 51 window would leave the page, so the plain
      // threshold decides there, and a value equal to it turns black.
      const bool strip = x < 25 || x >= page.cols - 25 || y < 25 || y >= page.rows - 25;
      if (strip) {
        out.at<uchar>(y, x) = v > threshold ? 255 : 0;
        continue;
      }
      long sum = 0;
      for (int j = y - 25; j <= y + 25; ++j)
        for (int i = x - 25; i <= x + 25; ++i) sum += page.at<uchar>(j, i);
      // The order matters: the fixed cut-offs come before the mean. The window has 51 * 51 = 2601
      // pixels and the division rounds down; on a uniform 100 the limit is 100 - 41 = 59, so the
      // pixel turns white.
      out.at<uchar>(y, x) = v < 30 ? 0 : v > 245 ? 255 : v < sum / 2601 - 41 ? 0 : 255;
    }
  return out;
}

// Type 4 written out on an int grid.
cv::Mat error_diffusion_reference(const cv::Mat& page, double threshold) {
  // Held as int because passed-on errors can push a value below 0 or above 255 before it is
  // decided.
  std::vector<std::vector<int>> v(page.rows, std::vector<int>(page.cols));
  for (int y = 0; y < page.rows; ++y)
    for (int x = 0; x < page.cols; ++x) v[y][x] = page.at<uchar>(y, x);
  // The last row and the outer columns are never decided here, as their neighbours would lie off
  // the page, but they still collect error from decided pixels.
  for (int y = 0; y + 1 < page.rows; ++y)
    for (int x = 1; x + 1 < page.cols; ++x) {
      const int old_value = v[y][x];
      const int new_value = old_value >= threshold ? 255 : 0;
      v[y][x] = new_value;
      // Each of four neighbours gets the same sixteenth, truncated towards zero: 200 turned into
      // 255 passes on -55 / 16 = -3. All four are decided later, so a finished pixel is not
      // changed again.
      const int e = (old_value - new_value) / 16;
      v[y][x + 1] += e;
      v[y + 1][x - 1] += e;
      v[y + 1][x] += e;
      v[y + 1][x + 1] += e;
    }
  cv::Mat out(page.size(), CV_8UC1);
  for (int y = 0; y < page.rows; ++y)
    for (int x = 0; x < page.cols; ++x) {
      const int s = std::clamp(v[y][x], 0, 255);
      // Unvisited pixels are cut here, after clamping, at the threshold without its fraction. At
      // 127.5 a value of 127 turns white here, but black in the loop above.
      const bool unvisited = x == 0 || x == page.cols - 1 || y == page.rows - 1;
      out.at<uchar>(y, x) = unvisited ? (s < static_cast<int>(threshold) ? 0 : 255) : s;
    }
  return out;
}

TEST(BWBinary, LocalMeanMatchesReference) {
  for (double threshold : {120.0, 40.0}) {
    // At 90 x 75 the window fits only in an inner area of 40 x 25, so both the strip and the mean
    // rule are exercised.
    const cv::Mat page = noisy_page(90, 75, 7);
    EXPECT_TRUE(same_page(binarised(page, 0, threshold), local_mean_reference(page, threshold)));
  }
}

TEST(BWBinary, LocalMeanUniformAndFixedCutOffs) {
  const cv::Mat uniform(80, 80, CV_8UC1, cv::Scalar(100));
  const cv::Mat result = binarised(uniform, 0, 120);
  // The same 100 is white in the inner 30 x 30, where it is compared with 59, and black in the
  // strip, where it is compared with 120.
  EXPECT_EQ(cv::countNonZero(result(cv::Rect(25, 25, 30, 30)) != 255), 0);
  EXPECT_EQ(cv::countNonZero(result.colRange(0, 25)), 0);
  EXPECT_EQ(cv::countNonZero(result.rowRange(55, 80)), 0);

  // 29 in a black field and 246 in a white one: the window mean does not matter.
  cv::Mat dark(80, 80, CV_8UC1, cv::Scalar(0));
  // The window mean rounds down to 0, putting the limit at -41, so the mean rule alone would make
  // 29 white; the cut-off at 30 turns it black, and 31 beside it stays white.
  dark.at<uchar>(40, 40) = 29;
  cv::Mat light(80, 80, CV_8UC1, cv::Scalar(255));
  light.at<uchar>(40, 40) = 246;
  dark.at<uchar>(40, 41) = 31;
  EXPECT_EQ(binarised(dark, 0, 120).at<uchar>(40, 40), 0);
  EXPECT_EQ(binarised(dark, 0, 120).at<uchar>(40, 41), 255);
  EXPECT_EQ(binarised(light, 0, 120).at<uchar>(40, 40), 255);
}

TEST(BWBinary, LocalMeanOnPagesWithoutInnerArea) {
  // A side of 50 or less is all strip, 25 from each edge, so the result must equal a plain
  // threshold.
  for (cv::Size size : {cv::Size(50, 200), cv::Size(200, 30), cv::Size(10, 10)}) {
    const cv::Mat page = noisy_page(size.width, size.height, 3);
    cv::Mat expected;
    cv::threshold(page, expected, 120, 255, cv::THRESH_BINARY);
    EXPECT_TRUE(same_page(binarised(page, 0, 120), expected)) << size;
  }
}

TEST(BWBinary, ErrorDiffusionMatchesReference) {
  // The fractional threshold covers the different cuts for visited and unvisited pixels.
  for (double threshold : {120.0, 127.5}) {
    const cv::Mat page = noisy_page(61, 47, 11);
    EXPECT_TRUE(same_page(binarised(page, 4, threshold), error_diffusion_reference(page, threshold)));
  }
}

TEST(BWBinary, ErrorDiffusionExamples) {
  const cv::Mat uniform(5, 6, CV_8UC1, cv::Scalar(100));
  cv::Mat work = uniform.clone();
  CImageApplyBWBinaray(4, 120).apply(work, 0);
  // (1, 0) becomes 0 and passes 100 / 16 = 6 on: (2, 0) then holds 106, also 0.
  EXPECT_EQ(work.at<uchar>(0, 1), 0);
  const cv::Mat reference = error_diffusion_reference(uniform, 120);
  EXPECT_TRUE(same_page(work, reference));

  // For a page two rows high a plain threshold is expected. The reference would still diffuse its
  // first row, so it is not used here.
  const cv::Mat flat = noisy_page(100, 2, 5);
  cv::Mat expected;
  cv::threshold(flat, expected, 120, 255, cv::THRESH_BINARY);
  EXPECT_TRUE(same_page(binarised(flat, 4, 120), expected));
}

TEST(BWBinary, OpenCVTypesGiveBlackAndWhite) {
  cv::Mat page(120, 160, CV_8UC3, cv::Scalar(230, 230, 230));
  cv::rectangle(page, cv::Rect(40, 53, 60, 5), cv::Scalar(30, 40, 50), cv::FILLED);
  for (int type : {1, 2, 3}) {
    SCOPED_TRACE(type);
    const cv::Mat result = binarised(page, type, 120);
    ASSERT_EQ(result.type(), CV_8UC1);
    // The two counts add up to all pixels only if no value other than 0 and 255 occurs.
    EXPECT_EQ(cv::countNonZero(result == 0) + cv::countNonZero(result == 255), result.total());
    EXPECT_EQ(result.at<uchar>(55, 70), 0);
    EXPECT_EQ(result.at<uchar>(5, 5), 255);
  }
  // Types above 4 leave the page gray.
  const cv::Mat gray = binarised(page, 5, 120);
  EXPECT_EQ(gray.type(), CV_8UC1);
  // The weights are in blue, green, red order: 3.42 + 23.48 + 14.95 = 41.85, rounded to 42.
  EXPECT_EQ(gray.at<uchar>(55, 70), cv::saturate_cast<uchar>(0.114 * 30 + 0.587 * 40 + 0.299 * 50));
}

TEST(MultiOutput, PagesByType) {
  const cv::Mat colour(60, 60, CV_8UC3, cv::Scalar(200, 150, 100));
  const cv::Mat gray(60, 60, CV_8UC1, cv::Scalar(90));
  struct multi_case {
    int type;
    bool colour_page;
    std::vector<int> types;  // OpenCV types of the outputs; the first is the page itself
  };
  // A gray page gains a second output only with type 3; an unknown type such as 7 returns just the
  // page.
  const std::vector<multi_case> cases = {
      {0, true, {CV_8UC3, CV_8UC1, CV_8UC1}}, {1, true, {CV_8UC3, CV_8UC1}},
      {2, true, {CV_8UC3, CV_8UC1}},          {3, true, {CV_8UC3, CV_8UC1}},
      {3, false, {CV_8UC1, CV_8UC1}},         {1, false, {CV_8UC1}},
      {0, false, {CV_8UC1}},                  {7, true, {CV_8UC3}}};
  for (const multi_case& c : cases) {
    SCOPED_TRACE(c.type * 10 + c.colour_page);
    const cv::Mat& page = c.colour_page ? colour : gray;
    const std::vector<cv::Mat> out = IMageMulti(c.type).apply(page);
    ASSERT_EQ(out.size(), c.types.size());
    // Equal data pointers show that the first output is the page itself and not a copy.
    EXPECT_EQ(out[0].data, page.data);
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i].type(), c.types[i]) << i;
  }
  EXPECT_TRUE(IMageMulti(0).apply(cv::Mat()).empty());

  // The gray output is OpenCV's conversion; the black-and-white one is type 0 at 40.
  const std::vector<cv::Mat> all = IMageMulti(0).apply(colour);
  cv::Mat expected_gray;
  cv::cvtColor(colour, expected_gray, cv::COLOR_BGR2GRAY);
  EXPECT_TRUE(same_page(all[1], expected_gray));
  cv::Mat expected_bw = expected_gray.clone();
  CImageApplyBWBinaray(0, 40).apply(expected_bw, 0);
  EXPECT_TRUE(same_page(all[2], expected_bw));
}

TEST(MultiOutput, RedDropOut) {
  struct red_case {
    cv::Scalar colour;
    int expected;
  };
  // Colours are blue, green, red. Red up to 129 is kept as it is and from 130 becomes 255; a plain
  // gray conversion would turn (10, 10, 100) into 37, not 100.
  for (const red_case& c : {red_case{{10, 10, 200}, 255}, red_case{{10, 10, 100}, 100},
                            red_case{{10, 10, 129}, 129}, red_case{{10, 10, 130}, 255}}) {
    const cv::Mat page(8, 8, CV_8UC3, c.colour);
    const std::vector<cv::Mat> out = ImageMultiOutputRed(2).apply(page);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].data, page.data);
    EXPECT_EQ(out[1].type(), CV_8UC1);
    EXPECT_EQ(cv::countNonZero(out[1] != c.expected), 0) << c.colour;
  }
  // A gray page has no red to drop, so only the page itself comes back.
  EXPECT_EQ(ImageMultiOutputRed(2).apply(cv::Mat(8, 8, CV_8UC1, cv::Scalar(1))).size(), 1u);
  EXPECT_TRUE(ImageMultiOutputRed(2).apply(cv::Mat()).empty());
}

}  // namespace
}  // namespace kx::imgproc
