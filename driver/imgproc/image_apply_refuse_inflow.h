// Raises the contrast so that print showing through from the other side fades.
#pragma once

#include <memory>

#include "imgproc/image_apply.h"
#include "imgproc/image_apply_adjust_colors.h"

namespace kx::imgproc {

class CImageApplyRefuseInflow : public CImageApply {
 public:
  explicit CImageApplyRefuseInflow(int contrast);

  using CImageApply::apply;
  void apply(cv::Mat& page, int side) override;

 private:
  std::unique_ptr<CImageApplyAdjustColors> adjust_;
};

}  // namespace kx::imgproc
