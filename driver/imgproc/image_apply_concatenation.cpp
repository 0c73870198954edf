// The front and back of a sheet joined into one page.
#include "imgproc/image_apply_concatenation.h"

#include <algorithm>

namespace kx::imgproc {

// Joins the first two pages of a list into one, side by side or stacked. The list version of apply
// settles the mode, lets concatenate build the canvas and leaves the result as the only entry, so
// further pages are dropped.
CImageApplyConcatenation::CImageApplyConcatenation(int mode, const cv::Scalar& fill_color)
    : mode_(mode), fill_color_(fill_color) {}

void CImageApplyConcatenation::apply(std::vector<cv::Mat>& pages, bool) {
  if (pages.size() < 2) {
    for (cv::Mat& page : pages) page.release();
    pages.clear();
    return;
  }
  int mode = mode_;
  // A square front counts as not wider than high and gives side by side.
  if (mode == 2) mode = pages[0].cols > pages[0].rows ? 1 : 0;
  cv::Mat joined = concatenate(pages[0], pages[1], mode);
  pages.clear();
  pages.push_back(joined);
}

void CImageApplyConcatenation::apply(cv::Mat&, int) {}

cv::Mat CImageApplyConcatenation::concatenate(cv::Mat& front, cv::Mat& back, int mode) const {
  cv::Mat canvas;
  const int width = std::max(front.cols, back.cols);
  const int height = std::max(front.rows, back.rows);
  if (mode == 0) {
    canvas = cv::Mat(height, 2 * width, front.type(), fill_color_);
    front.copyTo(canvas(cv::Rect(0, 0, front.cols, front.rows)));
    // The back starts where the front ends, not at mid-canvas: widths 1000 and 1200 give a canvas
    // of 2400 with the last 200 columns left in the fill colour.
    back.copyTo(canvas(cv::Rect(front.cols, 0, back.cols, back.rows)));
  } else if (mode == 1) {
    canvas = cv::Mat(2 * height, width, front.type(), fill_color_);
    front.copyTo(canvas(cv::Rect(0, 0, front.cols, front.rows)));
    back.copyTo(canvas(cv::Rect(0, front.rows, back.cols, back.rows)));
  }
  front.release();
  back.release();
  return canvas;
}

}  // namespace kx::imgproc
