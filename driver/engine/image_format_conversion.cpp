#include "engine/image_processor.h"

#include "../kx_scanner.h"

// No converter is built into this driver yet: every combination is one it
// does not convert.
int convert_image_format(image_format_conversion* request) {
  if (!request) return SCANNER_ERR_INVALID_PARAMETER;
  request->dst_length = 0;
  return SCANNER_ERR_DEVICE_NOT_SUPPORT;
}
