// Filling a rectangle of the ROI, or everything around it, with one colour.
#include <cstring>

#include "KxImgProc.h"
#include "run_in_place.h"

using namespace kx::ryimgproc;

namespace {

struct fill_area {
  bool inside;  // mode 1: the rectangle; mode 2: the rest of the ROI
  int x, y, width, height;
  bool fills(int column, int row) const {
    const bool in = column >= x && column < x + width && row >= y && row < y + height;
    return in == inside;
  }
};

// Writes every pixel of target's ROI: the colour where the area fills, the
// source's pixel elsewhere (source null: left as it is). Of a 32-bit pixel
// only the first three bytes are written.
void fill(const image_view& target, const image_view* source, const fill_area& area, uint32_t colour) {
  const pixel_colour c = colour_for_type(colour, target.info.type);
  const int step = target.channels();
  for (int row = 0; row < target.height(); ++row) {
    uint8_t* out = target.displayed_row(row);
    const uint8_t* in = source != nullptr ? source->displayed_row(row) : nullptr;
    for (int column = 0; column < target.width(); ++column, out += step) {
      if (area.fills(column, row))
        std::memcpy(out, c.bytes, static_cast<size_t>(c.count));
      else if (in != nullptr)
        std::memcpy(out, in + static_cast<size_t>(column) * step, static_cast<size_t>(c.count));
    }
  }
}

}  // namespace

extern "C" KXIMGPROC_API int KxImgProc_ImageDecontamination(KxImage src, KxImage dst, uint32_t mode, int x,
                                                            int y, int width, int height,
                                                            uint32_t colour) {
  if (src == nullptr || (mode != 1 && mode != 2)) return KXBASE_ERR_INVALIDARG;
  KxImageRoi roi{};
  KxImageInfo info{};
  int rc = KxBase_GetImageROI(src, &roi);
  if (rc == 0) rc = KxBase_GetImageInfo(src, &info);
  if (rc != 0) return rc;
  // A negative corner or size would reach outside the ROI.
  const int64_t roi_width = roi.right - roi.left;
  const int64_t roi_height = roi.bottom - roi.top;
  if (x < 0 || y < 0 || width <= 0 || height <= 0 || int64_t{x} + width > roi_width ||
      int64_t{y} + height > roi_height)
    return KXBASE_ERR_INVALIDARG;
  const fill_area area{mode == 1, x, y, width, height};
  if (info.type == KXBASE_IMGTYPE_BINARY) {
    return run_in_place(src, dst, false, KXBASE_IMGTYPE_GRAY, [&](const image_view& view) {
      fill(view, nullptr, area, colour);
      return 0;
    });
  }
  return guarded([&]() -> int {
    image_view source;
    rc = read_view(src, &source);
    if (rc != 0) return rc;
    if (dst == nullptr || dst == src) {
      fill(source, nullptr, area, colour);
      return 0;
    }
    image_view target;
    rc = read_view(dst, &target);
    if (rc == 0) rc = check_destination(source, target);
    if (rc == 0) fill(target, &source, area, colour);
    return rc;
  });
}
