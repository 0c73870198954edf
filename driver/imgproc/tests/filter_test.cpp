/*
 * Checks the filter types against direct convolution and averaging, ImageMagick, OpenCV's Gaussian
 * blur and, for the bilateral type, noise statistics. Most tests go through one helper that
 * filters a clone, so the source page remains available to the reference. The references reflect
 * coordinates at the border, which lets them check pages smaller than the kernel as well.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "imgproc/image_apply_filter.h"
#include "magick.h"

namespace kx::imgproc {
namespace {

using test::magick;
using test::pattern_page;
using test::same_page;

// Reflection without repeating the edge sample (gfedcb|abcdefgh|gfedcba).
int reflect101(int i, int n) {
  // A single sample must return here, since the loop would swing between 1 and -1 for ever.
  // Otherwise several reflections may be needed: with n = 2, -4 goes to 4, -2, 2 and then 0.
  if (n == 1) return 0;
  while (i < 0 || i >= n) i = i < 0 ? -i : 2 * (n - 1) - i;
  return i;
}

uint8_t saturate(double v) { return static_cast<uint8_t>(std::min(255.0, std::max(0.0, std::nearbyint(v)))); }

// centre * v + edge * (the four edge neighbours), in double precision. The
// filter sums 32-bit float weights (fused or not, by the CPU's code path), so a
// sum within float error of a half may round either way; every other sample
// must be exact.
::testing::AssertionResult matches_cross(const cv::Mat& result, const cv::Mat& page, float centre,
                                         float edge) {
  // Checked first because the loops below index both images with the page's dimensions and channel
  // count.
  if (result.size() != page.size() || result.type() != page.type()) {
    return ::testing::AssertionFailure() << "size or type changed";
  }
  const int ch = page.channels();
  for (int y = 0; y < page.rows; ++y) {
    for (int x = 0; x < page.cols; ++x) {
      for (int c = 0; c < ch; ++c) {
        auto at = [&](int yy, int xx) {
          return page.ptr<uint8_t>(reflect101(yy, page.rows))[reflect101(xx, page.cols) * ch + c];
        };
        // Widening the float weights keeps their exact float values, so -0.49f is the same number
        // here as the weight handed in.
        const double sum = double{centre} * at(y, x) +
                           double{edge} * (at(y - 1, x) + at(y + 1, x) + at(y, x - 1) + at(y, x + 1));
        const int got = result.ptr<uint8_t>(y)[x * ch + c];
        const bool tie = std::abs(sum - std::floor(sum) - 0.5) < 1e-4;
        const bool ok = tie ? (got == saturate(std::floor(sum)) || got == saturate(std::ceil(sum)))
                            : got == saturate(sum);
        if (!ok) {
          return ::testing::AssertionFailure() << "at (" << x << ", " << y << ") channel " << c << ": "
                                               << got << " for " << sum;
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The mean of the k x k window, rounded.
cv::Mat box_reference(const cv::Mat& page, int k) {
  cv::Mat out(page.size(), page.type());
  const int ch = page.channels();
  for (int y = 0; y < page.rows; ++y) {
    for (int x = 0; x < page.cols; ++x) {
      for (int c = 0; c < ch; ++c) {
        // Even for k = 9 the sum is at most 81 * 255 = 20655, so int suffices.
        int sum = 0;
        // Division truncates towards zero, so -3 / 2 is -1 and the window runs from -1 to 1, the
        // full k samples for odd k.
        for (int dy = -k / 2; dy <= k / 2; ++dy) {
          for (int dx = -k / 2; dx <= k / 2; ++dx) {
            sum += page.ptr<uint8_t>(reflect101(y + dy, page.rows))[reflect101(x + dx, page.cols) * ch + c];
          }
        }
        out.ptr<uint8_t>(y)[x * ch + c] = saturate(static_cast<double>(sum) / (k * k));
      }
    }
  }
  return out;
}

cv::Mat filtered(const cv::Mat& page, int type, float strength, double sigma) {
  cv::Mat result = page.clone();
  CImageApplyFilter(type, strength, sigma).apply(result, 0);
  return result;
}

TEST(Filter, KernelsAgainstTheirArithmetic) {
  struct kernel_case {
    int type;
    float strength;
    float centre, edge;
  };
  // For types 1 and 2 the edge weight is (1 - strength) / 4, which makes the weights sum to 1:
  // strength 5 gives -1 and 2.5 gives -0.375. Type 7 ignores the strength, and its weights sum to
  // 3 - 4 * 0.49 = 1.04.
  const std::vector<kernel_case> cases = {
      {1, 5, 5, -1}, {2, 9, 9, -2}, {1, 2.5f, 2.5f, -0.375f}, {2, 1, 1, 0}, {7, 0, 3, -0.49f},
  };
  for (int channels : {1, 3}) {
    // The small sizes have fewer rows or columns than the kernels, so samples are reflected on
    // both sides, some more than once.
    for (const cv::Size size : {cv::Size(37, 23), cv::Size(5, 2), cv::Size(1, 1), cv::Size(3, 1)}) {
      const cv::Mat page = pattern_page(size.width, size.height, channels);
      for (const kernel_case& c : cases) {
        EXPECT_TRUE(matches_cross(filtered(page, c.type, c.strength, 0), page, c.centre, c.edge))
            << "type " << c.type << " strength " << c.strength << " size " << size << " channels " << channels;
      }
      // The added 0.7 shows that the strength is truncated to a window size: 3.7 means 3, where
      // rounding would give 4.
      for (int k : {3, 5, 9}) {
        EXPECT_TRUE(same_page(filtered(page, 3, static_cast<float>(k) + 0.7f, 0), box_reference(page, k)))
            << "box " << k << " size " << size;
      }
    }
  }
}

TEST(Filter, SharpeningExamples) {
  const cv::Mat uniform(8, 8, CV_8UC3, cv::Scalar(100, 100, 100));
  // Weights summing to 1 leave a flat page unchanged, while type 7 lifts 100 to 104, at the corner
  // too because reflection supplies the missing neighbours.
  EXPECT_TRUE(same_page(filtered(uniform, 1, 5, 30), uniform));
  EXPECT_EQ(filtered(uniform, 7, 0, 0).at<cv::Vec3b>(4, 4), cv::Vec3b(104, 104, 104));
  EXPECT_EQ(filtered(uniform, 7, 0, 0).at<cv::Vec3b>(0, 0), cv::Vec3b(104, 104, 104));

  cv::Mat dot(7, 7, CV_8UC1, cv::Scalar(0));
  dot.at<uint8_t>(3, 3) = 40;
  // The neighbours are 0, so only the centre counts: 40 * 5 = 200, while 60 * 5 = 300 clamps to
  // 255.
  EXPECT_EQ(filtered(dot, 1, 5, 30).at<uint8_t>(3, 3), 200);
  dot.at<uint8_t>(3, 3) = 60;
  EXPECT_EQ(filtered(dot, 1, 5, 30).at<uint8_t>(3, 3), 255);
}

// ImageMagick convolves the interior the same way.
TEST(Filter, InteriorMatchesImageMagickConvolve) {
  const cv::Mat page = pattern_page(40, 30, 3);
  // Leaves out the one-pixel frame, where the result depends on how each side extends the page
  // beyond its border.
  const cv::Rect interior(1, 1, 38, 28);
  EXPECT_TRUE(same_page(filtered(page, 1, 5, 0)(interior),
                        magick(page, "-morphology Convolve '3x3: 0,-1,0 -1,5,-1 0,-1,0'")(interior)));
  EXPECT_TRUE(same_page(filtered(page, 2, 9, 0)(interior),
                        magick(page, "-morphology Convolve '3x3: 0,-2,0 -2,9,-2 0,-2,0'")(interior)));
}

TEST(Filter, GaussianSizesAreMadeOdd) {
  const cv::Mat page = pattern_page(41, 29, 3);
  cv::Mat expected;
  cv::GaussianBlur(page, expected, cv::Size(31, 31), 0, 0);
  // Type 6 takes its kernel size from the third parameter: 30 is raised to 31, and 31.9 is
  // truncated to 31. A size of 0 leaves the page as it is, for the box filter as well.
  EXPECT_TRUE(same_page(filtered(page, 6, 0, 30), expected));
  EXPECT_TRUE(same_page(filtered(page, 6, 0, 31.9), expected));
  EXPECT_TRUE(same_page(filtered(page, 6, 0, 0), page));
  EXPECT_TRUE(same_page(filtered(page, 3, 0, 0), page));
}

TEST(Filter, BilateralSmoothsNoiseAndKeepsEdges) {
  cv::Mat page(80, 120, CV_8UC3, cv::Scalar(60, 60, 60));
  page(cv::Rect(60, 0, 60, 80)).setTo(cv::Scalar(200, 200, 200));
  // Signed samples let the noise darken as well as brighten; the addition then clamps to 8 bits.
  cv::Mat noise(page.size(), CV_16SC3);
  // randn draws from OpenCV's global generator, so its state is set to make the noise repeatable.
  cv::theRNG().state = 12345;
  cv::randn(noise, 0, 8);
  cv::Mat noisy;
  cv::add(page, noise, noisy, cv::noArray(), CV_8UC3);

  cv::Mat smooth = noisy.clone();
  const uint8_t* before = smooth.data;
  CImageApplyFilter(5, 9, 30).apply(smooth, 0);
  // The result must arrive in a new buffer, so pointers into the old page must not be kept across
  // apply.
  EXPECT_NE(smooth.data, before);

  auto deviation = [](const cv::Mat& m) {
    cv::Scalar mean, stddev;
    cv::meanStdDev(m, mean, stddev);
    return stddev[0];
  };
  // Stays ten columns clear of the step at x = 60, so the deviation measures noise alone.
  const cv::Rect flat(10, 10, 40, 60);
  EXPECT_LT(deviation(smooth(flat)), deviation(noisy(flat)) / 2);
  // The two strips lie close to the step of 200 - 60 = 140; more than 130 of it must survive,
  // which a plain blur of this width would flatten.
  const double left = cv::mean(smooth(cv::Rect(50, 10, 8, 60)))[0];
  const double right = cv::mean(smooth(cv::Rect(62, 10, 8, 60)))[0];
  EXPECT_GT(right - left, 130);
}

TEST(Filter, OtherTypesChangeNothing) {
  const cv::Mat page = pattern_page(9, 9, 3);
  for (int type : {0, 8, -1}) EXPECT_TRUE(same_page(filtered(page, type, 5, 30), page)) << type;
}

}  // namespace
}  // namespace kx::imgproc
