// Quarter and half turns; the back of a sheet optionally the other way round.
#pragma once

#include "imgproc/image_apply.h"

namespace kx::imgproc {

class CImageApplyRotation : public CImageApply {
 public:
  // rotation: 0 none, 1 a quarter turn clockwise, 2 a half turn, 3 a quarter
  // turn counter-clockwise, 4 automatic text direction (done elsewhere).
  // back_turned: the back (side 1) gets a further half turn.
  CImageApplyRotation(int rotation, bool back_turned);

  // Every non-empty page, the side counting the non-empty pages from 0.
  void apply(std::vector<cv::Mat>& pages, bool duplex) override;
  void apply(cv::Mat& page, int side) override;

 private:
  int rotation_;
  bool back_turned_;
};

}  // namespace kx::imgproc
