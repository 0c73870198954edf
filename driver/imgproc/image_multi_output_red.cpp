// A page plus a gray version in which red marks vanish.
#include "imgproc/image_multi_output_red.h"

#include <opencv2/imgproc.hpp>

namespace kx::imgproc {

ImageMultiOutputRed::ImageMultiOutputRed(std::int16_t channel) : channel_(channel) {}

std::vector<cv::Mat> ImageMultiOutputRed::apply(const cv::Mat& page) {
  std::vector<cv::Mat> outputs;
  if (page.empty()) return outputs;
  outputs.push_back(page);
  if (channel_ < 0 || page.channels() <= channel_ || page.channels() > 4) return outputs;
  cv::Mat plane;
  cv::extractChannel(page, plane, channel_);
  // Values of 130 and above turn white; darker ink stays as it is.
  cv::Mat bright = plane >= 130;
  plane.setTo(255, bright);
  outputs.push_back(plane);
  return outputs;
}

}  // namespace kx::imgproc
