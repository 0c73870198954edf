// Whether an image's ROI is a blank page.
#include "KxImgProc.h"
#include "imgproc/image_apply_discard_blank.h"
#include "run_in_place.h"

using namespace kx::ryimgproc;

// Judges whether the ROI is a blank page and stores 1 or 0 in isBlank. Gray and BGR pixels are
// judged as they are, other types through a BGR clone, and a null param selects built-in limits.
// On an error return isBlank is left unwritten.
extern "C" KXIMGPROC_API int KxImgProc_ImageBlankCheck(KxImage src, const KxImgBlankCheckParam* param,
                                                       int* isBlank) {
  if (src == nullptr || isBlank == nullptr) return KXBASE_ERR_INVALIDARG;
  const KxImgBlankCheckParam p = param != nullptr ? *param : KxImgBlankCheckParam{40.0, 150, 10, 50.0, 200.0};
  return guarded([&]() -> int {
    image_view view;
    int rc = read_view(src, &view);
    if (rc != 0) return rc;
    // Declared outside the branch because view may be pointed at the clone's pixels, which have to
    // last until the check below is done.
    owned_image work;
    if (view.info.type != KXBASE_IMGTYPE_GRAY && view.info.type != KXBASE_IMGTYPE_BGR) {
      rc = clone_as(src, KXBASE_IMGTYPE_BGR, &work);
      if (rc == 0) rc = read_view(work.get(), &view);
      if (rc != 0) return rc;
    }
    // A fixed 3 x 3 smoothing box, whatever devTh says.
    *isBlank = kx::imgproc::is_blank_page(view.buffer_matrix(), p.threshold, p.edge, p.devTh, p.meanTh, 3) ? 1 : 0;
    return 0;
  });
}
