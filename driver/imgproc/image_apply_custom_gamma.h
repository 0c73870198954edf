// A caller's tone curve: 256 entries for gray pages or 768 (three per level,
// blue, green, red) for colour pages.
#pragma once

#include <cstdint>

#include "imgproc/image_apply.h"

namespace kx::imgproc {

class CImageApplyCustomGamma : public CImageApply {
 public:
  // A table of 256 entries replaces the gray curve, one of 768 the colour
  // curve; the other curve stays the identity.
  CImageApplyCustomGamma(const uint8_t* table, int length);

  using CImageApply::apply;
  void apply(cv::Mat& page, int side) override;

 private:
  uint8_t gray_[256];
  uint8_t colour_[768];
};

}  // namespace kx::imgproc
