// Drops pages that carry nothing.
#pragma once

#include "imgproc/image_apply.h"

namespace kx::imgproc {

// True when the page is empty, or when under the paper (shrunk by the edge
// margin) every channel is at least mean bright on average and spreads by
// less than deviation.
// The reduced page is smoothed with a box of deviation / 20 + 1 pixels when
// that exceeds 1.
bool is_blank_page(const cv::Mat& page, double threshold, int edge, double deviation, double mean);
// The same test with a fixed smoothing box (1 or less: no smoothing).
bool is_blank_page(const cv::Mat& page, double threshold, int edge, double deviation, double mean,
                   int box);

class CImageApplyDiscardBlank : public CImageApply {
 public:
  CImageApplyDiscardBlank(double threshold, int edge, double deviation, double mean);

  using CImageApply::apply;
  // Releases a blank page.
  void apply(cv::Mat& page, int side) override;

 private:
  double threshold_;
  int edge_;
  double deviation_;
  double mean_;
};

}  // namespace kx::imgproc
