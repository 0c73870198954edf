// The bilinear affine warp of colour pages, in one pass and without maps.
#pragma once

#include <opencv2/core.hpp>

#include <functional>
#include <memory>

namespace kx::imgproc {

// Draws `source` through the forward affine transform `m` (2x3) into every
// pixel of `target`, bilinear, black outside the source: the same samples as
// cv::warpAffine(source, target, m, target.size(), INTER_LINEAR,
// BORDER_CONSTANT, 0), computed without OpenCV's intermediate coordinate and
// weight maps (gathering from them is slow on current processors). Pages
// other than 8-bit three-channel go through cv::warpAffine.
//
// `before_row`, when given, is called before each target row is drawn with
// the last source row that row reads (its lower neighbours included), so a
// caller can finish the source's rows just before they are read; it is
// called with non-decreasing rows, the last call with at least the source's
// last row that is read at all.
using source_rows_ready = std::function<void(int last_row)>;
void warp_affine_linear(const cv::Mat& source, cv::Mat& target, const cv::Mat& m,
                        const source_rows_ready& before_row = {});

// The same warp of an 8-bit three-channel page, a band of target rows at a
// time: bands drawn on different threads give the same target as one pass.
class colour_warp {
 public:
  colour_warp(const cv::Mat& source, const cv::Mat& m, int target_columns);

  // The first and the last source row that target row y reads (its lower
  // neighbours included), within the source; last < first when it reads none.
  int first_source_row(int y) const;
  int last_source_row(int y) const;

  // Draws target rows [from, to); `before_row` as for warp_affine_linear.
  void draw(cv::Mat& target, int from, int to, const source_rows_ready& before_row = {}) const;

  struct steps;  // the fixed-point coordinate steps, known only to the warp's source file

 private:
  cv::Mat source_;
  std::shared_ptr<const steps> steps_;
  bool vector_;
};

}  // namespace kx::imgproc
