// The common road of the operations that change pixels: destination checks,
// the copy into a separate destination and the detour through a working type.
#pragma once

#include <new>

#include <opencv2/core.hpp>

#include "image_view.h"

namespace kx::ryimgproc {

// Turns what escapes an operation into a result code.
template <typename Body>
int guarded(Body body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return KXBASE_ERR_OUTOFMEMORY;
  } catch (...) {
    return KXBASE_ERR_FAIL;
  }
}

// Runs op(image_view&) on the image that receives the result. A distinct dst
// must match src (5 otherwise) and first receives src's ROI. When direct is
// false the ROI goes through a clone of working_type that is copied back.
template <typename Op>
int run_in_place(KxImage src, KxImage dst, bool direct, uint32_t working_type, Op op) {
  return guarded([&]() -> int {
    image_view source;
    int rc = read_view(src, &source);
    if (rc != 0) return rc;
    const bool separate = dst != nullptr && dst != src;
    KxImage target = separate ? dst : src;
    if (separate) {
      image_view destination;
      rc = read_view(dst, &destination);
      if (rc == 0) rc = check_destination(source, destination);
      if (rc != 0) return rc;
    }
    if (direct) {
      if (separate && (rc = KxBase_CopyImage(src, dst)) != 0) return rc;
      image_view view;
      rc = read_view(target, &view);
      return rc != 0 ? rc : op(view);
    }
    owned_image work;
    rc = clone_as(src, working_type, &work);
    if (rc != 0) return rc;
    image_view view;
    rc = read_view(work.get(), &view);
    if (rc == 0) rc = op(view);
    if (rc == 0) rc = KxBase_CopyImage(work.get(), target);
    return rc;
  });
}

// Applies a pipeline operation to the view's matrix; an operation that had to
// allocate a new matrix gets its rows copied back into the image.
template <typename Operation>
void apply_on_view(Operation& operation, const image_view& view) {
  const cv::Mat wrapped = view.buffer_matrix();
  cv::Mat page = wrapped;
  operation.apply(page, 0);
  if (page.data != wrapped.data) page.copyTo(wrapped);
}

}  // namespace kx::ryimgproc
