// The image-processing library's text-direction detection, answering from
// the page's first byte: 10, 20, 30 and 40 give directions 1 to 4; any
// other value fails the way an engine that finds no text does (an error,
// the direction not written).
#include "stub_image.h"

#include <mutex>

namespace {
std::mutex lock;
stub_record record{};
int manager_token = 0;
}  // namespace

STUB_EXPORT int KxImgProc_CreateOCRMgr(int type, void** out) {
  if (!out) return 3;
  if (type != 2) return 3;
  std::lock_guard<std::mutex> guard(lock);
  ++record.managers;
  *out = &manager_token;
  return 0;
}

STUB_EXPORT int KxImgProc_DestroyOCRMgr(void* manager) {
  if (!manager) return 3;
  std::lock_guard<std::mutex> guard(lock);
  --record.managers;
  return 0;
}

STUB_EXPORT int KxImgProc_ImageTextDirectOCR(void* manager, void* image, uint32_t* direction) {
  if (!manager || !image || !direction) return 3;
  const auto* page = static_cast<const stub_image*>(image);
  {
    std::lock_guard<std::mutex> guard(lock);
    record.info = page->info;
    ++record.calls;
  }
  const uint8_t first = page->data[0];
  if (first % 10 != 0 || first < 10 || first > 40) return 1;
  *direction = first / 10;
  return 0;
}

STUB_EXPORT stub_record text_direction_stub_record() {
  std::lock_guard<std::mutex> guard(lock);
  return record;
}
