// The natural type of an indexed picture, by its colour table.
#include "image_natural_type.h"

#include "KxBase.h"

namespace kxbase {

uint32_t NaturalTypeOfPalette(const RGBQUAD* colors, uint32_t count) {
  bool blackWhite = true;
  for (uint32_t i = 0; i < count; ++i) {
    const RGBQUAD& c = colors[i];
    if (c.rgbRed != c.rgbGreen || c.rgbGreen != c.rgbBlue) return KXBASE_IMGTYPE_BGR;
    if (c.rgbRed != 0 && c.rgbRed != 255) blackWhite = false;
  }
  return blackWhite ? KXBASE_IMGTYPE_BINARY : KXBASE_IMGTYPE_GRAY;
}

}  // namespace kxbase
