#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "imgproc/contour_functions.h"
#include "imgproc/image_apply_auto_crop.h"
#include "imgproc/image_apply_dispersion.h"
#include "magick.h"
#include "scan_fixture.h"

namespace kx::imgproc {
namespace {

using test::paper_on_lid;
using test::pattern_page;
using test::same_page;

const cv::Size a4_100dpi(827, 1169);

// The pipeline's values: crop, deskew, fill with white, indent 5, noise 8.
CImageApplyAutoCrop pipeline_crop(bool fill_blank = true) {
  return CImageApplyAutoCrop(true, true, fill_blank, cv::Size(0, 0), false, false, 40.0, 8, 5, false,
                             true, 1.0, 1.0);
}

// Pixels darker than the paper's edge in the outer frame of a page.
int dark_frame_pixels(const cv::Mat& page, int frame) {
  cv::Mat dark = channel_or(page) < 100;
  dark(cv::Rect(frame, frame, page.cols - 2 * frame, page.rows - 2 * frame)).setTo(0);
  return cv::countNonZero(dark);
}

TEST(AutoCrop, DeskewsAndCropsSkewedPaper) {
  struct skew_case {
    double skew;
    int channels;
  };
  const std::vector<skew_case> cases = {{0.3, 3}, {-0.5, 3}, {2, 1},  {-3, 3},
                                        {7, 3},   {-10, 1},  {44, 3}, {-44, 3}};
  for (const skew_case& c : cases) {
    SCOPED_TRACE(c.skew);
    const test::scan s = paper_on_lid(a4_100dpi, c.skew, c.channels);
    const paper_outline paper = find_paper_outline(s.page, 40.0, 8);
    // OpenCV turns its angles clockwise on screen.
    EXPECT_NEAR(-paper.rect.angle, c.skew, 0.1);

    cv::Mat page = s.page.clone();
    pipeline_crop().apply(page, 0);
    EXPECT_EQ(page.type(), s.page.type());
    EXPECT_NEAR(page.cols, a4_100dpi.width, 3);
    EXPECT_NEAR(page.rows, a4_100dpi.height, 3);
    EXPECT_EQ(dark_frame_pixels(page, 8), 0) << "lid left at the edge";
    // The corner mark stays top left: the page is neither mirrored nor turned.
    const int mark = a4_100dpi.width / 12;
    EXPECT_LT(cv::mean(page(cv::Rect(mark + 10, mark + 10, mark - 20, mark - 20)))[0], 60);
    EXPECT_GT(cv::mean(page(cv::Rect(page.cols - 2 * mark, mark + 10, mark - 20, mark - 20)))[0], 200);
  }
}

// The crop's per-row work spread over threads gives the page one thread
// gives, byte for byte: the cropped page, and the scanned page it shares with
// whoever else holds it (fringe-corrected in place). Grainy paper, so that a
// row corrected from a wrong neighbour, or read before or twice corrected,
// shows.
TEST(AutoCrop, ThreadsGiveTheSamePage) {
  struct thread_case {
    double skew;
    cv::Size paper;
    int channels;
    bool fringes;
  };
  const thread_case cases[] = {
      {0.0, {500, 700}, 3, true},  // not warped: corrected and copied in bands
      {0.0, {500, 700}, 3, false},   {0.7, {500, 700}, 3, true},   {-2.5, {500, 700}, 3, true},
      {8.0, {640, 480}, 3, true},    {-4.0, {500, 700}, 3, false},
      {-30.0, {500, 700}, 3, true},  // each band reads past the next one's rows
      {44.0, {400, 300}, 3, true},   {3.0, {600, 120}, 3, true},  // bands of a few rows
      {-1.5, {300, 400}, 1, true},
  };
  cv::RNG rng(12);
  for (const thread_case& c : cases) {
    test::scan s = paper_on_lid(c.paper, c.skew, c.channels);
    cv::Mat grain(s.page.size(), s.page.type());
    rng.fill(grain, cv::RNG::UNIFORM, 0, 40);
    cv::subtract(s.page, grain, s.page, channel_or(s.page) > 100);
    cv::Mat one_page;
    cv::Mat one_scan;
    for (int threads = 1; threads <= 4; ++threads) {
      SCOPED_TRACE(testing::Message() << "skew " << c.skew << (c.fringes ? "" : " without fringes")
                                      << ", " << threads << " threads");
      cv::Mat scan = s.page.clone();
      cv::Mat page = scan;
      CImageApplyAutoCrop crop(true, true, true, cv::Size(0, 0), false, false, 40.0, 8, 5, false,
                               c.fringes, 1.0, 1.0);
      crop.set_threads(threads);
      crop.apply(page, 0);
      ASSERT_FALSE(page.empty());
      if (threads == 1) {
        one_page = page.clone();
        one_scan = scan;
        continue;
      }
      EXPECT_TRUE(same_page(page, one_page));
      EXPECT_TRUE(same_page(scan, one_scan));
    }
  }
}

// The mask built straight from the page finds the same outline as the one
// measured on the half-size image through OpenCV's threshold and opening.
TEST(AutoCrop, DirectMaskFindsTheMeasuredOutline) {
  struct outline_case {
    double skew;
    int channels;
    int noise;
    cv::Size crop;  // of the scan, so odd sizes come in
  };
  const outline_case cases[] = {{3, 3, 8, {0, 0}},       {-7, 1, 8, {0, 0}},   {2, 3, 1, {0, 0}},
                                {-1, 3, 0, {0, 0}},      {5, 3, 13, {0, 0}},   {0.5, 3, 8, {827, 1169}},
                                {-4, 1, 5, {801, 999}},  {12, 3, 6, {3, 5}}};
  for (const outline_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.skew << " " << c.channels << " " << c.noise);
    cv::Mat page = paper_on_lid(a4_100dpi, c.skew, c.channels).page;
    if (c.crop.width > 0) page = page(cv::Rect(cv::Point(0, 0), c.crop));
    // Stripes of lid light narrower and wider than the opening's element.
    page(cv::Rect(0, 0, std::min(3, page.cols), page.rows)).setTo(cv::Scalar::all(255));
    if (page.cols > 40) page(cv::Rect(20, 0, 9, page.rows / 2)).setTo(cv::Scalar::all(255));
    const paper_outline direct = find_paper_outline(page, 40.0, c.noise);
    const paper_outline measured = find_paper_outline(page, 40.0, c.noise, true);
    EXPECT_TRUE(direct.measuring.empty());
    EXPECT_FALSE(measured.measuring.empty());
    EXPECT_EQ(direct.contours, measured.contours);
    EXPECT_EQ(direct.points, measured.points);
    EXPECT_EQ(direct.rect.angle, measured.rect.angle);
    EXPECT_EQ(direct.rect.size, measured.rect.size);
  }
}

// Beyond 45 degrees the rectangle is read the other way round (OpenCV 4.5.1 and
// later report +45 where older ones said -45): the paper comes out lying.
TEST(AutoCrop, SkewBeyond45GivesLyingPage) {
  for (double skew : {46.0, -46.0}) {
    SCOPED_TRACE(skew);
    const test::scan s = paper_on_lid(a4_100dpi, skew, 3);
    cv::Mat page = s.page.clone();
    pipeline_crop().apply(page, 0);
    EXPECT_NEAR(page.cols, a4_100dpi.height, 3);
    EXPECT_NEAR(page.rows, a4_100dpi.width, 3);
    EXPECT_EQ(dark_frame_pixels(page, 8), 0);
  }
}

TEST(AutoCrop, UprightPaperIsCopiedNotWarped) {
  cv::Mat page(400, 300, CV_8UC3, cv::Scalar::all(20));
  const cv::Rect paper(40, 60, 200, 280);
  pattern_page(paper.width, paper.height, 3).copyTo(page(paper));
  cv::Mat inner = page(paper);
  inner.setTo(cv::Scalar::all(200), inner < 50);  // all paper above the threshold
  cv::Mat result = page.clone();
  pipeline_crop(false).apply(result, 0);
  ASSERT_FALSE(result.empty());
  EXPECT_NEAR(result.cols, paper.width, 2);
  EXPECT_NEAR(result.rows, paper.height, 2);
  CImageApplyAutoCrop no_dispersion(true, true, false, cv::Size(0, 0), false, false, 40.0, 8, 5, false,
                                    false, 1.0, 1.0);
  result = page.clone();
  no_dispersion.apply(result, 0);
  // A copy of the paper's box as measured, pixel for pixel.
  const cv::Rect box = cv::boundingRect(find_paper_outline(page, 40.0, 8).points);
  EXPECT_NEAR(box.x, paper.x, 2);
  EXPECT_NEAR(box.y, paper.y, 2);
  EXPECT_TRUE(same_page(result, page(cv::Rect(box.x, box.y, result.cols, result.rows))));
  // With the fringe correction, a copy of the corrected box.
  cv::Mat corrected = page.clone();
  cv::Mat fringes = corrected(box);
  CImageApplyDispersion().apply(fringes, 0);
  result = page.clone();
  pipeline_crop(false).apply(result, 0);
  EXPECT_TRUE(same_page(result, corrected(cv::Rect(box.x, box.y, result.cols, result.rows))));
}

TEST(AutoCrop, NoPaperFound) {
  const cv::Mat dark(400, 300, CV_8UC3, cv::Scalar::all(25));
  cv::Mat page = dark.clone();
  pipeline_crop().apply(page, 0);
  EXPECT_TRUE(same_page(page, dark));

  page = dark.clone();
  CImageApplyAutoCrop(false, true, true, cv::Size(100, 50), false, false, 40.0, 8, 5, false, false, 1.0, 1.0)
      .apply(page, 0);
  EXPECT_TRUE(same_page(page, dark(cv::Rect(100, 70, 100, 50))));
}

TEST(AutoCrop, NormalCropWindow) {
  const cv::Mat original = pattern_page(300, 400, 3);
  cv::Mat page = original.clone();
  CImageApplyAutoCrop(true, true, true, cv::Size(120, 500), false, false, 40.0, 8, 5, true, false, 1.0, 1.0)
      .apply(page, 0);
  EXPECT_TRUE(same_page(page, original(cv::Rect(90, 70, 120, 330))));

  cv::Mat low = pattern_page(300, 60, 1);
  CImageApplyAutoCrop(true, true, true, cv::Size(120, 500), false, false, 40.0, 8, 5, true, false, 1.0, 1.0)
      .apply(low, 0);
  EXPECT_TRUE(low.empty());
}

TEST(AutoCrop, NothingToDo) {
  const cv::Mat original = pattern_page(30, 20, 3);
  cv::Mat page = original;
  CImageApplyAutoCrop(false, false, false, cv::Size(0, 0), false, false, 40.0, 8, 5, false, false, 1.0, 1.0)
      .apply(page, 0);
  EXPECT_EQ(page.data, original.data);

  page = original;
  CImageApplyAutoCrop(false, false, false, cv::Size(100, -1), false, false, 40.0, 8, 5, false, false, 1.0,
                      1.0)
      .apply(page, 0);
  EXPECT_NE(page.data, original.data);
  EXPECT_TRUE(same_page(page, original));
}

TEST(AutoCrop, FixedCanvasAndFill) {
  cv::Mat page(360, 260, CV_8UC3, cv::Scalar::all(20));
  page(cv::Rect(30, 30, 200, 300)).setTo(cv::Scalar(210, 220, 230));
  struct fill_case {
    bool fill_blank;
    bool fill_color;
    cv::Vec3b outside;
  };
  for (const fill_case& c : {fill_case{false, false, {0, 0, 0}}, fill_case{true, false, {255, 255, 255}},
                             fill_case{true, true, {210, 220, 230}}}) {
    SCOPED_TRACE(c.fill_blank * 2 + c.fill_color);
    cv::Mat result = page.clone();
    CImageApplyAutoCrop(false, true, c.fill_blank, cv::Size(400, 500), false, c.fill_color, 40.0, 8, 5,
                        false, false, 1.0, 1.0)
        .apply(result, 0);
    ASSERT_EQ(result.size(), cv::Size(400, 500));
    EXPECT_EQ(result.at<cv::Vec3b>(0, 0), c.outside);
    EXPECT_EQ(result.at<cv::Vec3b>(499, 399), c.outside);
    EXPECT_EQ(result.at<cv::Vec3b>(250, 200), cv::Vec3b(210, 220, 230));
  }
}

TEST(AutoCrop, ConvexFillKeepsNotches) {
  cv::Mat page(360, 260, CV_8UC1, cv::Scalar(20));
  page(cv::Rect(30, 30, 200, 300)).setTo(cv::Scalar(220));
  // A notch in the right edge: the lid shows through it.
  page(cv::Rect(190, 150, 40, 40)).setTo(cv::Scalar(20));
  for (bool convex : {false, true}) {
    cv::Mat result = page.clone();
    CImageApplyAutoCrop(true, false, true, cv::Size(0, 0), convex, false, 40.0, 8, 0, false, false, 1.0, 1.0)
        .apply(result, 0);
    // Outline fill paints the notch white; inside the convex hull it stays.
    EXPECT_EQ(result.at<uchar>(170 - 30, 210 - 30), convex ? 20 : 255) << convex;
  }
}

TEST(AutoCrop, MostFrequentColor) {
  cv::Mat colour(2, 5, CV_8UC3);
  colour.at<cv::Vec3b>(0, 0) = {10, 20, 20};   // sum below 60: counts as 0
  colour.at<cv::Vec3b>(0, 1) = {10, 20, 40};
  colour.at<cv::Vec3b>(0, 2) = {10, 20, 40};
  colour.at<cv::Vec3b>(0, 3) = {200, 30, 4};
  colour.at<cv::Vec3b>(0, 4) = {200, 30, 4};
  colour.at<cv::Vec3b>(1, 0) = {200, 90, 4};
  colour.at<cv::Vec3b>(1, 1) = {7, 90, 4};
  colour.at<cv::Vec3b>(1, 2) = {7, 90, 4};
  colour.at<cv::Vec3b>(1, 3) = {7, 90, 4};
  colour.at<cv::Vec3b>(1, 4) = {0, 0, 0};
  // Blue: 200 three times, 7 three times: the lower wins. Red: values below 5 do not count.
  EXPECT_EQ(most_frequent_color(colour), cv::Scalar(7, 90, 40, 0));
  EXPECT_EQ(most_frequent_color(cv::Mat(2, 2, CV_8UC3, cv::Scalar(10, 20, 29))), cv::Scalar(0, 0, 0, 0));

  cv::Mat gray = (cv::Mat_<uchar>(1, 6) << 19, 19, 19, 30, 31, 31);
  EXPECT_EQ(most_frequent_color(gray), cv::Scalar(31, 0, 0, 0));
  EXPECT_EQ(most_frequent_color(cv::Mat(3, 3, CV_8UC1, cv::Scalar(10))), cv::Scalar(5, 0, 0, 0));
}

TEST(Dispersion, VerticalKernelsPerChannel) {
  cv::Mat page(3, 1, CV_8UC3);
  page.at<cv::Vec3b>(0, 0) = {100, 100, 100};
  page.at<cv::Vec3b>(1, 0) = {200, 200, 200};
  page.at<cv::Vec3b>(2, 0) = {40, 40, 40};
  CImageApplyDispersion().apply(page, 0);
  // The rows beyond the page are reflected without the edge row: row 1 on both sides.
  // blue:  0.15*200 + 1.15*100 - 0.3*200 = 85;  0.15*100 + 1.15*200 - 0.3*40 = 233;  0.15*200 + 1.15*40 - 0.3*200 = 16
  // green: 0.806*200 + 0.494*100 - 60 = 150.6; 80.6 + 98.8 - 12 = 167.4;  161.2 + 19.76 - 60 = 120.96
  // red:   0.484*200 + 0.816*100 - 60 = 118.4; 48.4 + 163.2 - 12 = 199.6;  96.8 + 32.64 - 60 = 69.44
  EXPECT_EQ(page.at<cv::Vec3b>(0, 0), cv::Vec3b(85, 151, 118));
  EXPECT_EQ(page.at<cv::Vec3b>(1, 0), cv::Vec3b(233, 167, 200));
  EXPECT_EQ(page.at<cv::Vec3b>(2, 0), cv::Vec3b(16, 121, 69));

  const cv::Mat gray = pattern_page(5, 3, 1);
  cv::Mat same = gray.clone();
  CImageApplyDispersion().apply(same, 0);
  EXPECT_TRUE(same_page(same, gray));

  std::vector<cv::Mat> pages = {pattern_page(4, 4, 3)};
  const cv::Mat before = pages[0].clone();
  CImageApplyDispersion().apply(pages, true);
  EXPECT_TRUE(same_page(pages[0], before));
}

TEST(AutoCrop, GrayPageGetsNoFringeCorrection) {
  const test::scan s = paper_on_lid(cv::Size(200, 280), 2.0, 1);
  cv::Mat with = s.page.clone();
  cv::Mat without = s.page.clone();
  CImageApplyAutoCrop(true, true, true, cv::Size(0, 0), false, false, 40.0, 8, 5, false, true, 1.0, 1.0)
      .apply(with, 0);
  CImageApplyAutoCrop(true, true, true, cv::Size(0, 0), false, false, 40.0, 8, 5, false, false, 1.0, 1.0)
      .apply(without, 0);
  EXPECT_TRUE(same_page(with, without));
}

TEST(AutoCrop, ScalesFirst) {
  const test::scan s = paper_on_lid(cv::Size(200, 280), 0.0, 3);
  cv::Mat page = s.page.clone();
  CImageApplyAutoCrop(false, false, false, cv::Size(0, 0), false, false, 40.0, 8, 5, false, false, 0.5, 2.0)
      .apply(page, 0);
  EXPECT_EQ(page.size(), cv::Size(cvRound(s.page.cols * 0.5), s.page.rows * 2));
}

}  // namespace
}  // namespace kx::imgproc
