// KxImage fixtures of the image-operation tests: made from and read back as OpenCV pages.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "KxBase.h"

namespace kx::ryimgproc_test {

struct image_deleter {
  void operator()(KxImage image) const { KxBase_DestroyImage(image); }
};
using image_ptr = std::unique_ptr<std::remove_pointer_t<KxImage>, image_deleter>;

// A new image of the type and origin holding the page (BGR or gray, top row
// first), converted by the base library.
image_ptr make_image(const cv::Mat& page, uint32_t type, uint32_t origin);
// The ROI as displayed, top row first, as BGR (or gray when gray is set).
cv::Mat read_roi(KxImage image, bool gray = false);
void set_roi(KxImage image, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom);

// The whole pixel buffer, to check later that nothing outside the ROI moved.
std::vector<uint8_t> raw_pixels(KxImage image);
// Pixels outside the ROI that differ from the snapshot.
int changed_outside_roi(KxImage image, const std::vector<uint8_t>& before);

// Every pixel type and both origins.
extern const uint32_t kAllTypes[6];
extern const uint32_t kAllOrigins[2];

}  // namespace kx::ryimgproc_test
