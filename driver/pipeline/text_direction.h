// The run-time binding to the image-processing library's text-direction
// detection, loaded from the driver's own folder.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <mutex>
#include <vector>

namespace kx::pipeline {

class text_direction_binding {
 public:
  text_direction_binding() = default;
  ~text_direction_binding();
  text_direction_binding(const text_direction_binding&) = delete;
  text_direction_binding& operator=(const text_direction_binding&) = delete;

  // SCANNER_ERR_INSUFFICIENT_MEMORY when a library is missing.
  int load();
  void release();
  // Turns each page upright; without the libraries the pages pass unturned.
  void turn_upright(std::vector<cv::Mat>& pages);

  // The rotation code of a detected direction (1 upright ... 4 upside down).
  static int rotation_of(uint32_t direction);

 private:
  using create_mgr_fn = int (*)(int, void**);
  using text_direct_fn = int (*)(void*, void*, uint32_t*);
  using destroy_mgr_fn = int (*)(void*);
  using create_image_fn = int (*)(void*, const void*, void**);
  using destroy_image_fn = int (*)(void*);

  void release_locked();
  uint32_t direction_of(cv::Mat& page);

  // Held by the option thread while loading or releasing and by the image
  // thread while a page is examined.
  std::mutex lock_;
  void* base_ = nullptr;
  void* img_proc_ = nullptr;
  create_mgr_fn create_mgr_ = nullptr;
  text_direct_fn text_direct_ = nullptr;
  destroy_mgr_fn destroy_mgr_ = nullptr;
  create_image_fn create_image_ = nullptr;
  destroy_image_fn destroy_image_ = nullptr;
  void* mgr_ = nullptr;
};

}  // namespace kx::pipeline
