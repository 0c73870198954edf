// Lifting the dominant background colour of an image's ROI to white.
#include "KxImgProc.h"
#include "imgproc/image_apply_fade_back_color.h"
#include "run_in_place.h"

using namespace kx::ryimgproc;

// Applies the background fading to the ROI, with BGR as the working type. A BGR source is passed
// to run_in_place as directly workable; any other type, gray included, is not. A null param
// selects built-in values. The callback reports 0, so errors come from the argument check, the
// image query or run_in_place.
extern "C" KXIMGPROC_API int KxImgProc_ImageFadeBkColor(KxImage src, KxImage dst,
                                                        const KxImgFadeBkColorParam* param) {
  if (src == nullptr) return KXBASE_ERR_INVALIDARG;
  const KxImgFadeBkColorParam p = param != nullptr ? *param : KxImgFadeBkColorParam{100, 0, 40};
  KxImageInfo info{};
  const int rc = KxBase_GetImageInfo(src, &info);
  if (rc != 0) return rc;
  kx::imgproc::CImageApplyFadeBackGroudColor fade(p.threshold, p.offset, p.range);
  return run_in_place(src, dst, info.type == KXBASE_IMGTYPE_BGR, KXBASE_IMGTYPE_BGR,
                      [&](const image_view& view) {
                        apply_on_view(fade, view);
                        return 0;
                      });
}
