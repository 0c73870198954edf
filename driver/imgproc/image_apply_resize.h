// Scales pages by factors or to a fixed size, bilinear.
#pragma once

#include "imgproc/image_apply.h"

namespace kx::imgproc {

class CImageApplyResize : public CImageApply {
 public:
  CImageApplyResize(double fx, double fy, int width, int height, bool by_size);

  using CImageApply::apply;
  void apply(cv::Mat& page, int side) override;

 private:
  double fx_;
  double fy_;
  int width_;
  int height_;
  bool by_size_;
};

}  // namespace kx::imgproc
