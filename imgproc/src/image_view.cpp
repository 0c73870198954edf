// Wrapping a KxImage's region of interest and the helpers every operation shares.
#include "image_view.h"

namespace kx::ryimgproc {

// Gives the image operations access to the pixels of an image's ROI. read_view has to fill a view
// first; buffer_matrix then exposes the rows in memory order, while displayed_row counts them from
// the top of the picture. Both use the channel count as bytes per pixel, so a type that yields 0
// here needs clone_as before its pixels are touched.
int image_view::channels() const {
  switch (info.type) {
    case KXBASE_IMGTYPE_GRAY:
      return 1;
    case KXBASE_IMGTYPE_BGR:
    case KXBASE_IMGTYPE_RGB:
      return 3;
    case KXBASE_IMGTYPE_BGRA:
    case KXBASE_IMGTYPE_RGBA:
      return 4;
    default:
      return 0;
  }
}

cv::Mat image_view::buffer_matrix() const {
  // In a bottom-up buffer the ROI's last picture row comes first. With height 100 and an ROI from
  // 10 to 30, the matrix starts at buffer row 70.
  const int first_row = bottom_up() ? static_cast<int>(info.height - roi.bottom) : static_cast<int>(roi.top);
  uint8_t* start = data + static_cast<size_t>(first_row) * info.widthStep +
                   static_cast<size_t>(roi.left) * static_cast<size_t>(channels());
  // The matrix neither copies nor owns the pixels, so the image has to outlive it.
  return cv::Mat(height(), width(), CV_8UC(channels()), start, info.widthStep);
}

uint8_t* image_view::displayed_row(int row) const {
  const int picture_row = static_cast<int>(roi.top) + row;
  // With height 100 and the ROI's top at 10, row 0 is picture row 10 and lies in buffer row 89
  // when bottom-up.
  const int buffer_row = bottom_up() ? static_cast<int>(info.height) - 1 - picture_row : picture_row;
  return data + static_cast<size_t>(buffer_row) * info.widthStep +
         static_cast<size_t>(roi.left) * static_cast<size_t>(channels());
}

// Stops at the first failing call, so after an error the view is only partly filled and must not
// be used.
int read_view(KxImage image, image_view* view) {
  view->image = image;
  int rc = KxBase_GetImageInfo(image, &view->info);
  if (rc == 0) rc = KxBase_GetImageROI(image, &view->roi);
  if (rc == 0) rc = KxBase_GetImageData(image, &view->data);
  return rc;
}

// Compares the ROI sizes, not their positions or the row order; code that copies between two views
// has to go through displayed_row.
int check_destination(const image_view& src, const image_view& dst) {
  if (src.info.type != dst.info.type || src.width() != dst.width() || src.height() != dst.height())
    return KXBASE_ERR_NOTSUPPORT;
  return 0;
}

int clone_as(KxImage src, uint32_t type, owned_image* out) {
  KxImage made = nullptr;
  const int rc = KxBase_CloneImage(src, type, 0, &made);
  if (rc == 0) out->reset(made);
  return rc;
}

// Red is in the lowest byte of colour. The result is in the type's byte order, and its count
// leaves out a fourth channel.
pixel_colour colour_for_type(uint32_t colour, uint32_t type) {
  const uint8_t r = colour & 0xff;
  const uint8_t g = (colour >> 8) & 0xff;
  const uint8_t b = (colour >> 16) & 0xff;
  switch (type) {
    case KXBASE_IMGTYPE_GRAY:
      // The weights add up to 256, so the shift keeps white at 255, while pure red gives 76 * 255
      // >> 8 = 75.
      return {{static_cast<uint8_t>((76 * r + 150 * g + 30 * b) >> 8), 0, 0}, 1};
    case KXBASE_IMGTYPE_RGB:
    case KXBASE_IMGTYPE_RGBA:
      return {{r, g, b}, 3};
    default:
      return {{b, g, r}, 3};
  }
}

}  // namespace kx::ryimgproc
