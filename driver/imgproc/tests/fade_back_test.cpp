/*
 * Compares background fading with a slow, direct version of the same arithmetic over a grid of
 * thresholds, offsets and ranges, then pins a few single pixels. The reference finds the most
 * frequent value of each channel, then lifts the pixels close to it in all three. Synthetic paper
 * with drift, print and a coloured mark supplies both background and content that must survive.
 */
#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "imgproc/image_apply_fade_back_color.h"
#include "magick.h"

namespace kx::imgproc {
namespace {

using test::same_page;

// Background fading step by step as described, without tables.
cv::Mat faded(const cv::Mat& page, int threshold, int offset, int range) {
  cv::Mat out = page.clone();
  long long count[3][256] = {};
  for (int y = 0; y < page.rows; ++y) {
    for (int x = 0; x < page.cols; ++x) {
      const cv::Vec3b p = page.at<cv::Vec3b>(y, x);
      const bool dark = p[0] + p[1] + p[2] < 3 * threshold;
      // A dark pixel is counted in bin 0 for each channel, and the search below starts at 1, so
      // print has no say in the background colour.
      for (int c = 0; c < 3; ++c) ++count[c][dark ? 0 : p[c]];
    }
  }
  // The most frequent value from 1 up, the lowest on a tie, else 0.
  int mode[3] = {};
  for (int c = 0; c < 3; ++c) {
    long long best = 0;
    for (int v = 1; v < 256; ++v) {
      // The strict comparison keeps the first, lowest value on a tie. If all pixels are dark, mode
      // stays 0.
      if (count[c][v] > best) {
        best = count[c][v];
        mode[c] = v;
      }
    }
  }
  for (int y = 0; y < page.rows; ++y) {
    for (int x = 0; x < page.cols; ++x) {
      cv::Vec3b& p = out.at<cv::Vec3b>(y, x);
      if (p[0] + p[1] + p[2] < 3 * threshold) continue;
      bool near = true;
      for (int c = 0; c < 3; ++c) near = near && std::abs(p[c] - mode[c]) <= range;
      // One channel out of range is enough to spare the pixel: the mark (40, 200, 60) is near in
      // green but 160 away in blue.
      if (!near) continue;
      for (int c = 0; c < 3; ++c) {
        // The remainder keeps the sign of the dividend in C++, hence the second + 256 and % 256.
        // Offset 0 and mode 200 give -201 -> 55, lifting 200 to 255; offset 250 gives 49 and 249.
        const int add = ((offset - mode[c] - 1) % 256 + 256) % 256;
        p[c] = static_cast<uint8_t>(std::min(255, p[c] + add));
      }
    }
  }
  return out;
}

// Paper of (200, 210, 220) with drift, dark print and a coloured mark.
cv::Mat paper() {
  cv::Mat page(60, 90, CV_8UC3, cv::Scalar(200, 210, 220));
  cv::RNG rng(7);
  for (int i = 0; i < 800; ++i) {
    const cv::Point at(rng.uniform(0, 90), rng.uniform(0, 60));
    // The upper bound is exclusive, so one draw shifts a channel by at most 11; range 5 catches
    // part of this drift.
    page.at<cv::Vec3b>(at) += cv::Vec3b(rng.uniform(0, 12), rng.uniform(0, 12), rng.uniform(0, 12));
    page.at<cv::Vec3b>(at) -= cv::Vec3b(rng.uniform(0, 12), rng.uniform(0, 12), rng.uniform(0, 12));
  }
  // Set after the drift, so print and mark keep exact colours that Examples can look up.
  page(cv::Rect(10, 10, 30, 4)).setTo(cv::Scalar(12, 10, 8));
  page(cv::Rect(50, 30, 10, 10)).setTo(cv::Scalar(40, 200, 60));
  return page;
}

TEST(FadeBackGroudColor, FollowsTheArithmetic) {
  const cv::Mat page = paper();
  for (int threshold : {0, 40, 100}) {
    for (int offset : {0, 250, 100, -3}) {
      for (int range : {0, 5, 20, 255}) {
        cv::Mat out = page.clone();
        CImageApplyFadeBackGroudColor(threshold, offset, range).apply(out, 0);
        EXPECT_TRUE(same_page(out, faded(page, threshold, offset, range)))
            << threshold << " " << offset << " " << range;
      }
    }
  }
}

TEST(FadeBackGroudColor, Examples) {
  cv::Mat page = paper();
  page.at<cv::Vec3b>(0, 0) = cv::Vec3b(201, 210, 220);
  CImageApplyFadeBackGroudColor(40, 0, 0).apply(page, 0);
  EXPECT_EQ(page.at<cv::Vec3b>(59, 89), cv::Vec3b(255, 255, 255));
  EXPECT_EQ(page.at<cv::Vec3b>(0, 0), cv::Vec3b(201, 210, 220)) << "range 0 lifts exact matches only";
  EXPECT_EQ(page.at<cv::Vec3b>(11, 11), cv::Vec3b(12, 10, 8));
  EXPECT_EQ(page.at<cv::Vec3b>(35, 55), cv::Vec3b(40, 200, 60));

  // 39 + 40 + 40 = 119 is just below 3 * 40, so the page counts as dark and stays put even at
  // range 255.
  cv::Mat dark(20, 20, CV_8UC3, cv::Scalar(39, 40, 40));
  const cv::Mat dark_before = dark.clone();
  CImageApplyFadeBackGroudColor(40, 0, 255).apply(dark, 0);
  EXPECT_TRUE(same_page(dark, dark_before));

  // A tie between two values goes to the lower one.
  cv::Mat tie(2, 2, CV_8UC3, cv::Scalar(100, 100, 100));
  tie.at<cv::Vec3b>(1, 0) = tie.at<cv::Vec3b>(1, 1) = cv::Vec3b(120, 120, 120);
  // Threshold 0 makes no pixel dark, so both values compete with two votes each.
  CImageApplyFadeBackGroudColor(0, 0, 0).apply(tie, 0);
  EXPECT_EQ(tie.at<cv::Vec3b>(0, 0), cv::Vec3b(255, 255, 255));
  EXPECT_EQ(tie.at<cv::Vec3b>(1, 0), cv::Vec3b(120, 120, 120));
}

TEST(FadeBackGroudColor, WorksInsideALargerPageAndSkipsGray) {
  cv::Mat sheet(80, 120, CV_8UC3, cv::Scalar(1, 2, 3));
  const cv::Rect area(7, 5, 90, 60);
  paper().copyTo(sheet(area));
  cv::Mat view = sheet(area);
  // The view's rows are not contiguous in memory, and sheet pixels around it must neither be
  // counted nor changed.
  CImageApplyFadeBackGroudColor(40, 0, 20).apply(view, 0);
  EXPECT_TRUE(same_page(sheet(area), faded(paper(), 40, 0, 20)));
  EXPECT_EQ(sheet.at<cv::Vec3b>(0, 0), cv::Vec3b(1, 2, 3));

  const cv::Mat gray = test::pattern_page(10, 10, 1);
  cv::Mat out = gray.clone();
  CImageApplyFadeBackGroudColor(0, 0, 255).apply(out, 0);
  EXPECT_TRUE(same_page(out, gray));
}

}  // namespace
}  // namespace kx::imgproc
