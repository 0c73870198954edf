// Runs ImageMagick's convert on pages and reads the result back, so tests can
// compare our pages with an outside program's.
#pragma once

#include <string>

#include <opencv2/core.hpp>

namespace kx::imgproc::test {

// Writes the page as a PNM file, runs "convert <file> <arguments> <out>" and
// reads the output with the page's channel count, or the one given.
cv::Mat magick(const cv::Mat& page, const std::string& arguments, int out_channels = 0);

// As above with two inputs: "convert <first> <second> <arguments> <out>".
cv::Mat magick2(const cv::Mat& first, const cv::Mat& second, const std::string& arguments);

// A page whose pixels differ from their neighbours, so any misplaced pixel shows.
cv::Mat pattern_page(int width, int height, int channels);

// Same size, type and samples.
bool same_page(const cv::Mat& a, const cv::Mat& b);

}  // namespace kx::imgproc::test
