// Pages scaled by factors or to a fixed size, bilinear.
#include "imgproc/image_apply_resize.h"

#include <opencv2/imgproc.hpp>

namespace kx::imgproc {

CImageApplyResize::CImageApplyResize(double fx, double fy, int width, int height, bool by_size)
    : fx_(fx), fy_(fy), width_(width), height_(height), by_size_(by_size) {}

void CImageApplyResize::apply(cv::Mat& page, int) {
  if (page.empty()) return;
  if (by_size_) {
    cv::resize(page, page, cv::Size(width_, height_), 0, 0, cv::INTER_LINEAR);
  } else {
    cv::resize(page, page, cv::Size(), fx_, fy_, cv::INTER_LINEAR);
  }
}

}  // namespace kx::imgproc
