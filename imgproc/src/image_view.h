// The region of interest of a KxImage seen through OpenCV, without copying.
#pragma once

#include <cstdint>
#include <memory>

#include <opencv2/core.hpp>

#include "KxBase.h"

namespace kx::ryimgproc {

// Destroys a KxImage the library made for itself.
struct image_deleter {
  void operator()(KxImage image) const { KxBase_DestroyImage(image); }
};
using owned_image = std::unique_ptr<std::remove_pointer_t<KxImage>, image_deleter>;

struct image_view {
  KxImage image = nullptr;
  KxImageInfo info{};
  KxImageRoi roi{};
  uint8_t* data = nullptr;

  int width() const { return static_cast<int>(roi.right - roi.left); }
  int height() const { return static_cast<int>(roi.bottom - roi.top); }
  bool bottom_up() const { return info.origin == KXBASE_IMGORIGIN_BOTTOM; }
  // Bytes per pixel; 0 for binary images, which OpenCV cannot address.
  int channels() const;

  // The ROI as a matrix in buffer order: for a bottom-up image it starts at
  // the ROI's lowest row and so shows the ROI upside down.
  cv::Mat buffer_matrix() const;
  // The first pixel of the ROI's displayed row (0 = the ROI's top).
  uint8_t* displayed_row(int row) const;
};

// Reads the image's information, pixels and ROI; a base code on failure.
int read_view(KxImage image, image_view* view);

// 0 when dst has src's type and ROI size, else KXBASE_ERR_NOTSUPPORT.
int check_destination(const image_view& src, const image_view& dst);

// A new image of the working type holding src's ROI, with src's origin.
int clone_as(KxImage src, uint32_t type, owned_image* out);

// The colour 0x00BBGGRR as the bytes of a pixel of the type (gray by the
// system's rule), in the type's order.
struct pixel_colour {
  uint8_t bytes[3];
  int count;
};
pixel_colour colour_for_type(uint32_t colour, uint32_t type);

}  // namespace kx::ryimgproc
