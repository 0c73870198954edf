// Loading the image-processing library's text-direction detection.
#include "pipeline/text_direction.h"

#include "../kx_scanner.h"
#include "imgproc/image_apply_rotation.h"
#include "platform/driver_paths.h"
#include "platform/scanner_log.h"

#include <dlfcn.h>

#include <string>

namespace kx::pipeline {

namespace {

// Opens two libraries at run time, finds their entry points by name and uses them to detect how
// each page lies and turn it upright. load() fills the handles, function pointers and manager,
// turn_upright() uses them page by page, and release() clears them. One mutex covers all three, so
// the libraries can't be closed while a page is examined. This struct is passed to the library as
// an untyped pointer, so its field order and sizes are part of the call.
struct image_info {
  uint32_t width;
  uint32_t height;
  uint32_t type;
  uint32_t width_step;
  uint32_t origin;
};

// Gives null when the library lacks the symbol; callers test the pointer before relying on it.
template <typename F>
F resolve(void* module, const char* name) {
  return reinterpret_cast<F>(dlsym(module, name));
}

}  // namespace

text_direction_binding::~text_direction_binding() { release(); }

// Direction 2 gives code 3, a quarter turn counter-clockwise; 3 gives code 1, a quarter turn
// clockwise. Upright, zero and unknown directions all give 0, which leaves the page alone.
int text_direction_binding::rotation_of(uint32_t direction) {
  switch (direction) {
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    default: return 0;
  }
}

int text_direction_binding::load() {
  std::lock_guard<std::mutex> guard(lock_);
  // Drops an earlier load first, so repeated calls don't pile up handles or managers. The unlocked
  // release() can't be used here: it would take the same non-recursive mutex again.
  release_locked();
  // Only the driver's own folder: never a library of that name found elsewhere.
  const std::string folder = get_driver_folder();
  if (!folder.empty()) {
    base_ = dlopen((folder + "libRyBase.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    img_proc_ = dlopen((folder + "libRyImgProc.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  // If just one library opened, its handle stays until the next release; the function pointers are
  // still null, so pages pass unturned.
  if (!base_ || !img_proc_) {
    log_printf(LOG_LEVEL_DEBUG, "auto txt open dll is error: %s\n", "SCANNER_ERR_INSUFFICIENT_MEMORY");
    return SCANNER_ERR_INSUFFICIENT_MEMORY;
  }
  create_mgr_ = resolve<create_mgr_fn>(img_proc_, "KxImgProc_CreateOCRMgr");
  text_direct_ = resolve<text_direct_fn>(img_proc_, "KxImgProc_ImageTextDirectOCR");
  destroy_mgr_ = resolve<destroy_mgr_fn>(img_proc_, "KxImgProc_DestroyOCRMgr");
  create_image_ = resolve<create_image_fn>(base_, "KxBase_CreateImageWithData");
  destroy_image_ = resolve<destroy_image_fn>(base_, "KxBase_DestroyImage");
  if (create_mgr_) create_mgr_(2, &mgr_);
  return SCANNER_ERR_OK;
}

void text_direction_binding::release() {
  std::lock_guard<std::mutex> guard(lock_);
  release_locked();
}

void text_direction_binding::release_locked() {
  // The manager goes before dlclose, because the code that destroys it lives in the library.
  if (mgr_ && destroy_mgr_) destroy_mgr_(mgr_);
  mgr_ = nullptr;
  create_mgr_ = nullptr;
  text_direct_ = nullptr;
  destroy_mgr_ = nullptr;
  create_image_ = nullptr;
  destroy_image_ = nullptr;
  if (img_proc_) dlclose(img_proc_);
  if (base_) dlclose(base_);
  img_proc_ = nullptr;
  base_ = nullptr;
}

uint32_t text_direction_binding::direction_of(cv::Mat& page) {
  if (page.empty()) return 0;
  // The row step comes from the matrix, not from the width: a 30-pixel-wide gray view into a
  // 64-pixel-wide page has a step of 64.
  image_info info{static_cast<uint32_t>(page.cols), static_cast<uint32_t>(page.rows),
                  page.channels() == 3 ? 3u : 2u, static_cast<uint32_t>(page.step[0]), 1};
  void* image = nullptr;
  if (create_image_(page.data, &info, &image) != 0 || !image) return 0;
  uint32_t direction = 0;
  // On an error the output can't be relied on, so it is set back to 0, which means no turn.
  if (text_direct_(mgr_, image, &direction) != 0) direction = 0;
  destroy_image_(image);
  return direction;
}

void text_direction_binding::turn_upright(std::vector<cv::Mat>& pages) {
  std::lock_guard<std::mutex> guard(lock_);
  // direction_of() calls these three pointers unchecked, so this test must come first, under the
  // same lock.
  if (!text_direct_ || !create_image_ || !destroy_image_) {
    log_printf(LOG_LEVEL_DEBUG, "auto txt direction: no detection loaded, pages left unturned\n");
    return;
  }
  for (cv::Mat& page : pages) {
    // Each page is judged on its own: a failed detection leaves it unturned.
    const int rotation = rotation_of(direction_of(page));
    if (rotation == 0) continue;
    kx::imgproc::CImageApplyRotation op(rotation, false);
    op.apply(page, 0);
  }
}

}  // namespace kx::pipeline
