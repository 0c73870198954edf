// The engine's side of the image pipeline: the installed processor factory and the pages of one raw image.
#include "engine/image_processor.h"

#include "../kx_scanner.h"
#include "imgproc/page_pool.h"
#include "imgproc/pixel_rows.h"
#include "pipeline/pipeline_processor.h"
#include "platform/driver_config.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <cstring>

namespace {

std::atomic<image_processor_factory> installed_factory{&kx::pipeline::make_pipeline_processor};

}  // namespace

image_processor::image_processor(int model, bool advanced) : model_(model), advanced_(advanced) {
  if (read_config_value("opencv", "speed-first") == "1") cv::setUseOptimized(advanced_);
}

image_processor::~image_processor() = default;

int image_processor::load_raw_data(const usb_image& raw) {
  pages_.clear();
  rgb_order_ = false;
  raw_data_.clear();
  if (!raw) return SCANNER_ERR_INSUFFICIENT_MEMORY;
  image_status_ = raw->image_status();
  try {
    raw_data_.resize(raw->size());
  } catch (const std::bad_alloc&) {
    return SCANNER_ERR_INSUFFICIENT_MEMORY;
  }
  uint32_t done = 0;
  while (done < raw->size()) {
    uint32_t len = raw->size() - done;
    const uint8_t* window = raw->data(done, &len);
    if (!window || len == 0) {
      raw_data_.clear();
      return SCANNER_ERR_INSUFFICIENT_MEMORY;
    }
    memcpy(raw_data_.data() + done, window, len);
    done += len;
  }
  return SCANNER_ERR_OK;
}

namespace {

// Whether the page owns its memory alone, in one piece, so that it can be
// turned where it lies.
bool independent(const cv::Mat& page) {
  return page.u && page.u->refcount == 1 && page.isContinuous() && !page.isSubmatrix();
}

void swap_red_blue(const cv::Mat& from, cv::Mat& to) {
  if (from.isContinuous() && to.isContinuous()) {
    kx::imgproc::swap_red_blue_row(from.data, to.data, from.total());
    return;
  }
  for (int y = 0; y < from.rows; ++y)
    kx::imgproc::swap_red_blue_row(from.ptr<uint8_t>(y), to.ptr<uint8_t>(y),
                                   static_cast<size_t>(from.cols));
}

}  // namespace

void image_processor::final() {
  std::vector<cv::Mat> finished;
  finished.reserve(pages_.size());
  for (const cv::Mat& page : pages_) {
    if (page.empty()) continue;
    // A page nobody else holds is turned where it lies; a shared or cut-out
    // one is copied once, into pooled memory.
    cv::Mat out;
    if (independent(page)) {
      out = page;
      if (out.channels() == 3) swap_red_blue(out, out);
    } else {
      kx::imgproc::create_pooled(out, page.size(), page.type());
      if (page.channels() == 3)
        swap_red_blue(page, out);
      else
        page.copyTo(out);
    }
    finished.push_back(out);
  }
  pages_.swap(finished);
  rgb_order_ = true;
}

void set_image_processor_factory(image_processor_factory factory) { installed_factory = factory; }

std::unique_ptr<image_processor> create_image_processor(int model, bool advanced) {
  image_processor_factory factory = installed_factory;
  return factory ? factory(model, advanced) : nullptr;
}
