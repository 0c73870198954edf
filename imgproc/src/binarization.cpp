// Black and white by one of five methods.
#include <algorithm>

#include "KxImgProc.h"
#include "imgproc/image_apply_bw_binary.h"
#include "run_in_place.h"

using namespace kx::ryimgproc;

namespace {

// The adaptive methods need an odd block of at least 3; the local mean needs
// a block at all.
bool block_fits(uint32_t type, int blockSize) {
  if (type == 3 || type == 4) return blockSize >= 3 && blockSize % 2 == 1;
  if (type == 1) return blockSize >= 1;
  return true;
}

}  // namespace

extern "C" KXIMGPROC_API int KxImgProc_ImageBinarization(KxImage src, KxImage dst, uint32_t type,
                                                         int threshold, int blockSize, int constant) {
  if (src == nullptr || type < 1 || type > 5 || !block_fits(type, blockSize))
    return KXBASE_ERR_INVALIDARG;
  KxImageInfo info{};
  int rc = KxBase_GetImageInfo(src, &info);
  if (rc != 0) return rc;
  if (info.type == KXBASE_IMGTYPE_BINARY) {
    // Already black and white: only a separate destination has to receive it.
    return run_in_place(src, dst, true, 0, [](const image_view&) { return 0; });
  }
  // The operation's table has one entry per gray level.
  const int level = std::clamp(threshold, 0, 255);
  kx::imgproc::CImageApplyBWBinaray binarize(static_cast<int>(type) - 1, level, blockSize, constant);
  return run_in_place(src, dst, info.type == KXBASE_IMGTYPE_GRAY, KXBASE_IMGTYPE_GRAY,
                      [&](const image_view& view) {
                        apply_on_view(binarize, view);
                        return 0;
                      });
}
