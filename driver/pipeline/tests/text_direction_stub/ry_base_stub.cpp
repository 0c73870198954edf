// The base library's image wrapping, as the text-direction binding uses it.
#include "stub_image.h"

STUB_EXPORT int KxBase_CreateImageWithData(void* data, const stub_image_info* info, void** out) {
  if (!data || !info || !out) return 3;
  if (info->width == 0 || info->height == 0 || (info->origin != 1 && info->origin != 2)) return 3;
  *out = new stub_image{static_cast<const uint8_t*>(data), *info};
  return 0;
}

STUB_EXPORT int KxBase_DestroyImage(void* image) {
  delete static_cast<stub_image*>(image);
  return 0;
}
