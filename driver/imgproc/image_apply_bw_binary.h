// Turns a page into a black-and-white page.
#pragma once

#include <array>

#include "imgproc/image_apply.h"

namespace kx::imgproc {

class CImageApplyBWBinaray : public CImageApply {
 public:
  // type 0 local mean, 1 Otsu, 2 adaptive Gaussian, 3 adaptive mean,
  // 4 error diffusion; other types leave the page gray.
  CImageApplyBWBinaray(int type, double threshold);
  // block_size and constant drive the local-mean and adaptive methods; the
  // scanner's pipeline uses 51 and 41.
  CImageApplyBWBinaray(int type, double threshold, int block_size, double constant);

  using CImageApply::apply;
  void apply(cv::Mat& page, int side) override;

 private:
  void local_mean(cv::Mat& gray) const;
  void error_diffusion(cv::Mat& gray) const;

  double threshold_;
  int type_;
  int block_size_;
  double constant_;
  std::array<uchar, 256> edge_table_;
};

}  // namespace kx::imgproc
