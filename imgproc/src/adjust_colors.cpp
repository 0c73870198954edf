// Brightness, contrast and gamma of an image's ROI.
#include "KxImgProc.h"
#include "imgproc/image_apply_adjust_colors.h"
#include "run_in_place.h"

using namespace kx::ryimgproc;

// Sets up one colour adjustment from the three parameters and has run_in_place apply it to the
// ROI. The source's type is read first because it decides the path: a binary image is not passed
// as directly workable, and gray is named as its working type.
extern "C" KXIMGPROC_API int KxImgProc_ImageAdjustColors(KxImage src, KxImage dst, int brightness,
                                                         int contrast, float gamma) {
  if (src == nullptr) return KXBASE_ERR_INVALIDARG;
  KxImageInfo info{};
  const int rc = KxBase_GetImageInfo(src, &info);
  if (rc != 0) return rc;
  kx::imgproc::CImageApplyAdjustColors adjust(brightness, contrast, gamma);
  return run_in_place(src, dst, info.type != KXBASE_IMGTYPE_BINARY, KXBASE_IMGTYPE_GRAY,
                      [&](const image_view& view) {
                        apply_on_view(adjust, view);
                        return 0;
                      });
}
