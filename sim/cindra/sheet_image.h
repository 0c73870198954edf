// The image a Cindra-family device sends for one sheet: both sides side by
// side in one JPEG of double width, the back in the left half and the front
// in the right half (from column width / 2). Each side is paper-white with
// text bars and a 4 x 4 grid of squares encoding the sheet number and the
// side; the grid survives JPEG and a colour-to-gray change, so a test can
// tell which page came out where.
#pragma once

#include "kxsim_api.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kxsim::cindra {

struct sheet_request {
  int sheet = 1;
  int side_width = 0;  // pixels of one side
  int height = 0;
  bool color = true;
  bool back_printed = true;  // false: a blank back (a one-sided original)
  bool odd_width = false;    // one more column at the right end, which the host drops
  double skew_deg = 0;       // each side turned on the bed
  int frame = 0;             // pixels of dark bed around each side
};

// The encoded JPEG (colour, or 8-bit gray when !color).
KXSIM_API std::vector<uint8_t> render_sheet(const sheet_request& r);

// The side marker of a decoded page (8-bit rows of 1, 3 or 4 channels);
// side 0 front, 1 back. False when the page carries none.
KXSIM_API bool read_side_marker(const uint8_t* pixels, int width, int height, int channels,
                                size_t stride, int& sheet, int& side);
// The same from an encoded image in memory (JPEG, PNG, BMP, TIFF...).
KXSIM_API bool read_side_marker(const std::vector<uint8_t>& encoded, int& sheet, int& side);

}  // namespace kxsim::cindra
