// Neighbourhood filters: sharpening, box and Gaussian blurring, edge-preserving
// smoothing.
#pragma once

#include "imgproc/image_apply.h"

namespace kx::imgproc {

class CImageApplyFilter : public CImageApply {
 public:
  // type: 1, 2 sharpen with centre weight strength; 3, 4 box blur of size
  // strength; 5 bilateral smoothing of size sigma; 6 Gaussian blur of size sigma;
  // 7 fixed strong sharpening. Other types leave pages alone.
  CImageApplyFilter(int type, float strength, double sigma);

  // Entry 0 as side 0; entry 1 as side 1 only in duplex.
  void apply(std::vector<cv::Mat>& pages, bool duplex) override;
  void apply(cv::Mat& page, int side) override;

 private:
  int type_;
  float strength_;
  double sigma_;
};

}  // namespace kx::imgproc
