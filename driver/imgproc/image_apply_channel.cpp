// Colour drop-out and colour enhancement into a gray page.
#include "imgproc/image_apply_channel.h"

#include <vector>

#include <opencv2/imgproc.hpp>

namespace kx::imgproc {
namespace {

enum { blue, green, red };

// c + factor * sat(sat(2c - o1) - o2), every step in 8-bit saturating arithmetic.
cv::Mat enhance(const cv::Mat& c, const cv::Mat& o1, const cv::Mat& o2, double factor) {
  cv::Mat t;
  cv::addWeighted(c, 2, o1, -1, 0, t);
  cv::subtract(t, o2, t);
  cv::Mat result;
  cv::addWeighted(c, 1, t, factor, 0, result);
  return result;
}

// The chosen channel's lead over both others, taken off the gray page.
cv::Mat enhance_colour(const cv::Mat& page, const cv::Mat& c, const cv::Mat& o1, const cv::Mat& o2) {
  cv::Mat gray;
  cv::cvtColor(page, gray, cv::COLOR_BGR2GRAY);
  cv::Mat d1, d2;
  cv::subtract(c, o1, d1);
  cv::subtract(c, o2, d2);
  cv::Mat lead = cv::min(d1, d2);
  cv::Mat result;
  cv::subtract(gray, lead, result);
  return result;
}

// Saturated colours become white, then everything gray.
cv::Mat drop_all_colours(const cv::Mat& page) {
  cv::Mat hsv;
  cv::cvtColor(page, hsv, cv::COLOR_BGR2HSV_FULL);
  for (int y = 0; y < hsv.rows; ++y) {
    cv::Vec3b* p = hsv.ptr<cv::Vec3b>(y);
    for (int x = 0; x < hsv.cols; ++x) {
      if (p[x][1] > 80) {
        p[x][1] = 0;
        p[x][2] = 255;
      }
    }
  }
  cv::Mat bgr, gray;
  cv::cvtColor(hsv, bgr, cv::COLOR_HSV2BGR_FULL);
  cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
  return gray;
}

double factor_of(int channel_type) {
  if (channel_type == 0) return 0.333333;
  if (channel_type == 1 || channel_type == 2) return 1.0;
  return 0;
}

}  // namespace

CImageApplyChannel::CImageApplyChannel(int channel_type)
    : channel_type_(channel_type), factor_(factor_of(channel_type)) {}

void CImageApplyChannel::apply(cv::Mat& page, int) {
  // A page that is not in colour has nothing to drop or enhance; types without
  // a defined result leave the page alone.
  if (page.empty() || page.channels() != 3) return;
  if (channel_type_ < 0 || channel_type_ == 4 || channel_type_ > 10) return;
  if (channel_type_ == 3) {
    page = drop_all_colours(page);
    return;
  }
  std::vector<cv::Mat> p;
  cv::split(page, p);
  switch (channel_type_) {
    case 0: page = enhance(p[red], p[blue], p[green], factor_); break;
    case 1: page = enhance(p[green], p[red], p[blue], factor_); break;
    case 2: page = enhance(p[blue], p[green], p[red], factor_); break;
    case 5: page = enhance_colour(page, p[red], p[green], p[blue]); break;
    case 6: page = enhance_colour(page, p[green], p[blue], p[red]); break;
    case 7: page = enhance_colour(page, p[blue], p[green], p[red]); break;
    case 8: page = p[red]; break;
    case 9: page = p[green]; break;
    case 10: page = p[blue]; break;
    default: break;
  }
}

}  // namespace kx::imgproc
