/*
 * Checks the operations that change levels or colours without moving pixels. Brightness, contrast
 * and gamma are compared with a curve worked out here, and the refuse-inflow step is compared with
 * the same curve using contrast alone. Custom gamma tables are tried on matching and non-matching
 * pages, and auto contrast is held against a separate histogram equalisation. Operations work in
 * place, so the tests keep a copy of the input wherever they need it for the expected result.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "imgproc/image_apply_adjust_colors.h"
#include "imgproc/image_apply_auto_contrast.h"
#include "imgproc/image_apply_color_cast_correct.h"
#include "imgproc/image_apply_custom_gamma.h"
#include "imgproc/image_apply_refuse_inflow.h"
#include "magick.h"

namespace kx::imgproc {
namespace {

using test::magick;
using test::pattern_page;
using test::same_page;

// The brightness, contrast and gamma curve as the settings describe it.
uint8_t adjusted(int v, int brightness, int contrast, float gamma) {
  // Settings beyond the limits act as the limits: brightness 300 counts as 255 and contrast 200 as
  // 127.
  brightness = std::min(255, std::max(-255, brightness));
  contrast = std::min(127, std::max(-127, contrast));
  if (gamma > 5.0f) gamma = 5.0f;
  // The floor also keeps the exponent 1 / gamma finite when gamma is 0.
  if (gamma <= 0.1f) gamma = 0.1f;
  int b = std::min(255, std::max(0, v + brightness));
  // Contrast pushes the two halves apart, and neither half crosses the middle. With contrast 36,
  // level 100 becomes 64 and 200 becomes 236. With -50, level 100 would reach 150 but stops at
  // 127, and 130 would fall to 80 but also stops at 127.
  int c = b < 128 ? std::min(127, std::max(0, b - contrast)) : std::min(255, std::max(127, b + contrast));
  // Adding 0.5 before the cast to int rounds to the nearest level.
  const float out = powf(c / 255.0f, 1.0f / gamma) * 255.0f + 0.5f;
  return static_cast<uint8_t>(std::min(255, static_cast<int>(out)));
}

cv::Mat ramp(int channels) {
  cv::Mat page(1, 256, CV_8UC(channels));
  for (int v = 0; v < 256; ++v) {
    // Each channel holds all 256 levels, shifted by 85 from the channel before, so a mix-up of
    // channels shows. At v = 200, channel 1 holds 285 & 255 = 29.
    for (int c = 0; c < channels; ++c) page.ptr<uint8_t>()[v * channels + c] = static_cast<uint8_t>((v + 85 * c) & 255);
  }
  return page;
}

TEST(AdjustColors, TableFollowsTheCurveIncludingTheLimits) {
  // The lists go past both ends of each setting's range, so the clamping is tested along with the
  // curve.
  for (int brightness : {-300, -255, -40, 0, 17, 255, 300}) {
    for (int contrast : {-200, -127, -50, 0, 36, 127, 200}) {
      for (float gamma : {0.0f, 0.05f, 0.1f, 0.5f, 1.0f, 2.2f, 5.0f, 9.0f}) {
        CImageApplyAdjustColors op(brightness, contrast, gamma);
        const cv::Mat page = ramp(3);
        cv::Mat out = page.clone();
        op.apply(out, 0);
        for (int v = 0; v < 256; ++v) {
          const uint8_t expected = adjusted(v, brightness, contrast, gamma);
          ASSERT_EQ(op.table().at<uint8_t>(0, v), expected)
              << "b " << brightness << " c " << contrast << " g " << gamma << " v " << v;
        }
        // With neutral settings only the table is compared here; the next test looks at the page
        // itself.
        if (brightness == 0 && contrast == 0 && gamma == 1.0f) continue;
        for (int i = 0; i < 256 * 3; ++i) {
          ASSERT_EQ(out.ptr<uint8_t>()[i], adjusted(page.ptr<uint8_t>()[i], brightness, contrast, gamma));
        }
      }
    }
  }
}

TEST(AdjustColors, ExamplesAndNeutral) {
  CImageApplyAdjustColors hard(0, 127, 1.0f);
  // With contrast 127, level 127 drops to 0 and 128 rises to 255, so the curve becomes a plain
  // threshold.
  for (int v = 0; v < 256; ++v) EXPECT_EQ(hard.table().at<uint8_t>(0, v), v < 128 ? 0 : 255) << v;

  const cv::Mat page = pattern_page(31, 9, 3);
  cv::Mat out = page.clone();
  const uint8_t* data = out.data;
  // A gamma this close to 1 must count as neutral: the page keeps both its buffer and its samples.
  CImageApplyAdjustColors(0, 0, 1.0000005f).apply(out, 0);
  EXPECT_EQ(out.data, data);
  EXPECT_TRUE(same_page(out, page));

  cv::Mat empty;
  CImageApplyAdjustColors(10, 10, 2).apply(empty, 0);
  EXPECT_TRUE(empty.empty());
}

// ImageMagick's gamma works in 16 bits and truncates differently; it agrees within 1.
TEST(AdjustColors, GammaAgreesWithImageMagickWithinOne) {
  const cv::Mat page = ramp(1);
  for (float gamma : {0.45f, 2.2f}) {
    cv::Mat out = page.clone();
    CImageApplyAdjustColors(0, 0, gamma).apply(out, 0);
    const cv::Mat peer = magick(page, "-gamma " + std::to_string(gamma));
    ASSERT_EQ(peer.size(), out.size());
    cv::Mat diff;
    cv::absdiff(out, peer, diff);
    double worst;
    cv::minMaxLoc(diff, nullptr, &worst);
    EXPECT_LE(worst, 1) << gamma;
  }
}

TEST(RefuseInflow, IsAContrastStepWithoutBrightnessOrGamma) {
  for (int contrast : {5, 45, 75}) {
    cv::Mat page = ramp(3);
    const cv::Mat original = page.clone();
    CImageApplyRefuseInflow(contrast).apply(page, 1);
    for (int i = 0; i < 256 * 3; ++i) {
      ASSERT_EQ(page.ptr<uint8_t>()[i], adjusted(original.ptr<uint8_t>()[i], 0, contrast, 1.0f));
    }
  }
}

TEST(CustomGamma, EachTableServesItsKindOfPage) {
  // The 768-entry table is interleaved: entry 3 * v + c serves level v of channel c. Level 100
  // maps to 50, 155 and 200 in the three channels.
  uint8_t inverse[256], channels[768];
  for (int v = 0; v < 256; ++v) {
    inverse[v] = static_cast<uint8_t>(255 - v);
    channels[3 * v] = static_cast<uint8_t>(v / 2);
    channels[3 * v + 1] = static_cast<uint8_t>(255 - v);
    channels[3 * v + 2] = static_cast<uint8_t>(std::min(255, v * 2));
  }
  const cv::Mat colour = pattern_page(33, 7, 3);
  const cv::Mat gray = pattern_page(33, 7, 1);

  cv::Mat out = colour.clone();
  // A 256-entry table applies to gray pages only and leaves a colour page as it was; the 768-entry
  // table below does the reverse.
  CImageApplyCustomGamma(inverse, 256).apply(out, 0);
  EXPECT_TRUE(same_page(out, colour));
  out = gray.clone();
  CImageApplyCustomGamma(inverse, 256).apply(out, 0);
  EXPECT_TRUE(same_page(out, 255 - gray));

  out = gray.clone();
  CImageApplyCustomGamma(channels, 768).apply(out, 0);
  EXPECT_TRUE(same_page(out, gray));
  out = colour.clone();
  CImageApplyCustomGamma(channels, 768).apply(out, 0);
  for (int y = 0; y < colour.rows; ++y) {
    for (int x = 0; x < colour.cols; ++x) {
      const cv::Vec3b in = colour.at<cv::Vec3b>(y, x);
      const cv::Vec3b expected(channels[3 * in[0]], channels[3 * in[1] + 1], channels[3 * in[2] + 2]);
      ASSERT_EQ(out.at<cv::Vec3b>(y, x), expected);
    }
  }

  out = colour.clone();
  // A length that is neither 256 nor 768, or a null table, leaves the page unchanged. The second
  // call reuses out, which still equals the input if the first did nothing.
  CImageApplyCustomGamma(inverse, 100).apply(out, 0);
  EXPECT_TRUE(same_page(out, colour));
  CImageApplyCustomGamma(nullptr, 768).apply(out, 0);
  EXPECT_TRUE(same_page(out, colour));
}

// Histogram equalisation: each level goes to 255 x (the count of lower and
// equal levels above the first used one) / (all but the first used level).
cv::Mat equalised(const cv::Mat& plane) {
  int hist[256] = {};
  for (int y = 0; y < plane.rows; ++y)
    for (int x = 0; x < plane.cols; ++x) ++hist[plane.at<uint8_t>(y, x)];
  const int total = static_cast<int>(plane.total());
  // The plane must have at least one pixel, as the search relies on finding a used level.
  int first = 0;
  while (hist[first] == 0) ++first;
  uint8_t lut[256] = {};
  // With a single level the divisor below would be zero, so that level maps to itself.
  if (hist[first] == total) {
    std::fill(lut, lut + 256, static_cast<uint8_t>(first));
  } else {
    // For pixels 10, 10, 20, 30 the first level is 10 and the scale is 255 / 2 = 127.5. Level 10
    // goes to 0, 20 to 128 after rounding, and 30 to 255.
    const float scale = 255.0f / static_cast<float>(total - hist[first]);
    int sum = 0;
    for (int i = first + 1; i < 256; ++i) {
      sum += hist[i];
      lut[i] = cv::saturate_cast<uint8_t>(sum * scale);
    }
  }
  cv::Mat out(plane.size(), CV_8UC1);
  for (int y = 0; y < plane.rows; ++y)
    for (int x = 0; x < plane.cols; ++x) out.at<uint8_t>(y, x) = lut[plane.at<uint8_t>(y, x)];
  return out;
}

TEST(AutoContrast, EqualisesEachChannelOnItsOwn) {
  cv::Mat page = pattern_page(64, 40, 3);
  std::vector<cv::Mat> planes;
  cv::split(page, planes);
  // Squeezes the first channel into 100 to 164 and makes the second uniform, so the three channels
  // need different tables. One histogram shared by all channels would give other results.
  planes[0] = planes[0] / 4 + 100;
  planes[1].setTo(77);
  cv::merge(planes, page);
  const cv::Mat original = page.clone();
  CImageApplyAutoContrast().apply(page, 0);
  // Splits the untouched copy again, so the expected planes come from the input as it was merged.
  cv::split(original, planes);
  std::vector<cv::Mat> out;
  cv::split(page, out);
  for (int c = 0; c < 3; ++c) EXPECT_TRUE(same_page(out[c], equalised(planes[c]))) << c;
  EXPECT_EQ(out[1].at<uint8_t>(5, 5), 77);

  cv::Mat gray = planes[0].clone();
  CImageApplyAutoContrast().apply(gray, 0);
  EXPECT_TRUE(same_page(gray, equalised(planes[0])));
}

TEST(ColorCastCorrect, RedTurnsTowardsOrangeAndGrayStays) {
  cv::Mat red(3, 5, CV_8UC3, cv::Scalar(0, 0, 255));
  CImageApplyColorCastCorrect().apply(red, 0);
  // A hue of 16 on the 256-step circle is 22.5 degrees, and 22.5 / 60 * 255 = 95.6 gives green 96.
  // Blue stays 0 and red 255.
  EXPECT_EQ(red.at<cv::Vec3b>(2, 4), cv::Vec3b(0, 96, 255));
  cv::Mat hsv;
  cv::cvtColor(red, hsv, cv::COLOR_BGR2HSV_FULL);
  EXPECT_EQ(hsv.at<cv::Vec3b>(0, 0)[0], CImageApplyColorCastCorrect::hue_curve[0]);
  EXPECT_EQ(CImageApplyColorCastCorrect::hue_curve[0], 16);
  EXPECT_EQ(CImageApplyColorCastCorrect::hue_curve[255], 10);

  cv::Mat gray3(4, 4, CV_8UC3);
  // Sixteen grays from 0 to 255 in steps of 17. Equal channels mean zero saturation, so a change
  // of hue cannot show in them.
  for (int i = 0; i < 16; ++i) gray3.at<cv::Vec3b>(i / 4, i % 4) = cv::Vec3b::all(static_cast<uint8_t>(i * 17));
  const cv::Mat gray3_before = gray3.clone();
  CImageApplyColorCastCorrect().apply(gray3, 0);
  EXPECT_TRUE(same_page(gray3, gray3_before));

  const cv::Mat gray = pattern_page(9, 9, 1);
  cv::Mat out = gray.clone();
  CImageApplyColorCastCorrect().apply(out, 0);
  EXPECT_TRUE(same_page(out, gray));
}

}  // namespace
}  // namespace kx::imgproc
