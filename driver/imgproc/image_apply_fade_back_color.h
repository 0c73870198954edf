// Lifts the paper's background colour to white.
#pragma once

#include <cstdint>

#include "imgproc/image_apply.h"

namespace kx::imgproc {

class CImageApplyFadeBackGroudColor : public CImageApply {
 public:
  // threshold: pixels whose three values sum below 3 x threshold are dark and
  // kept. offset: where the background colour lands (0: at 255). range: how far
  // from the background colour a value may lie and still be lifted.
  CImageApplyFadeBackGroudColor(int threshold, int offset, int range);

  // Every non-empty page, the side counting the non-empty pages from 0.
  void apply(std::vector<cv::Mat>& pages, bool duplex) override;
  // Only 3-channel pages change.
  void apply(cv::Mat& page, int side) override;

 private:
  void build_tables();

  int threshold_;
  int offset_;
  int range_;
  uint8_t dark_[768];
  uint8_t saturate_[768];
};

}  // namespace kx::imgproc
