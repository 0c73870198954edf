// Finds the paper in a scan, straightens and crops it, and fills what lies
// outside the paper.
#pragma once

#include "imgproc/contour_functions.h"
#include "imgproc/image_apply.h"

namespace kx::imgproc {

// The paper as found on the half-size measuring image, in full-size coordinates.
struct paper_outline {
  cv::Mat measuring;                 // the half-size page, when asked for
  contour_list contours;             // outer contours of the bright areas
  std::vector<cv::Point> points;     // all their points
  cv::RotatedRect rect;              // minimum-area rectangle, angle in -45..45
};

// Measures the paper: bright above the threshold, vertical stripes narrower
// than noise / 2 half-size pixels ignored. No points when there is no paper.
// The half-size page itself is kept only when asked for (the fill colour is
// taken from it); otherwise the mask is built straight from the page, its
// rows in `threads` bands.
paper_outline find_paper_outline(const cv::Mat& page, double threshold, int noise,
                                 bool keep_measuring = false, int threads = 1);

// The most frequent colour outside the near-black, per channel.
cv::Scalar most_frequent_color(const cv::Mat& image);

class CImageApplyAutoCrop : public CImageApply {
 public:
  CImageApplyAutoCrop(bool crop, bool deskew, bool fill_blank, cv::Size fixed_size, bool convex,
                      bool fill_color, double threshold, int noise, int indent, bool normal_crop,
                      bool dispersion, double fx, double fy);

  using CImageApply::apply;
  void apply(cv::Mat& page, int side) override;

  // Threads for the per-row work of a page: 0 (the default) picks by the
  // page's size and the processors at hand; any number gives the same page.
  // Threads: each page's threads end before apply returns.
  void set_threads(int threads) { threads_ = threads; }

 private:
  cv::Mat fixed_cut(const cv::Mat& page) const;
  cv::Size canvas_size(const cv::RotatedRect& rect) const;
  bool warps(const cv::RotatedRect& rect) const { return deskew_ && rect.angle != 0; }
  void fill_outside(cv::Mat& canvas, const cv::Rect& region, const paper_outline& paper,
                    const cv::Scalar& colour) const;

  bool crop_;
  bool deskew_;
  bool fill_blank_;
  bool convex_;
  bool fill_color_;
  bool dispersion_;
  double threshold_;
  int noise_;
  int indent_;
  bool normal_crop_;
  cv::Size fixed_size_;
  double fx_;
  double fy_;
  int threads_ = 0;
};

}  // namespace kx::imgproc
