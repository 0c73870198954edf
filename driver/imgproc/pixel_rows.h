// Whole-row pixel loops of the final pages: the red/blue swap and the packing to one bit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kx::imgproc {

// Swaps the first and third byte of each 3-byte pixel; `from` and `to` may
// be the same row.
void swap_red_blue_row(const uint8_t* from, uint8_t* to, size_t pixels);

// Packs one 8-bit gray row to one bit per pixel, the first pixel in the top
// bit of the first byte: a pixel below `threshold` gives the bit `invert`,
// any other the opposite. Writes (pixels + 7) / 8 bytes; the unused low bits
// of the last byte are 0.
void pack_bits_row(const uint8_t* gray, uint8_t* bits, size_t pixels, int threshold, bool invert);

}  // namespace kx::imgproc
