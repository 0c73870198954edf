// The pages the emulated Brelo device captures and the record it sends them
// in. A page is paper-white with dark text bars and a 4 x 4 grid of squares
// that encodes the sheet number and the side; the grid survives JPEG and a
// colour-to-gray change, so a test finds out which page came out where.
#pragma once

#include "kxsim_api.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kxsim::brelo {

enum class image_format { jpeg_color, jpeg_gray, png_gray };

struct page_request {
  int sheet = 1;
  int side = 0;  // 0 front, 1 back
  int width = 0;
  int height = 0;
  image_format format = image_format::jpeg_color;
  bool blank = false;  // plain paper: no bars, no marker
  int quality = 85;    // JPEG quality
  bool texture = false;  // paper grain: large, slow records
  double skew_deg = 0;   // the sheet turned on the bed
  int frame = 0;         // pixels of dark bed around the sheet
};

// The encoded page.
KXSIM_API std::vector<uint8_t> render_page(const page_request& r);

// The raw record of one sheet: 1024-byte blocks of 1023 payload bytes and a
// side marker (0 front, 255 back), the last block of each side padded with
// zeros. Interleaved: front and back blocks alternate while both last (the
// sensor reads both sides at once); otherwise all front blocks come first.
KXSIM_API std::vector<uint8_t> block_record(const std::vector<uint8_t>& front,
                                            const std::vector<uint8_t>& back, bool interleaved);

// The marker of a decoded page (8-bit rows of 1, 3 or 4 channels). False
// when the page carries none.
KXSIM_API bool read_page_marker(const uint8_t* pixels, int width, int height, int channels,
                                size_t stride, int& sheet, int& side);
// The same from an encoded image in memory (JPEG, PNG, BMP, TIFF...).
KXSIM_API bool read_page_marker(const std::vector<uint8_t>& encoded, int& sheet, int& side);

}  // namespace kxsim::brelo
