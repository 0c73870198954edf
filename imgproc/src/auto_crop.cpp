// Automatic crop, deskew and frame filling into a new image.
#include "KxImgProc.h"
#include "imgproc/image_apply_auto_crop.h"
#include "run_in_place.h"

using namespace kx::ryimgproc;

namespace {

// Wraps the source's ROI as a matrix, runs the crop operation on it and builds a new image from
// the result. Gray and BGR sources are worked on directly, other types through a BGR clone. The
// entry point checks the arguments, fills in default parameters and picks the path; crop_view does
// the work for both.
bool works_directly(uint32_t type) { return type == KXBASE_IMGTYPE_GRAY || type == KXBASE_IMGTYPE_BGR; }

int crop_view(const image_view& view, int autoCrop, int deskew, int fillBlank, const KxImgAutoCropParam& p,
              int fixedWidth, int fixedHeight, uint32_t dstType, uint32_t dstOrigin, uint32_t sourceType,
              KxImage* out) {
  // Our image already is at the scan's scale: no scale factors.
  kx::imgproc::CImageApplyAutoCrop crop(autoCrop != 0, deskew != 0, fillBlank != 0,
                                        cv::Size(fixedWidth, fixedHeight), p.convex != 0,
                                        p.fillColor != 0, p.threshold, p.noise, p.indent,
                                        p.normalCrop != 0, p.dispersion != 0, 1.0, 1.0);
  // page starts as a header over the view's own pixels. Size and step are read from page again
  // after apply, because cropping can change both.
  cv::Mat page = view.buffer_matrix();
  crop.apply(page, 0);
  if (page.empty()) return KXIMGPROC_ERR_FAIL;
  // The result keeps the rows in the source's buffer order.
  const KxImageInfo info{static_cast<uint32_t>(page.cols), static_cast<uint32_t>(page.rows),
                         view.info.type, static_cast<uint32_t>(page.step[0]), view.info.origin};
  // The pixels are described by the working type but requested in the caller's. An RGB source with
  // dstType 0 is cropped as BGR, described as BGR in info and asked for as RGB here.
  return KxBase_CreateImageFromData(page.data, &info, nullptr, dstType != 0 ? dstType : sourceType,
                                    dstOrigin, out);
}

}  // namespace

extern "C" KXIMGPROC_API int KxImgProc_ImageAutoCrop(KxImage src, int autoCrop, int deskew, int fillBlank,
                                                     const KxImgAutoCropParam* param, int fixedWidth,
                                                     int fixedHeight, uint32_t dstType,
                                                     uint32_t dstOrigin, KxImage* out) {
  // Both values are unsigned, so an upper limit is enough. A dstType of 0 passes and means the
  // source's own type.
  if (src == nullptr || out == nullptr || dstType > KXBASE_IMGTYPE_RGBA ||
      dstOrigin > KXBASE_IMGORIGIN_BOTTOM)
    return KXBASE_ERR_INVALIDARG;
  const KxImgAutoCropParam p = param != nullptr ? *param : KxImgAutoCropParam{1, 0, 40.0, 8, 5, 0, 1};
  return guarded([&]() -> int {
    image_view view;
    int rc = read_view(src, &view);
    if (rc != 0) return rc;
    const uint32_t sourceType = view.info.type;
    KxImage made = nullptr;
    if (works_directly(sourceType)) {
      rc = crop_view(view, autoCrop, deskew, fillBlank, p, fixedWidth, fixedHeight, dstType, dstOrigin,
                     sourceType, &made);
    } else {
      // work owns the clone and work_view only points into it, so work has to live until crop_view
      // has built the new image.
      owned_image work;
      rc = clone_as(src, KXBASE_IMGTYPE_BGR, &work);
      image_view work_view;
      if (rc == 0) rc = read_view(work.get(), &work_view);
      if (rc == 0)
        rc = crop_view(work_view, autoCrop, deskew, fillBlank, p, fixedWidth, fixedHeight, dstType,
                       dstOrigin, sourceType, &made);
    }
    // out is written on success only; after an error the caller's variable keeps its old value.
    if (rc == 0) *out = made;
    return rc;
  });
}
