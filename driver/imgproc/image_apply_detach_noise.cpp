// Small black specks removed from black-and-white pages.
#include "imgproc/image_apply_detach_noise.h"

#include <opencv2/imgproc.hpp>

#include "imgproc/contour_functions.h"

namespace kx::imgproc {

CImageApplyDetachNoise::CImageApplyDetachNoise(int noise) : noise_(noise) {}

void CImageApplyDetachNoise::apply(cv::Mat& page, int) {
  if (page.empty() || page.channels() != 1) return;
  cv::Mat ink;
  cv::threshold(page, ink, 127, 255, cv::THRESH_BINARY_INV);
  contour_list contours;
  std::vector<cv::Vec4i> hierarchy;
  // Inner contours come too: a letter's counter no larger than a speck is
  // filled from its edge as well.
  find_contours(ink, contours, hierarchy, cv::RETR_LIST);
  for (const auto& contour : contours) {
    const cv::Rect box = cv::boundingRect(contour);
    if (box.width <= noise_ && box.height <= noise_)
      cv::fillConvexPoly(page, contour, cv::Scalar(255), cv::LINE_8, 0);
  }
}

}  // namespace kx::imgproc
