// The common interface of the image pipeline's operations.
//
// A page is a cv::Mat of 8-bit samples, 3 channels in blue, green, red order or
// 1 channel. An operation drops a page by leaving it empty; the pipeline stage
// removes empty pages afterwards. Operations report errors by throwing.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

namespace kx::imgproc {

class CImageApply {
 public:
  virtual ~CImageApply() = default;

  // The list operation. By default: entry 0, and the later entries only when
  // duplex is set; empty entries are counted but skipped; every page gets side 0.
  virtual void apply(std::vector<cv::Mat>& pages, bool duplex);

  // The single-page operation, in place. side: 0 front, 1 back.
  virtual void apply(cv::Mat& page, int side) = 0;

 protected:
  CImageApply() = default;
  CImageApply(const CImageApply&) = default;
  CImageApply& operator=(const CImageApply&) = default;

  // Every non-empty entry whatever duplex says, the side being the running
  // count of the non-empty entries seen before it.
  void apply_each_page_counting_sides(std::vector<cv::Mat>& pages);
};

// Operations that turn one page into several.
class IMulti {
 public:
  virtual ~IMulti() = default;

  // The pages made from one page, in output order; the page itself comes first
  // where the operation keeps it.
  virtual std::vector<cv::Mat> apply(const cv::Mat& page) = 0;

 protected:
  IMulti() = default;
  IMulti(const IMulti&) = default;
  IMulti& operator=(const IMulti&) = default;
};

}  // namespace kx::imgproc
