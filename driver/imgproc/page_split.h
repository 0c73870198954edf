// Cutting pages into halves for the split stage.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

namespace kx::imgproc {

// A page narrower than high gives its top and bottom halves, any other page its
// left and right halves; the halves share the page's data, and for an odd size
// the last row or column belongs to neither. An empty page gives no halves.
std::vector<cv::Mat> split_halves(const cv::Mat& page);

// Entry 0, and the later entries only when duplex is set; empty entries are
// counted but skipped. Each page gives a copy of itself, or with split set
// copies of its non-empty halves.
std::vector<cv::Mat> split_pages(bool split, const std::vector<cv::Mat>& pages, bool duplex);

}  // namespace kx::imgproc
