// Black-and-white pages: local-mean, Otsu, adaptive and error-diffusion thresholds.
#include "imgproc/image_apply_bw_binary.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace kx::imgproc {

// Reduces a page to black and white by one of five methods. apply first turns colour into gray,
// then chooses by type: OpenCV does the Otsu and adaptive thresholds, local_mean and
// error_diffusion do the rest. Both of these work on an inner area and threshold the borders
// separately at the end.
CImageApplyBWBinaray::CImageApplyBWBinaray(int type, double threshold)
    : CImageApplyBWBinaray(type, threshold, 51, 41.0) {}

CImageApplyBWBinaray::CImageApplyBWBinaray(int type, double threshold, int block_size,
                                           double constant)
    : threshold_(threshold), type_(type), block_size_(block_size), constant_(constant) {
  // Serves the borders in error_diffusion. A threshold of 127.6 truncates to 127, so 126 maps to
  // black and 127 to white.
  const double first_white = std::trunc(threshold);
  for (int v = 0; v < 256; ++v) edge_table_[v] = v < first_white ? 0 : 255;
}

void CImageApplyBWBinaray::apply(cv::Mat& page, int) {
  if (page.empty()) return;
  if (page.channels() == 3) cv::cvtColor(page, page, cv::COLOR_BGR2GRAY);
  switch (type_) {
    case 0:
      local_mean(page);
      break;
    case 1:
      // With the Otsu flag OpenCV derives the threshold from the histogram and ignores threshold_.
      cv::threshold(page, page, threshold_, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
      break;
    case 2:
      cv::adaptiveThreshold(page, page, 255, cv::ADAPTIVE_THRESH_GAUSSIAN_C, cv::THRESH_BINARY,
                            block_size_, constant_);
      break;
    case 3:
      cv::adaptiveThreshold(page, page, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY,
                            block_size_, constant_);
      break;
    case 4:
      error_diffusion(page);
      break;
    default:
      break;
  }
}

void CImageApplyBWBinaray::local_mean(cv::Mat& gray) const {
  const int half = block_size_ / 2;
  // Without an inner area the border strips would overlap or leave the page:
  // the whole page is thresholded as the strips are.
  if (gray.rows < block_size_ || gray.cols < block_size_) {
    cv::threshold(gray, gray, threshold_, 255, cv::THRESH_BINARY);
    return;
  }
  const int area = block_size_ * block_size_;
  const int c = static_cast<int>(constant_);
  cv::Mat sums;
  cv::integral(gray, sums, CV_32S);
  for (int y = half; y < gray.rows - half; ++y) {
    // The integral image has an extra leading row and column of zeros, so row y + half + 1 closes
    // a window that includes row y + half. It is complete before the loop writes to gray, so
    // finished pixels do not distort later means.
    const int* top = sums.ptr<int>(y - half);
    const int* bottom = sums.ptr<int>(y + half + 1);
    uchar* row = gray.ptr<uchar>(y);
    for (int x = half; x < gray.cols - half; ++x) {
      const int v = row[x];
      // Very dark pixels skip the mean: where it is 60 and the constant 41, the limit is 19 and a
      // pixel of 25 would turn white.
      if (v < 30) {
        row[x] = 0;
      } else if (v > 245) {
        row[x] = 255;
      } else {
        const int sum = bottom[x + half + 1] - top[x + half + 1] - bottom[x - half] + top[x - half];
        // With a mean of 200 and a constant of 41, 158 turns black and 159 white.
        row[x] = v < sum / area - c ? 0 : 255;
      }
    }
  }
  const cv::Rect strips[] = {cv::Rect(0, 0, half, gray.rows),
                             cv::Rect(gray.cols - half, 0, half, gray.rows),
                             cv::Rect(0, 0, gray.cols, half),
                             cv::Rect(0, gray.rows - half, gray.cols, half)};
  // The strips share the page's pixels and overlap in the corners, where a second threshold
  // changes nothing.
  for (const cv::Rect& strip : strips) {
    cv::Mat part = gray(strip);
    cv::threshold(part, part, threshold_, 255, cv::THRESH_BINARY);
  }
}

void CImageApplyBWBinaray::error_diffusion(cv::Mat& gray) const {
  if (gray.rows < 3 || gray.cols < 3) {
    cv::threshold(gray, gray, threshold_, 255, cv::THRESH_BINARY);
    return;
  }
  cv::Mat work;
  // Signed 16 bits hold sums that the spread error pushes below 0 or above 255.
  gray.convertTo(work, CV_16S);
  for (int y = 0; y < work.rows - 1; ++y) {
    short* row = work.ptr<short>(y);
    short* next = work.ptr<short>(y + 1);
    for (int x = 1; x < work.cols - 1; ++x) {
      const int old_value = row[x];
      const int new_value = old_value >= threshold_ ? 255 : 0;
      row[x] = static_cast<short>(new_value);
      // At threshold 128, 100 becomes 0 and hands 6 to each of four neighbours; 200 becomes 255
      // and hands on -3. Differences under 16 truncate to 0.
      const int e = (old_value - new_value) / 16;
      row[x + 1] = static_cast<short>(row[x + 1] + e);
      next[x - 1] = static_cast<short>(next[x - 1] + e);
      next[x] = static_cast<short>(next[x] + e);
      next[x + 1] = static_cast<short>(next[x + 1] + e);
    }
  }
  // The outer columns and last row have taken in error but are not yet thresholded; saturating to
  // 8 bits makes them valid indexes for edge_table_.
  work.convertTo(gray, CV_8U);
  const int last = gray.cols - 1;
  for (int y = 0; y < gray.rows - 1; ++y) {
    uchar* row = gray.ptr<uchar>(y);
    row[0] = edge_table_[row[0]];
    row[last] = edge_table_[row[last]];
  }
  uchar* bottom = gray.ptr<uchar>(gray.rows - 1);
  for (int x = 0; x < gray.cols; ++x) bottom[x] = edge_table_[bottom[x]];
}

}  // namespace kx::imgproc
