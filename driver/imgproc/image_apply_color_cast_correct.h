// Corrects the colour cast of colour pages through a fixed hue curve.
#pragma once

#include "imgproc/image_apply.h"

namespace kx::imgproc {

class CImageApplyColorCastCorrect : public CImageApply {
 public:
  CImageApplyColorCastCorrect();

  using CImageApply::apply;
  // Only 3-channel pages change; saturation and value are kept.
  void apply(cv::Mat& page, int side) override;

  // The hue curve over full-range hues (0 to 255 for the whole circle).
  static const uint8_t hue_curve[256];

 private:
  cv::Mat table_;
};

}  // namespace kx::imgproc
