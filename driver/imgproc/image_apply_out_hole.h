// Fills punch holes: places near an edge where the dark lid shows through both
// sides of the sheet at the same spot.
#pragma once

#include "imgproc/contour_functions.h"
#include "imgproc/image_apply.h"

namespace kx::imgproc {

// The paper's background colour in a region of the given paper area: the
// narrowest band of values holding at least area / 32 pixels of a quarter-size
// copy, averaged; 0 and 255 never count. (v, v, v, v) for a 1-channel region.
cv::Scalar background_color(const cv::Mat& region, int area);

class CImageApplyOutHole : public CImageApply {
 public:
  // border_size: the smallest hole side in pixels; top, bottom, left, right:
  // the fraction of the paper along each edge searched for holes (0 = off);
  // threshold: brightness above which a pixel is paper.
  CImageApplyOutHole(float border_size, float top, float bottom, float left, float right,
                     double threshold);

  // Works on entry 0 (front) and, with duplex, entry 1 (back).
  void apply(std::vector<cv::Mat>& pages, bool duplex) override;
  void apply(cv::Mat& page, int side) override;

 private:
  contour_list hole_filter(contour_list& candidates, std::vector<cv::Vec4i>& hierarchy,
                           const cv::RotatedRect& mask, float minimum) const;

  float border_size_;
  float top_;
  float bottom_;
  float left_;
  float right_;
  double threshold_;
};

}  // namespace kx::imgproc
