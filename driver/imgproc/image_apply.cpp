// The default whole-sheet apply of the pipeline's operations: each side in turn.
#include "imgproc/image_apply.h"

namespace kx::imgproc {

void CImageApply::apply(std::vector<cv::Mat>& pages, bool duplex) {
  for (size_t i = 0; i < pages.size(); ++i) {
    if (i > 0 && !duplex) break;
    if (!pages[i].empty()) apply(pages[i], 0);
  }
}

void CImageApply::apply_each_page_counting_sides(std::vector<cv::Mat>& pages) {
  int side = 0;
  for (cv::Mat& page : pages) {
    if (page.empty()) continue;
    apply(page, side++);
  }
}

}  // namespace kx::imgproc
