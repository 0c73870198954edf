// Joins the front and back of a sheet into one page.
#pragma once

#include "imgproc/image_apply.h"

namespace kx::imgproc {

class CImageApplyConcatenation : public CImageApply {
 public:
  // mode: 0 side by side, 1 one above the other, 2 chosen by the front's shape
  // (stacked when it is wider than high).
  CImageApplyConcatenation(int mode, const cv::Scalar& fill_color);

  // Entries 0 and 1 become the only entry; fewer than two empty the list.
  void apply(std::vector<cv::Mat>& pages, bool duplex) override;
  // Single pages have nothing to join.
  void apply(cv::Mat& page, int side) override;

  // Both pages on a canvas of the fill colour and the front's type; releases
  // both. Any mode but 0 and 1 gives an empty page.
  cv::Mat concatenate(cv::Mat& front, cv::Mat& back, int mode) const;

 private:
  int mode_;
  cv::Scalar fill_color_;
};

}  // namespace kx::imgproc
