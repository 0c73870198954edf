// Corrects the vertical colour fringes of the scanner's sensor.
#pragma once

#include "imgproc/image_apply.h"

namespace kx::imgproc {

class CImageApplyDispersion : public CImageApply {
 public:
  CImageApplyDispersion();

  // The fringe correction is applied to single pages only.
  void apply(std::vector<cv::Mat>& pages, bool duplex) override;
  // Filters each channel of a 3-channel page with its own vertical 3-tap
  // kernel; other pages are left alone.
  void apply(cv::Mat& page, int side) override;

 private:
  cv::Mat kernel_blue_;
  cv::Mat kernel_green_;
  cv::Mat kernel_red_;
};

}  // namespace kx::imgproc
