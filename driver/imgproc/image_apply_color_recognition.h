// Turns colour pages that show no colour into gray pages.
#pragma once

#include "imgproc/image_apply.h"

namespace kx::imgproc {

class CImageApplyColorRecognition : public CImageApply {
 public:
  CImageApplyColorRecognition() = default;

  using CImageApply::apply;
  void apply(cv::Mat& page, int side) override;

  // 1 when the last page was not found colourful (or was not a colour page), 0
  // when it was.
  int gray_flag() const { return gray_flag_; }

 private:
  int gray_flag_ = 1;
};

}  // namespace kx::imgproc
