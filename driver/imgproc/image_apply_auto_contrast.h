// Histogram equalisation of each channel.
#pragma once

#include "imgproc/image_apply.h"

namespace kx::imgproc {

class CImageApplyAutoContrast : public CImageApply {
 public:
  CImageApplyAutoContrast() = default;

  using CImageApply::apply;
  void apply(cv::Mat& page, int side) override;
};

}  // namespace kx::imgproc
