// The page plus a gray version in which red marks vanish.
#pragma once

#include <cstdint>

#include "imgproc/image_apply.h"

namespace kx::imgproc {

class ImageMultiOutputRed : public IMulti {
 public:
  // channel: the channel in which the marks are bright (2, red, in blue-green-red order).
  explicit ImageMultiOutputRed(std::int16_t channel);

  std::vector<cv::Mat> apply(const cv::Mat& page) override;

 private:
  std::int16_t channel_;
};

}  // namespace kx::imgproc
