// One raw (still compressed) image as the model's reading loop fills it: the
// bytes and the image status word the device reported for it.
#pragma once

#include "../kx_scanner.h"
#include "platform/tiny_buffer.h"

#include <atomic>
#include <memory>

class raw_image : public tiny_buffer {
 public:
  using tiny_buffer::tiny_buffer;

  // One of the SANE_Image_Statu_* words.
  int image_status() const { return image_status_.load(); }
  void set_image_status(int status) { image_status_.store(status); }

 private:
  std::atomic<int> image_status_{SANE_Image_Statu_OK};
};

using usb_image = std::shared_ptr<raw_image>;
