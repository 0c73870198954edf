// Scaling one image's ROI into another's.
#include <opencv2/imgproc.hpp>

#include "KxImgProc.h"
#include "run_in_place.h"

using namespace kx::ryimgproc;

namespace {

// Scales the ROI of one image into the ROI of another of the same pixel type. The views wrap the
// images' own memory, and since the target matrix already has the size and type cv::resize wants,
// the result lands straight in the destination. The export tries the cheaper roads first: equal
// sizes are a plain copy, binary images take a detour through gray, and the rest are scaled
// directly.
int scale(const image_view& from, const image_view& to, int interpolation) {
  cv::Mat target = to.buffer_matrix();
  cv::resize(from.buffer_matrix(), target, target.size(), 0, 0, interpolation);
  return 0;
}

}  // namespace

extern "C" KXIMGPROC_API int KxImgProc_ResizeImage(KxImage src, KxImage dst, uint32_t interpolation) {
  if (src == nullptr || dst == nullptr || src == dst || (interpolation != 1 && interpolation != 2))
    return KXBASE_ERR_INVALIDARG;
  const int method = interpolation == 1 ? cv::INTER_NEAREST : cv::INTER_LINEAR;
  return guarded([&]() -> int {
    image_view from;
    image_view to;
    int rc = read_view(src, &from);
    if (rc == 0) rc = read_view(dst, &to);
    if (rc != 0) return rc;
    if (from.info.type != to.info.type) return KXBASE_ERR_NOTSUPPORT;
    if (from.width() == to.width() && from.height() == to.height()) return KxBase_CopyImage(src, dst);
    // The gray clone and the scaled image both have the source's origin, so no flip is needed
    // here; the final copy brings the gray result into the binary destination.
    if (from.info.type == KXBASE_IMGTYPE_BINARY) {
      owned_image gray;
      rc = clone_as(src, KXBASE_IMGTYPE_GRAY, &gray);
      KxImage made = nullptr;
      if (rc == 0)
        rc = KxBase_CreateImage(static_cast<uint32_t>(to.width()), static_cast<uint32_t>(to.height()),
                                KXBASE_IMGTYPE_GRAY, from.info.origin, &made);
      // Takes ownership before rc is tested, so no later return leaks the image; a null handle is
      // never passed to the deleter.
      owned_image scaled(made);
      image_view gray_view;
      image_view scaled_view;
      if (rc == 0) rc = read_view(gray.get(), &gray_view);
      if (rc == 0) rc = read_view(scaled.get(), &scaled_view);
      if (rc == 0) rc = scale(gray_view, scaled_view, method);
      if (rc == 0) rc = KxBase_CopyImage(scaled.get(), dst);
      return rc;
    }
    rc = scale(from, to, method);
    // Both ran in buffer order: a destination of the other origin is upside down.
    if (rc == 0 && from.info.origin != to.info.origin) rc = KxBase_ImageFlip(dst, nullptr);
    return rc;
  });
}
