#include "engine/image_processor.h"

#include "../kx_scanner.h"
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

void image_processor::final() {
  std::vector<cv::Mat> finished;
  finished.reserve(pages_.size());
  for (const cv::Mat& page : pages_) {
    if (page.empty()) continue;
    cv::Mat copy;
    if (page.channels() == 3)
      cv::cvtColor(page, copy, cv::COLOR_BGR2RGB);
    else
      copy = page.clone();
    finished.push_back(copy);
  }
  pages_.swap(finished);
  rgb_order_ = true;
}

void set_image_processor_factory(image_processor_factory factory) { installed_factory = factory; }

std::unique_ptr<image_processor> create_image_processor(int model, bool advanced) {
  image_processor_factory factory = installed_factory;
  return factory ? factory(model, advanced) : nullptr;
}
