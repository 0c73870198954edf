/*
 * Checks colour drop-out, HSV correction, the colour test and colour recognition by comparing each
 * result with a second computation of the same thing. That second source is a plain per-pixel
 * function, a small table of worked values, an ImageMagick command or an OpenCV conversion. Inputs
 * are synthetic pages built in memory, with fixed seeds where random pixels are used, so a failure
 * can be repeated. The operations change the page they are given, so tests that need the original
 * clone it first or keep the expected colours separately.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "imgproc/color_test.h"
#include "imgproc/image_apply_channel.h"
#include "imgproc/image_apply_color_recognition.h"
#include "imgproc/image_apply_hsv_correct.h"
#include "magick.h"

namespace kx::imgproc {
namespace {

using test::magick;
using test::pattern_page;
using test::same_page;

// Clamps to 0..255 after rounding. Under the default rounding mode nearbyint sends halves to the
// even neighbour, so 2.5 becomes 2 and 3.5 becomes 4.
uint8_t sat(double v) { return static_cast<uint8_t>(std::min(255.0, std::max(0.0, std::nearbyint(v)))); }

// Works on a clone because apply replaces its argument, even turning three channels into one,
// while callers compare the result with the untouched page.
cv::Mat channel(const cv::Mat& page, int type) {
  cv::Mat out = page.clone();
  CImageApplyChannel(type).apply(out, 0);
  return out;
}

// Drop-out and enhancement pixel by pixel, as described.
uint8_t channel_reference(const cv::Vec3b& p, uint8_t gray, int type) {
  // Pixels are stored blue, green, red. Type 3 has no case here and would fall through to blue, so
  // this function must not be asked about it; Examples holds its expected values.
  const int b = p[0], g = p[1], r = p[2];
  auto enhance = [](int c, int o1, int o2, double factor) {
    // The inner clamp comes before the second subtraction and changes the result: with c = 130, o1
    // = 0, o2 = 200 it gives 260 -> 255 -> 55 and hence 185, whereas clamping only once would give
    // 190.
    const int t = sat(sat(2 * c - o1) - o2);
    return sat(c + factor * t);
  };
  // Darkens the gray value by the amount c exceeds the larger of the other two. If c is not the
  // largest, one difference clamps to 0 and the gray stays. Pure red with type 5 has gray 76 and
  // lead 255, so it becomes 0.
  auto lead = [&](int c, int o1, int o2) { return sat(gray - std::min(sat(c - o1), sat(c - o2))); };
  switch (type) {
    case 0: return enhance(r, b, g, 0.333333);
    case 1: return enhance(g, r, b, 1.0);
    case 2: return enhance(b, g, r, 1.0);
    case 5: return lead(r, g, b);
    case 6: return lead(g, b, r);
    case 7: return lead(b, g, r);
    case 8: return static_cast<uint8_t>(r);
    case 9: return static_cast<uint8_t>(g);
    default: return static_cast<uint8_t>(b);
  }
}

TEST(Channel, DropOutAndEnhancementFollowTheArithmetic) {
  cv::Mat page = pattern_page(64, 48, 3);
  cv::RNG rng(3);
  // Scattered random colours add saturated and near-tie mixtures to the pattern. Both sides are
  // computed from the finished page, so the test does not depend on which colours are drawn.
  for (int i = 0; i < 800; ++i) {
    page.at<cv::Vec3b>(rng.uniform(0, 48), rng.uniform(0, 64)) =
        cv::Vec3b(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256));
  }
  cv::Mat gray;
  cv::cvtColor(page, gray, cv::COLOR_BGR2GRAY);
  for (int type : {0, 1, 2, 5, 6, 7, 8, 9, 10}) {
    const cv::Mat out = channel(page, type);
    ASSERT_EQ(out.type(), CV_8UC1);
    ASSERT_EQ(out.size(), page.size());
    for (int y = 0; y < page.rows; ++y) {
      for (int x = 0; x < page.cols; ++x) {
        ASSERT_EQ(out.at<uint8_t>(y, x), channel_reference(page.at<cv::Vec3b>(y, x), gray.at<uint8_t>(y, x), type))
            << "type " << type << " at " << x << ", " << y << " " << page.at<cv::Vec3b>(y, x);
      }
    }
  }
}

TEST(Channel, Examples) {
  struct example {
    int type;
    cv::Vec3b bgr;
    uint8_t expected;
  };
  // Type 0 on pure red: 510 clamps to 255, a third of it is added, and the sum clamps to 255.
  // Equal channels give 2 * 128 - 128 - 128 = 0, so gray 128 stays. For type 2, 200 gains 205 and
  // clamps to 255.
  const std::vector<example> examples = {
      {0, {0, 0, 255}, 255}, {0, {0, 0, 0}, 0}, {0, {128, 128, 128}, 128}, {2, {200, 50, 50}, 255},
      {3, {0, 0, 255}, 255}, {3, {255, 0, 0}, 255}, {3, {0, 0, 0}, 0},     {3, {255, 255, 255}, 255},
  };
  for (const example& e : examples) {
    const cv::Mat out = channel(cv::Mat(2, 3, CV_8UC3, cv::Scalar(e.bgr[0], e.bgr[1], e.bgr[2])), e.type);
    ASSERT_EQ(out.type(), CV_8UC1);
    // Reads the last pixel of the last row, so a loop that stops short would show up.
    EXPECT_EQ(out.at<uint8_t>(1, 2), e.expected) << "type " << e.type << " " << e.bgr;
  }
}

TEST(Channel, PlainChannelsMatchImageMagickSeparate) {
  const cv::Mat page = pattern_page(40, 30, 3);
  EXPECT_TRUE(same_page(channel(page, 8), magick(page, "-channel R -separate", 1)));
  EXPECT_TRUE(same_page(channel(page, 9), magick(page, "-channel G -separate", 1)));
  EXPECT_TRUE(same_page(channel(page, 10), magick(page, "-channel B -separate", 1)));
}

// ImageMagick's -fx evaluates the full-strength drop-out independently.
TEST(Channel, FullStrengthDropOutMatchesImageMagickFx) {
  // Only types 1 and 2 are compared, since they add the whole difference; type 0 adds a third of
  // it.
  cv::Mat page(24, 32, CV_8UC3);
  cv::RNG rng(11);
  rng.fill(page, cv::RNG::UNIFORM, 0, 256);
  // In -fx samples run from 0 to 1, so min(1, ...) plays the part of the clamp at 255. The clamp
  // before subtracting the second channel must stay where it is, as in channel_reference.
  const std::string green = "'dd=min(1,max(0,2*g-r)); dd=max(0,dd-b); min(1,g+dd)'";
  const std::string blue = "'dd=min(1,max(0,2*b-g)); dd=max(0,dd-r); min(1,b+dd)'";
  EXPECT_TRUE(same_page(channel(page, 1), magick(page, "-fx " + green, 1)));
  EXPECT_TRUE(same_page(channel(page, 2), magick(page, "-fx " + blue, 1)));
}

TEST(Channel, UndefinedTypesAndGrayPagesStayAsTheyAre) {
  const cv::Mat colour = pattern_page(17, 5, 3);
  // An undefined type must keep all three channels too, not merely the values, so callers cannot
  // assume a single-channel result for every type.
  for (int type : {4, 11, -1, 99}) EXPECT_TRUE(same_page(channel(colour, type), colour)) << type;
  const cv::Mat gray = pattern_page(17, 5, 1);
  for (int type : {0, 3, 5, 8}) EXPECT_TRUE(same_page(channel(gray, type), gray)) << type;
  cv::Mat empty;
  CImageApplyChannel(0).apply(empty, 0);
  EXPECT_TRUE(empty.empty());
}

// The hue, saturation and value of the correction table, written out plainly.
bool in_ranges(int b, int g, int r, const std::vector<std::vector<int>>& ranges) {
  // Saturation is truncated by integer division, and black gets 0 instead of a division by zero.
  // Grays have d = 0 and therefore hue 0, and it is their saturation of 0 that keeps them out of
  // ranges starting at 30.
  const int v = std::max({b, g, r});
  const int d = v - std::min({b, g, r});
  const int s = v > 0 ? d * 255 / v : 0;
  int h = 0;
  if (d > 0) {
    // Red wins ties for the maximum, then green. The arithmetic stays in float because the
    // truncation below has to agree with the table for each colour.
    float f = r == v ? static_cast<float>(g - b) / d
                     : (g == v ? static_cast<float>(b - r) / d + 2 : static_cast<float>(r - g) / d + 4);
    // 42.666668 is 256 / 6, so the whole hue circle spans 256 steps. BGR (0, 128, 255) gives 0.502
    // * 42.67 = 21.4, hue 21; (128, 0, 255) gives -21.4, wrapped to 234.
    f *= 42.666668f;
    if (f < 0) f += 256;
    h = static_cast<int>(f);
  }
  for (const std::vector<int>& k : ranges) {
    // Both ends of each interval count as inside, and one matching range is enough.
    if (h >= k[0] && h <= k[1] && s >= k[2] && s <= k[3] && v >= k[4] && v <= k[5]) return true;
  }
  return false;
}

TEST(HSVCorrect, EveryColourOfTheTable) {
  const std::vector<std::vector<int>> ranges = {{0, 63, 30, 255, 120, 255}, {200, 255, 30, 255, 120, 255}};
  CImageApplyHSVCorrect op;
  // Ranges accumulate: the second call adds to the first. Reds lie on both sides of hue 0, which
  // is why two intervals are needed.
  for (const std::vector<int>& k : ranges) {
    op.set_range({k[0], k[1]}, {k[2], k[3]}, {k[4], k[5]});
  }
  uint32_t whitened = 0;
  // Walks all 16,777,216 colours, packed with blue in the low byte. The table returns its colours
  // in the same packing.
  for (uint32_t c = 0; c < (1u << 24); ++c) {
    const int b = c & 0xFF, g = (c >> 8) & 0xFF, r = c >> 16;
    const uint32_t expected = in_ranges(b, g, r, ranges) ? 0xFFFFFFu : c;
    whitened += expected == 0xFFFFFFu;
    // Compares by hand so that the message is built only on a mismatch, and FAIL leaves at the
    // first one instead of reporting millions.
    if (op.entry(c) != expected) {
      FAIL() << "colour b " << b << " g " << g << " r " << r << ": " << op.entry(c) << " for " << expected;
    }
  }
  // Guards against a vacuous pass in which neither side whitens anything.
  EXPECT_GT(whitened, 1000000u);
}

TEST(HSVCorrect, PipelineRangesWhitenRedsAndOrangesOnly) {
  CImageApplyHSVCorrect op;
  op.set_range({0, 63}, {30, 255}, {120, 255});
  op.set_range({200, 255}, {30, 255}, {120, 255});
  // Blue has hue 170, outside both ranges; black and white have saturation 0; (30, 30, 100) is red
  // enough but its value 100 is below 120.
  const std::vector<cv::Vec3b> colours = {{0, 0, 255}, {0, 128, 255}, {255, 0, 0}, {0, 0, 0}, {255, 255, 255}, {30, 30, 100}};
  const std::vector<bool> whitened = {true, true, false, false, false, false};
  cv::Mat sheet(3, 8, CV_8UC3, cv::Scalar(1, 2, 3));
  // The page is a view of columns 1 to 6 in the middle row, so the pixels at columns 0 and 7
  // reveal a write past either end of the row.
  cv::Mat page = sheet(cv::Rect(1, 1, 6, 1));
  for (size_t i = 0; i < colours.size(); ++i) page.at<cv::Vec3b>(0, static_cast<int>(i)) = colours[i];
  op.apply(page, 0);
  for (size_t i = 0; i < colours.size(); ++i) {
    EXPECT_EQ(page.at<cv::Vec3b>(0, static_cast<int>(i)), whitened[i] ? cv::Vec3b(255, 255, 255) : colours[i]) << i;
  }
  EXPECT_EQ(sheet.at<cv::Vec3b>(1, 0), cv::Vec3b(1, 2, 3));
  EXPECT_EQ(sheet.at<cv::Vec3b>(1, 7), cv::Vec3b(1, 2, 3));

  cv::Mat gray = pattern_page(5, 5, 1);
  const cv::Mat gray_before = gray.clone();
  op.apply(gray, 0);
  EXPECT_TRUE(same_page(gray, gray_before));
}

// A page of 400 x 400 samples 100 x 100 pixels: blocks on multiples of 4 give
// exact shares.
cv::Mat blocks(int strong_samples, int medium_samples) {
  cv::Mat page(400, 400, CV_8UC3, cv::Scalar(128, 128, 128));
  // Each 4 x 4 block covers one of the 10,000 samples. Strong blocks fill rows from the top and
  // medium ones from the bottom, so the counts used here never overlap.
  for (int i = 0; i < strong_samples; ++i) page(cv::Rect((i % 100) * 4, (i / 100) * 4, 4, 4)).setTo(cv::Scalar(0, 0, 255));
  for (int i = 0; i < medium_samples; ++i) {
    page(cv::Rect((i % 100) * 4, 396 - (i / 100) * 4, 4, 4)).setTo(cv::Scalar(100, 100, 200));
  }
  return page;
}

TEST(ColorTest, Thresholds) {
  struct share_case {
    int strong, medium;
    bool colourful;
  };
  // The limits are exclusive: 10 strong samples (0.1 %) are not enough but 11 are, and 300 medium
  // ones (3 %) are not but 301 are. Strong samples also count towards the second limit, as 5 + 296
  // = 301 shows.
  const std::vector<share_case> cases = {
      {20, 0, true},  {10, 0, false}, {11, 0, true},  {0, 200, false},
      {0, 300, false}, {0, 301, true}, {5, 296, true}, {0, 0, false},
  };
  for (const share_case& c : cases) {
    EXPECT_EQ(is_colourful(blocks(c.strong, c.medium)), c.colourful) << c.strong << " strong, " << c.medium << " medium";
  }
  EXPECT_FALSE(is_colourful(pattern_page(40, 40, 1)));
  // Pages with fewer pixels than the 100 x 100 sampling grid must still be judged.
  EXPECT_TRUE(is_colourful(cv::Mat(1, 1, CV_8UC3, cv::Scalar(0, 0, 255))));
  EXPECT_FALSE(is_colourful(cv::Mat(3, 2, CV_8UC3, cv::Scalar(9, 9, 9))));
}

// An A4 page at the given resolution: text lines, a photo-like gradient, and
// for the colour page a small red stamp.
cv::Mat a4_page(int dpi, const std::string& kind) {
  // A4 is 210 x 297 mm and an inch 25.4 mm, so 200 dpi gives 1653 x 2338 pixels after truncation.
  const cv::Size size(static_cast<int>(210 * dpi / 25.4), static_cast<int>(297 * dpi / 25.4));
  cv::Mat page(size, CV_8UC3, cv::Scalar(245, 245, 245));
  for (int line = 0; line < 40; ++line) {
    const int y = size.height / 10 + line * size.height / 50;
    cv::putText(page, "The quick brown fox jumps over the lazy dog 0123456789", cv::Point(size.width / 12, y),
                cv::FONT_HERSHEY_SIMPLEX, dpi / 200.0, cv::Scalar(20, 20, 20), dpi / 100);
  }
  // Returns before the photo is drawn, leaving only 0 and 255. The channels were equal beforehand,
  // so thresholding them separately keeps them equal.
  if (kind == "bw") {
    cv::threshold(page, page, 128, 255, cv::THRESH_BINARY);
    return page;
  }
  const cv::Rect photo(size.width / 2, size.height / 2, size.width / 3, size.height / 5);
  for (int x = 0; x < photo.width; ++x) {
    page(cv::Rect(photo.x + x, photo.y, 1, photo.height)).setTo(cv::Scalar::all(255.0 * x / photo.width));
  }
  if (kind == "colour") {
    // The radius grows with dpi, so the stamp covers about 0.2 % of the page at either resolution.
    cv::circle(page, cv::Point(size.width * 3 / 4, size.height / 8), dpi / 4, cv::Scalar(20, 10, 220), cv::FILLED);
  }
  return page;
}

TEST(ColorRecognition, A4PagesAtTwoResolutions) {
  for (int dpi : {200, 300}) {
    for (const std::string kind : {"colour", "gray", "bw"}) {
      const cv::Mat page = a4_page(dpi, kind);
      cv::Mat out = page.clone();
      CImageApplyColorRecognition op;
      op.apply(out, 0);
      const bool colour = kind == "colour";
      EXPECT_EQ(op.gray_flag(), colour ? 0 : 1) << kind << " at " << dpi;
      if (colour) {
        EXPECT_TRUE(same_page(out, page));
      } else {
        cv::Mat gray;
        cv::cvtColor(page, gray, cv::COLOR_BGR2GRAY);
        EXPECT_TRUE(same_page(out, gray)) << kind << " at " << dpi;
      }
    }
  }
  // One instance handles both pages, which shows that the flag describes the latest apply and does
  // not stick at 0.
  CImageApplyColorRecognition op;
  cv::Mat colour = a4_page(200, "colour");
  op.apply(colour, 0);
  EXPECT_EQ(op.gray_flag(), 0);
  cv::Mat gray = pattern_page(8, 8, 1);
  const cv::Mat gray_before = gray.clone();
  op.apply(gray, 0);
  EXPECT_EQ(op.gray_flag(), 1);
  EXPECT_TRUE(same_page(gray, gray_before));
}

}  // namespace
}  // namespace kx::imgproc
