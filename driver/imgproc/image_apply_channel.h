// Colour drop-out and colour enhancement into a gray page.
#pragma once

#include "imgproc/image_apply.h"

namespace kx::imgproc {

class CImageApplyChannel : public CImageApply {
 public:
  // channel type: 0, 1, 2 drop red, green, blue; 3 drop every saturated
  // colour; 5, 6, 7 enhance red, green, blue; 8, 9, 10 keep the red, green,
  // blue channel. Other types leave pages alone.
  explicit CImageApplyChannel(int channel_type);

  using CImageApply::apply;
  // Replaces a colour page by a new gray page; gray pages stay as they are.
  void apply(cv::Mat& page, int side) override;

 private:
  int channel_type_;
  double factor_;
};

}  // namespace kx::imgproc
