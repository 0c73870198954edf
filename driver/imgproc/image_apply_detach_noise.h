// Removes small black specks from black-and-white pages.
#pragma once

#include "imgproc/image_apply.h"

namespace kx::imgproc {

class CImageApplyDetachNoise : public CImageApply {
 public:
  // noise: the largest speck side, in pixels, that is removed.
  explicit CImageApplyDetachNoise(int noise);

  using CImageApply::apply;
  // 1-channel pages only; others are left alone.
  void apply(cv::Mat& page, int side) override;

 private:
  int noise_;
};

}  // namespace kx::imgproc
