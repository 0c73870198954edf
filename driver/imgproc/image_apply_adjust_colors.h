// Brightness, contrast and gamma through one 256-entry table.
#pragma once

#include "imgproc/image_apply.h"

namespace kx::imgproc {

class CImageApplyAdjustColors : public CImageApply {
 public:
  // brightness is kept within -255 to 255, contrast within -127 to 127 and
  // gamma within 0.1 to 5.
  CImageApplyAdjustColors(int brightness, int contrast, float gamma);

  using CImageApply::apply;
  // Neutral settings leave the page untouched.
  void apply(cv::Mat& page, int side) override;

  const cv::Mat& table() const { return table_; }

 private:
  int brightness_;
  int contrast_;
  float gamma_;
  cv::Mat table_;
};

}  // namespace kx::imgproc
