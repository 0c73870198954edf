// Adjusted and scaled copies of a page through the image-processing library.
#include "editor/page_adjust.h"

#include <algorithm>
#include <cmath>

#include "KxImgProc.h"

namespace {

// A new image of the given size, the source's type and origin, with the
// source's ROI scaled into it.
OwnedImage scaled(KxImage source, const KxImageInfo& info, uint32_t w, uint32_t h) {
  KxImage target = nullptr;
  if (KxBase_CreateImage(w, h, info.type, info.origin, &target) != 0) return nullptr;
  // Owned before the resize, so a failed resize frees the target on return.
  OwnedImage result(target);
  if (KxImgProc_ResizeImage(source, target, 2) != 0) return nullptr;
  return result;
}

}  // namespace

OwnedImage cloneImage(KxImage page) {
  KxImageInfo info{};
  KxImage copy = nullptr;
  // The order matters: the clone takes its type and origin from the info read first.
  if (KxBase_GetImageInfo(page, &info) != 0 ||
      KxBase_CloneImage(page, info.type, info.origin, &copy) != 0)
    return nullptr;
  return OwnedImage(copy);
}

OwnedImage adjustedCopy(KxImage page, int brightness, int contrast, double gamma, bool enhanceText) {
  OwnedImage copy = cloneImage(page);
  if (!copy) return nullptr;
  KxImgProc_ImageAdjustColors(copy.get(), nullptr, brightness, contrast, float(gamma));
  // Runs after the colour adjustment on the same copy, so brightness, contrast and gamma influence
  // which pixels turn black.
  if (enhanceText)
    KxImgProc_ImageBinarization(copy.get(), nullptr, kEnhanceTextMethod, kEnhanceTextThreshold,
                                kEnhanceTextBlockSize, kEnhanceTextConstant);
  return copy;
}

OwnedImage previewCopy(KxImage page, int maxSide) {
  KxImageInfo info{};
  if (maxSide < 1 || KxBase_GetImageInfo(page, &info) != 0) return nullptr;
  // Capped at 1 so that a small page is never enlarged. For 3000 x 2000 and a maxSide of 1024 the
  // ratio is 0.3413, giving 1024 x 683.
  const double ratio = std::min(1.0, double(maxSide) / std::max(info.width, info.height));
  // At least 1, since a 10000 x 1 page would otherwise round to a height of 0.
  const auto w = uint32_t(std::max(1L, std::lround(info.width * ratio)));
  const auto h = uint32_t(std::max(1L, std::lround(info.height * ratio)));
  if (w == info.width && h == info.height) return cloneImage(page);
  OwnedImage step;
  KxImage source = page;
  // 3000 x 2000 is halved once to 1500 x 1000; the next half, 750, is below 1024, so the last call
  // scales from 1500 x 1000.
  while (info.width / 2 >= w && info.height / 2 >= h) {
    info.width /= 2;
    info.height /= 2;
    // The source may be the image step still holds; the assignment frees it only after scaled has
    // finished reading it.
    step = scaled(source, info, info.width, info.height);
    if (!step) return nullptr;
    source = step.get();
  }
  return scaled(source, info, w, h);
}
