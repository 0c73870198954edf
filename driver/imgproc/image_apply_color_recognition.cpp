// Colour pages that show no colour made gray.
#include "imgproc/image_apply_color_recognition.h"

#include <opencv2/imgproc.hpp>

#include "imgproc/color_test.h"

namespace kx::imgproc {

void CImageApplyColorRecognition::apply(cv::Mat& page, int) {
  if (page.channels() != 3 || page.empty()) {
    gray_flag_ = 1;
    return;
  }
  if (is_colourful(page)) {
    gray_flag_ = 0;
    return;
  }
  gray_flag_ = 1;
  cv::cvtColor(page, page, cv::COLOR_BGR2GRAY);
}

}  // namespace kx::imgproc
