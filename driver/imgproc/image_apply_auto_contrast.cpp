// Histogram equalisation of each channel.
#include "imgproc/image_apply_auto_contrast.h"

#include <vector>

#include <opencv2/imgproc.hpp>

namespace kx::imgproc {

// Equalises a one-channel page in place; otherwise splits the page, equalises each channel by its
// own histogram and merges them, so the balance between colours can shift.
void CImageApplyAutoContrast::apply(cv::Mat& page, int) {
  if (page.empty()) return;
  if (page.channels() == 1) {
    cv::equalizeHist(page, page);
    return;
  }
  std::vector<cv::Mat> planes;
  cv::split(page, planes);
  for (cv::Mat& plane : planes) {
    if (!plane.empty()) cv::equalizeHist(plane, plane);
  }
  cv::merge(planes, page);
}

}  // namespace kx::imgproc
