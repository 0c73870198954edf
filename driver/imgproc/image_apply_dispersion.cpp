#include "imgproc/image_apply_dispersion.h"

#include <opencv2/imgproc.hpp>

namespace kx::imgproc {

// Weights for the row above, the row itself and the row below; each sums to 1.
CImageApplyDispersion::CImageApplyDispersion()
    : kernel_blue_((cv::Mat_<float>(3, 1) << 0.15f, 1.15f, -0.3f)),
      kernel_green_((cv::Mat_<float>(3, 1) << 0.806f, 0.494f, -0.3f)),
      kernel_red_((cv::Mat_<float>(3, 1) << 0.484f, 0.816f, -0.3f)) {}

void CImageApplyDispersion::apply(std::vector<cv::Mat>&, bool) {}

void CImageApplyDispersion::apply(cv::Mat& page, int) {
  if (page.empty() || page.channels() != 3) return;
  cv::Mat planes[3];
  cv::split(page, planes);
  cv::filter2D(planes[0], planes[0], -1, kernel_blue_, cv::Point(-1, -1), 0, cv::BORDER_DEFAULT);
  cv::filter2D(planes[1], planes[1], -1, kernel_green_, cv::Point(-1, -1), 0, cv::BORDER_DEFAULT);
  cv::filter2D(planes[2], planes[2], -1, kernel_red_, cv::Point(-1, -1), 0, cv::BORDER_DEFAULT);
  cv::merge(planes, 3, page);
}

}  // namespace kx::imgproc
