// Corrects the vertical colour fringes of the scanner's sensor.
#pragma once

#include "imgproc/image_apply.h"

#include <vector>

namespace kx::imgproc {

// The fringe correction of a colour page done in place from the top down, as
// far as a caller needs it: a warp that reads the page a band of rows at a
// time corrects each row just before it reads it, while the row is still in
// the processor's cache. The rows come out as the whole-page correction gives
// them. Pages other than 8-bit three-channel are left alone.
//
// A part of the page, rows [begin, end), can be corrected on its own, beside
// other parts on other threads: the originals of the rows just outside it are
// kept when it is made, so every part must be made before any is corrected.
class dispersion_rows {
 public:
  explicit dispersion_rows(const cv::Mat& page, int begin = 0, int end = -1);

  // Corrects every row of the part up to `last` (a page row) not corrected yet.
  void correct_through(int last);
  int end() const { return end_; }

 private:
  cv::Mat page_;
  int next_ = 0;                // the first row not corrected yet
  int end_ = 0;                 // one past the part's last row
  std::vector<float> weights_;  // per sample: above, own, below, one block each
  std::vector<uchar> rows_;     // the originals of the row above, of the next row and of row end_
};

class CImageApplyDispersion : public CImageApply {
 public:
  // The fringe correction is applied to single pages only.
  void apply(std::vector<cv::Mat>& pages, bool duplex) override;
  // Filters each channel of a 3-channel page with its own vertical 3-tap
  // kernel; other pages are left alone.
  void apply(cv::Mat& page, int side) override;
};

}  // namespace kx::imgproc
