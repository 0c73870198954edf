// Pages cut into halves for the split stage.
#include "imgproc/page_split.h"

namespace kx::imgproc {

std::vector<cv::Mat> split_halves(const cv::Mat& page) {
  if (page.empty()) return {};
  if (page.cols < page.rows) {
    // Rounded down: 101 rows give h = 50, so the halves cover rows 0 to 49 and 50 to 99.
    const int h = static_cast<int>(page.rows * 0.5);
    return {page(cv::Rect(0, 0, page.cols, h)), page(cv::Rect(0, h, page.cols, h))};
  }
  const int w = static_cast<int>(page.cols * 0.5);
  return {page(cv::Rect(0, 0, w, page.rows)), page(cv::Rect(w, 0, w, page.rows))};
}

std::vector<cv::Mat> split_pages(bool split, const std::vector<cv::Mat>& pages, bool duplex) {
  std::vector<cv::Mat> result;
  for (size_t i = 0; i < pages.size(); ++i) {
    // Without duplex only entry 0 counts, so an empty front gives an empty result.
    if (i > 0 && !duplex) break;
    const cv::Mat& page = pages[i];
    if (page.empty()) continue;
    if (!split) {
      result.push_back(page.clone());
      continue;
    }
    for (const cv::Mat& half : split_halves(page)) {
      // The halves are views into the page, so each is cloned to own its memory. A one-pixel page
      // has two empty halves and adds nothing.
      if (!half.empty()) result.push_back(half.clone());
    }
  }
  return result;
}

}  // namespace kx::imgproc
