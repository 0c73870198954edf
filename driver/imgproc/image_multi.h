// Colour, gray and black-and-white versions of one page.
#pragma once

#include "imgproc/image_apply.h"
#include "imgproc/image_apply_bw_binary.h"

namespace kx::imgproc {

class IMageMulti : public IMulti {
 public:
  // 0 colour, gray and black-and-white; 1 colour and gray; 2 colour and
  // black-and-white; 3 gray and black-and-white.
  explicit IMageMulti(int multi_type);

  std::vector<cv::Mat> apply(const cv::Mat& page) override;

 private:
  int multi_type_;
  CImageApplyBWBinaray binariser_;
};

}  // namespace kx::imgproc
