/*
 * Tests for three page operations: dropping blank pages, removing small specks and filling punch
 * holes. The blank and hole tests draw light paper on a dark lid, while the speck test sets a few
 * dark pixels on a small white page. The operations change a page in place, so where the input is
 * needed again a test clones it first, then compares the result with a page corrected by hand or
 * with the untouched original. The hole tests pass front and back together, because filling
 * depends on what both sides show.
 */
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "imgproc/image_apply_detach_noise.h"
#include "imgproc/image_apply_discard_blank.h"
#include "imgproc/image_apply_out_hole.h"
#include "magick.h"
#include "scan_fixture.h"

namespace kx::imgproc {
namespace {

using test::same_page;

// A plain sheet of the given value on a dark lid, with a few light specks.
cv::Mat sheet(int channels, int value) {
  // The lid's 20 lies below the threshold of 40 that the blank tests pass, and the paper's 150 or
  // 235 above it.
  cv::Mat page(700, 520, CV_8UC(channels), cv::Scalar::all(20));
  page(cv::Rect(40, 50, 440, 600)).setTo(cv::Scalar::all(value));
  // Six discs run down a diagonal from (100, 120) to (350, 470), all inside the paper. At 15 below
  // the paper's value they must not count as content.
  for (int i = 0; i < 6; ++i)
    cv::circle(page, cv::Point(100 + 50 * i, 120 + 70 * i), 2, cv::Scalar::all(value - 15), cv::FILLED);
  return page;
}

TEST(DiscardBlank, Decisions) {
  struct blank_case {
    const char* name;
    cv::Mat page;
    bool blank;
  };
  cv::Mat lined = sheet(1, 235);
  cv::line(lined, {100, 400}, {400, 400}, cv::Scalar(30), 6);
  // This line is far darker than the paper in green and red but only 35 below it in blue (200
  // against 235), so a decision taken from the blue channel alone would see a much fainter mark.
  cv::Mat blue_line = sheet(3, 235);
  cv::line(blue_line, {100, 400}, {400, 400}, cv::Scalar(200, 60, 30), 6);
  const std::vector<blank_case> cases = {
      {"white sheet with light specks", sheet(1, 235), true},
      {"colour sheet with light specks", sheet(3, 235), true},
      {"one dark line", lined, false},
      {"one blue line", blue_line, false},
      {"uniform but darker than the mean field", sheet(1, 150), false},
      {"no paper at all", cv::Mat(700, 520, CV_8UC3, cv::Scalar::all(20)), false},
  };
  for (const blank_case& c : cases) {
    EXPECT_EQ(is_blank_page(c.page, 40.0, 30, 30.0, 200.0), c.blank) << c.name;
    // Copies of a cv::Mat share their pixels, so the operation gets a clone and the table's page
    // stays as drawn.
    cv::Mat page = c.page.clone();
    CImageApplyDiscardBlank(40.0, 30, 30.0, 200.0).apply(page, 0);
    EXPECT_EQ(page.empty(), c.blank) << c.name;
  }
  cv::Mat empty;
  EXPECT_TRUE(is_blank_page(empty, 40.0, 30, 30.0, 200.0));
}

TEST(DetachNoise, RemovesSpecksUpToTheSize) {
  // The specks lie apart, so each is judged by its own size. Pixels are given as (row, column) but
  // rectangles as (x, y, width, height).
  cv::Mat page(24, 24, CV_8UC1, cv::Scalar(255));
  page.at<uchar>(3, 3) = 0;                          // 1 x 1
  page.at<uchar>(15, 10) = 100;                      // 1 x 1, dark enough
  page(cv::Rect(15, 5, 2, 1)).setTo(0);              // 2 x 1
  page(cv::Rect(4, 18, 2, 2)).setTo(0);              // 2 x 2
  page(cv::Rect(18, 18, 3, 1)).setTo(0);             // 3 x 1
  page.at<uchar>(10, 20) = 128;                      // light: not ink

  cv::Mat expected1 = page.clone();
  expected1.at<uchar>(3, 3) = 255;
  expected1.at<uchar>(15, 10) = 255;
  // Builds on the first expectation: size 2 clears the single pixels as well as the 2 x 1 and 2 x
  // 2 specks. The 3 x 1 speck is too long for both sizes and stays.
  cv::Mat expected2 = expected1.clone();
  expected2(cv::Rect(15, 5, 2, 1)).setTo(255);
  expected2(cv::Rect(4, 18, 2, 2)).setTo(255);

  cv::Mat result = page.clone();
  CImageApplyDetachNoise(1).apply(result, 0);
  EXPECT_TRUE(same_page(result, expected1));
  result = page.clone();
  CImageApplyDetachNoise(2).apply(result, 0);
  EXPECT_TRUE(same_page(result, expected2));

  const cv::Mat colour = test::pattern_page(20, 20, 3);
  result = colour.clone();
  CImageApplyDetachNoise(5).apply(result, 0);
  EXPECT_TRUE(same_page(result, colour));
}

const cv::Size hole_paper(400, 560);
// Centres in the unskewed paper's own pixels: 24 from the left edge, 80 above and 80 below the
// middle row, 280.
const std::vector<cv::Point2f> two_holes = {{24, 200}, {24, 360}};

// Front and back of a sheet with two punch holes on the left edge.
std::vector<cv::Mat> punched_sheet(double skew, int channels) {
  return {test::paper_on_lid(hole_paper, skew, channels, 230, two_holes, 10).page,
          test::back_side(hole_paper, skew, channels, two_holes, 10).page};
}

// Turns a paper point by the skew about the paper's centre, then adds half the difference in size
// between scan and paper, which holds for paper centred in its scan. Without skew, in a scan 500
// wide, x = 24 becomes 24 + (500 - 400) / 2 = 74.
cv::Point2f in_scan(const cv::Mat& page, cv::Point2f paper_point, double skew) {
  cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(hole_paper.width / 2.0f, hole_paper.height / 2.0f), skew, 1.0);
  const cv::Point2f shift((page.cols - hole_paper.width) / 2.0f, (page.rows - hole_paper.height) / 2.0f);
  return cv::Point2f(static_cast<float>(m.at<double>(0, 0) * paper_point.x + m.at<double>(0, 1) * paper_point.y +
                                        m.at<double>(0, 2)),
                     static_cast<float>(m.at<double>(1, 0) * paper_point.x + m.at<double>(1, 1) * paper_point.y +
                                        m.at<double>(1, 2))) +
         shift;
}

double disc_mean(const cv::Mat& page, cv::Point2f centre, int radius) {
  // The mask limits the mean to the disc. Only the first channel is returned, blue on a colour
  // page, which is enough for neutral gray paper.
  cv::Mat mask = cv::Mat::zeros(page.size(), CV_8UC1);
  cv::circle(mask, centre, radius, cv::Scalar(255), cv::FILLED);
  return cv::mean(page, mask)[0];
}

// The sheets are slightly skewed: a perfectly upright, noise-free outline
// compresses to 4 contour points and falls under the 10-point minimum.
TEST(OutHole, FillsHolesSeenOnBothSides) {
  for (double skew : {0.5, -2.0}) {
    for (int channels : {3, 1}) {
      SCOPED_TRACE(skew * 10 + channels);
      std::vector<cv::Mat> pages = punched_sheet(skew, channels);
      CImageApplyOutHole(10.0f, 0.0f, 0.0f, 0.15f, 0.0f, 50.0).apply(pages, true);
      for (const cv::Point2f& h : two_holes) {
        const cv::Point2f front = in_scan(pages[0], h, skew);
        EXPECT_NEAR(disc_mean(pages[0], front, 9), 230, 3);
        // The back is seen mirrored, so a hole near the front's left edge is looked for near the
        // right edge; column 0 maps to cols - 1.
        const cv::Point2f back(pages[1].cols - 1 - front.x, front.y);
        EXPECT_NEAR(disc_mean(pages[1], back, 9), 230, 3);
      }
    }
  }
}

TEST(OutHole, LeavesWhatIsNotAHole) {
  const std::vector<cv::Mat> sheet_pages = punched_sheet(1.0, 3);
  // A dark stain on the front only, where a hole could be.
  std::vector<cv::Mat> stained = {sheet_pages[0].clone(), sheet_pages[1].clone()};
  const cv::Point2f stain = in_scan(stained[0], {376, 280}, 1.0);
  cv::circle(stained[0], stain, 10, cv::Scalar::all(25), cv::FILLED);
  // Taken after the stain is painted and compared whole, so the stain and the punched holes on the
  // left must both survive.
  const cv::Mat stained_front = stained[0].clone();
  CImageApplyOutHole(10.0f, 0.0f, 0.0f, 0.0f, 0.15f, 50.0).apply(stained, true);
  EXPECT_TRUE(same_page(stained[0], stained_front));

  struct untouched_case {
    const char* name;
    std::vector<cv::Mat> pages;
    CImageApplyOutHole op;
  };
  // The two cases without a usable back have all four ratios above 0, so that zero ratios cannot
  // be what leaves the page alone. In the last case the limit is 6 * 2 = 12, less than the holes'
  // width of about 20.
  const std::vector<untouched_case> cases = {
      {"all ratios 0", {sheet_pages[0].clone(), sheet_pages[1].clone()},
       CImageApplyOutHole(10.0f, 0.0f, 0.0f, 0.0f, 0.0f, 50.0)},
      {"front only", {sheet_pages[0].clone()}, CImageApplyOutHole(10.0f, 0.1f, 0.1f, 0.15f, 0.1f, 50.0)},
      {"empty back", {sheet_pages[0].clone(), cv::Mat()}, CImageApplyOutHole(10.0f, 0.1f, 0.1f, 0.15f, 0.1f, 50.0)},
      {"holes larger than six times the size", {sheet_pages[0].clone(), sheet_pages[1].clone()},
       CImageApplyOutHole(2.0f, 0.0f, 0.0f, 0.15f, 0.0f, 50.0)},
  };
  // Taken by value because the table is const; the clones in the table keep sheet_pages itself
  // from being written.
  for (untouched_case c : cases) {
    c.op.apply(c.pages, true);
    EXPECT_TRUE(same_page(c.pages[0], sheet_pages[0])) << c.name;
    if (c.pages.size() > 1 && !c.pages[1].empty()) {
      EXPECT_TRUE(same_page(c.pages[1], sheet_pages[1])) << c.name;
    }
  }
}

TEST(OutHole, BackgroundColor) {
  // The pixels needed are the area divided by 32: 1600 asks for 50, which either value has, and
  // the lower wins; 3200 asks for 100, so the band takes in both and averages 185.
  cv::Mat two_tone(40, 40, CV_8UC1, cv::Scalar(180));
  two_tone.colRange(20, 40).setTo(190);
  // 100 pixels at quarter size, 50 of each value.
  EXPECT_EQ(background_color(two_tone, 1600), cv::Scalar::all(180));   // needs 50: one value
  EXPECT_EQ(background_color(two_tone, 3200), cv::Scalar::all(185));   // needs 100: the band 180..190
  EXPECT_EQ(background_color(cv::Mat(40, 40, CV_8UC1, cv::Scalar(255)), 1600), cv::Scalar::all(255));
  // An all-black page gives white, the same answer as an empty one.
  EXPECT_EQ(background_color(cv::Mat(40, 40, CV_8UC1, cv::Scalar(0)), 1600), cv::Scalar::all(255));
  EXPECT_EQ(background_color(cv::Mat(8, 8, CV_8UC3, cv::Scalar(10, 20, 30)), 64), cv::Scalar(10, 20, 30, 0));
  // An area below 32 asks for no pixels at all: the band must still hold one.
  EXPECT_EQ(background_color(cv::Mat(2, 2, CV_8UC1, cv::Scalar(77)), 3), cv::Scalar::all(77));
  // A default cv::Mat has the single-channel type, so it gets the gray form with all four values
  // set; the three-channel form leaves the fourth at 0.
  EXPECT_EQ(background_color(cv::Mat(), 0), cv::Scalar::all(255));
  EXPECT_EQ(background_color(cv::Mat(0, 0, CV_8UC3), 0), cv::Scalar(255, 255, 255, 0));
}

}  // namespace
}  // namespace kx::imgproc
