// The final pages' row loops against OpenCV's channel swap and a pixel-by-pixel packing.
#include "imgproc/pixel_rows.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cstring>
#include <vector>

namespace kx::imgproc {
namespace {

// Row lengths around the vector steps (5 and 16 pixels) and their tails.
const int widths[] = {1, 5, 6, 7, 15, 16, 17, 31, 32, 33, 48, 2481};

TEST(PixelRows, RedBlueSwapInPlaceAndIntoAnotherRow) {
  cv::RNG rng(55);
  for (int width : widths) {
    SCOPED_TRACE(width);
    cv::Mat row(1, width, CV_8UC3);
    rng.fill(row, cv::RNG::UNIFORM, 0, 256);
    cv::Mat expected;
    cv::cvtColor(row, expected, cv::COLOR_BGR2RGB);
    // One byte more on each side tells a write outside the row.
    cv::Mat canvas(1, 3 * width + 2, CV_8UC1, cv::Scalar(9));
    uint8_t* into = canvas.data + 1;
    swap_red_blue_row(row.data, into, static_cast<size_t>(width));
    EXPECT_EQ(0, memcmp(into, expected.data, 3 * static_cast<size_t>(width)));
    EXPECT_EQ(canvas.data[0], 9);
    EXPECT_EQ(canvas.data[3 * width + 1], 9);
    swap_red_blue_row(row.data, row.data, static_cast<size_t>(width));
    EXPECT_EQ(cv::norm(row, expected, cv::NORM_INF), 0);
  }
}

TEST(PixelRows, PackingMatchesPixelByPixel) {
  cv::RNG rng(56);
  for (int width : widths) {
    cv::Mat row(1, width, CV_8UC1);
    rng.fill(row, cv::RNG::UNIFORM, 0, 256);
    // The threshold's own value and its neighbours, and the ends of the range.
    row.at<uint8_t>(0, 0) = 127;
    if (width > 1) row.at<uint8_t>(0, width - 1) = 128;
    for (int threshold : {-5, 0, 1, 2, 127, 128, 200, 255, 256, 1000}) {
      for (bool invert : {false, true}) {
        SCOPED_TRACE(testing::Message() << width << " " << threshold << " " << invert);
        const size_t bytes = (static_cast<size_t>(width) + 7) / 8;
        std::vector<uint8_t> expected(bytes, 0);
        for (int x = 0; x < width; ++x) {
          const bool bit = (row.at<uint8_t>(0, x) < threshold) == invert;
          if (bit) expected[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
        std::vector<uint8_t> got(bytes + 1, 0xAA);
        pack_bits_row(row.data, got.data(), static_cast<size_t>(width), threshold, invert);
        EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.end() - 1), expected);
        EXPECT_EQ(got.back(), 0xAA) << "wrote past the row";
      }
    }
  }
}

}  // namespace
}  // namespace kx::imgproc
