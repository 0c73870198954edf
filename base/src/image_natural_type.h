// The natural type of an indexed picture, decided by its colour table.
#pragma once

#include <winhandles/dib.h>

#include <cstdint>

namespace kxbase {

// No entries, or only black and white grays: binary; only grays: gray;
// anything else: BGR.
uint32_t NaturalTypeOfPalette(const RGBQUAD* colors, uint32_t count);

}  // namespace kxbase
