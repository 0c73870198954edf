// Sharpening, blurring and edge-preserving smoothing filters.
#include "imgproc/image_apply_filter.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

namespace kx::imgproc {
namespace {

void convolve_cross(cv::Mat& page, float centre, float edge) {
  const cv::Mat kernel = (cv::Mat_<float>(3, 3) << 0, edge, 0, edge, centre, edge, 0, edge, 0);
  cv::filter2D(page, page, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_DEFAULT);
}

}  // namespace

CImageApplyFilter::CImageApplyFilter(int type, float strength, double sigma)
    : type_(type), strength_(strength), sigma_(sigma) {}

void CImageApplyFilter::apply(std::vector<cv::Mat>& pages, bool duplex) {
  if (!pages.empty() && !pages[0].empty()) apply(pages[0], 0);
  if (duplex && pages.size() >= 2 && !pages[1].empty()) apply(pages[1], 1);
}

void CImageApplyFilter::apply(cv::Mat& page, int) {
  switch (type_) {
    case 1:
    case 2:
      convolve_cross(page, strength_, (1 - strength_) * 0.25f);
      break;
    case 3:
    case 4: {
      // A window below 1 cannot be built; 1 is the identity.
      const int k = std::max(static_cast<int>(strength_), 1);
      cv::blur(page, page, cv::Size(k, k), cv::Point(-1, -1), cv::BORDER_DEFAULT);
      break;
    }
    case 5: {
      // The bilateral filter cannot work in place.
      cv::Mat smoothed;
      cv::bilateralFilter(page, smoothed, static_cast<int>(sigma_), sigma_ * 2, sigma_ * 0.5);
      page = smoothed;
      break;
    }
    case 6: {
      // Gaussian kernels must be odd and positive: even sizes go up to the next odd.
      int k = std::max(static_cast<int>(sigma_), 1);
      if (k % 2 == 0) ++k;
      cv::GaussianBlur(page, page, cv::Size(k, k), 0, 0, cv::BORDER_DEFAULT);
      break;
    }
    case 7:
      convolve_cross(page, 3.0f, -0.49f);
      break;
    default:
      break;
  }
}

}  // namespace kx::imgproc
