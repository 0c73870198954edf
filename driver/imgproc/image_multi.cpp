// Colour, gray and black-and-white versions of one page.
#include "imgproc/image_multi.h"

#include <opencv2/imgproc.hpp>

namespace kx::imgproc {
namespace {

// Gives an empty matrix for any channel count other than 3; the callers read that as "no gray
// version".
cv::Mat gray_version(const cv::Mat& page) {
  cv::Mat gray;
  if (page.channels() == 3) cv::cvtColor(page, gray, cv::COLOR_BGR2GRAY);
  return gray;
}

}  // namespace

IMageMulti::IMageMulti(int multi_type) : multi_type_(multi_type), binariser_(0, 40) {}

std::vector<cv::Mat> IMageMulti::apply(const cv::Mat& page) {
  std::vector<cv::Mat> outputs;
  if (page.empty()) return outputs;
  // This copies only the matrix header, so the first output shares its pixels with the caller's
  // page.
  outputs.push_back(page);
  switch (multi_type_) {
    case 0: {
      // A page without colour has no gray version and so no black-and-white one.
      const cv::Mat gray = gray_version(page);
      if (gray.empty()) break;
      outputs.push_back(gray);
      // The gray output already refers to these pixels, so the binariser gets a copy of its own.
      cv::Mat bw = gray.clone();
      binariser_.apply(bw, 0);
      if (!bw.empty()) outputs.push_back(bw);
      break;
    }
    case 1: {
      const cv::Mat gray = gray_version(page);
      if (!gray.empty()) outputs.push_back(gray);
      break;
    }
    case 2: {
      // No clone is needed here: the gray pixels are new and no output refers to them.
      cv::Mat bw = gray_version(page);
      if (bw.empty()) break;
      binariser_.apply(bw, 0);
      outputs.push_back(bw);
      break;
    }
    case 3: {
      // Cloned because the caller's page and the first output share these pixels.
      cv::Mat bw = page.clone();
      binariser_.apply(bw, 0);
      if (!bw.empty()) outputs.push_back(bw);
      break;
    }
    default:
      break;
  }
  return outputs;
}

}  // namespace kx::imgproc
