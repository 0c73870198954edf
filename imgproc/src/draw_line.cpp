// Drawing a straight line into an image's ROI.
#include <algorithm>
#include <climits>

#include <opencv2/imgproc.hpp>

#include "KxImgProc.h"
#include "run_in_place.h"

using namespace kx::ryimgproc;

extern "C" KXIMGPROC_API int KxImgProc_ImageDrawLine(KxImage image, int x1, int y1, int x2, int y2,
                                                     uint32_t colour, int thickness, uint32_t lineType) {
  // OpenCV takes thicknesses from 1 to 32767 only.
  if (image == nullptr || thickness <= 0 || thickness > 32767 || (lineType != 1 && lineType != 2))
    return KXBASE_ERR_INVALIDARG;
  KxImageInfo info{};
  const int rc = KxBase_GetImageInfo(image, &info);
  if (rc != 0) return rc;
  const bool direct = info.type >= KXBASE_IMGTYPE_BGR && info.type <= KXBASE_IMGTYPE_RGBA;
  return run_in_place(image, nullptr, direct, KXBASE_IMGTYPE_BGR, [&](const image_view& view) {
    const pixel_colour c = colour_for_type(colour, view.info.type);
    const cv::Scalar ink(c.bytes[0], c.bytes[1], c.bytes[2], (colour >> 24) & 0xff);
    cv::Mat roi = view.buffer_matrix();
    // Rows far outside the ROI stay far outside: no overflow in the turn.
    const auto row = [&](int y) {
      if (!view.bottom_up()) return y;
      const int64_t turned = int64_t{view.height()} - 1 - y;
      return static_cast<int>(std::clamp<int64_t>(turned, INT_MIN, INT_MAX));
    };
    cv::line(roi, cv::Point(x1, row(y1)), cv::Point(x2, row(y2)), ink, thickness, cv::LINE_8, 0);
    return 0;
  });
}
