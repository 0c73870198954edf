// DIB sections: the bitmaps that hold the pixels of binary, gray, BGR and BGRA
// images. A process-wide register tells our bitmaps from any other pointer.
#pragma once

#include <winhandles/bitmap.h>

#include <cstdint>

namespace kxbase {

constexpr LONG kDibPelsPerMeter = 3779;

// KXBASE_ERR_OK, or KXBASE_ERR_OUTOFMEMORY when the memory cannot be had.
int CreateDibSection(uint32_t width, uint32_t height, uint32_t type, uint32_t origin,
                     uint64_t dataSize, HBITMAP* bitmap);
void DeleteDibSection(HBITMAP bitmap);
bool IsDibSection(HBITMAP bitmap);

}  // namespace kxbase
