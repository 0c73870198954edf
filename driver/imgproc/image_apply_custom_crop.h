// Keeps a fixed rectangle of each page.
#pragma once

#include "imgproc/image_apply.h"

namespace kx::imgproc {

class CImageApplyCustomCrop : public CImageApply {
 public:
  CImageApplyCustomCrop(int x, int y, int width, int height);

  using CImageApply::apply;
  // The rectangle is clipped to the page; nothing left empties the page.
  void apply(cv::Mat& page, int side) override;

 private:
  int x_;
  int y_;
  int width_;
  int height_;
};

}  // namespace kx::imgproc
