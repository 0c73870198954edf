/*
 * Runs ImageMagick through the shell and hands its output back as a cv::Mat. Input pages are
 * written to numbered temporary files, the command line is built around those names, and the
 * output file is read in again. Failures are recorded as non-fatal test failures, so a caller
 * still gets a possibly empty page. The file also makes the pattern pages and does the exact
 * comparison.
 */
#include "magick.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

namespace kx::imgproc::test {
namespace {

std::string temp_name(const std::string& stem, int channels) {
  const char* tmp = std::getenv("TMPDIR");
  // Static, so each call in the process gets a new number and the two inputs of magick2 never
  // share a name.
  static int counter = 0;
  return std::string(tmp ? tmp : "/tmp") + "/" + stem + std::to_string(++counter) +
         (channels == 1 ? ".pgm" : ".ppm");
}

cv::Mat run(const std::string& inputs, int channels, const std::string& arguments) {
  const std::string out = temp_name("out", channels);
  const std::string command = "convert " + inputs + " " + arguments + " " + out;
  const int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << command;
  const cv::Mat result = cv::imread(out, channels == 1 ? cv::IMREAD_GRAYSCALE : cv::IMREAD_COLOR);
  EXPECT_FALSE(result.empty()) << command;
  return result;
}

std::string write(const cv::Mat& page) {
  const std::string name = temp_name("in", page.channels());
  EXPECT_TRUE(cv::imwrite(name, page)) << name;
  return name;
}

}  // namespace

cv::Mat magick(const cv::Mat& page, const std::string& arguments, int out_channels) {
  return run(write(page), out_channels ? out_channels : page.channels(), arguments);
}

cv::Mat magick2(const cv::Mat& first, const cv::Mat& second, const std::string& arguments) {
  return run(write(first) + " " + write(second), first.channels(), arguments);
}

cv::Mat pattern_page(int width, int height, int channels) {
  cv::Mat page(height, width, CV_8UC(channels));
  for (int y = 0; y < height; ++y) {
    uint8_t* row = page.ptr<uint8_t>(y);
    for (int x = 0; x < width * channels; ++x) {
      // The sum wraps to 8 bits. With three channels, sample x = 1 in row 1 is 7 + 13 + 85 + 1 =
      // 106.
      row[x] = static_cast<uint8_t>((x * 7 + y * 13 + (x % channels) * 85 + (x * y) % 11) & 0xFF);
    }
  }
  return page;
}

bool same_page(const cv::Mat& a, const cv::Mat& b) {
  // Checked first because cv::norm raises an error when sizes or types differ.
  if (a.size() != b.size() || a.type() != b.type()) return false;
  if (a.empty()) return true;
  return cv::norm(a, b, cv::NORM_INF) == 0;
}

}  // namespace kx::imgproc::test
