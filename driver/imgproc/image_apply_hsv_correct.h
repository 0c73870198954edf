// Replaces every colour inside hue, saturation and value ranges by white.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "imgproc/image_apply.h"

namespace kx::imgproc {

class CImageApplyHSVCorrect : public CImageApply {
 public:
  using range = std::pair<uint8_t, uint8_t>;  // low, high; both included

  // Starts with the identity: every colour stays itself.
  CImageApplyHSVCorrect();

  // Every colour whose hue, saturation and value all lie in the ranges becomes
  // white; calls add up. Hue is full-range (0 to 255 for the whole circle).
  void set_range(range hue, range saturation, range value);

  using CImageApply::apply;
  // Only non-empty 3-channel pages change.
  void apply(cv::Mat& page, int side) override;

  // The table entry of a colour packed as blue | green << 8 | red << 16.
  uint32_t entry(uint32_t bgr) const { return table_[bgr & 0xFFFFFF]; }

 private:
  std::vector<uint32_t> table_;
};

}  // namespace kx::imgproc
