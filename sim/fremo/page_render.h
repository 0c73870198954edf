// Pages the emulated Fremo device "captures": a paper-white page with a light
// noise texture, a few dark text bars, and a 4 x 4 grid of squares whose
// grey levels encode the sheet number and the side. The grid survives JPEG,
// so a test finds out which page came out where without OCR.
#pragma once

#include "kxsim_api.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kxsim::fremo {

enum class image_format { jpeg_color, jpeg_gray, png_bilevel };

struct page_request {
  int sheet = 1;
  int side = 0;  // 0 front, 1 back
  int width = 0;
  int height = 0;
  image_format format = image_format::jpeg_color;
  int quality = 90;
  bool blank = false;  // a side with no content (no marker)
  // The part of the page to deliver (x, y, width, height in pixels); the
  // whole page when width or height is 0.
  int area[4] = {0, 0, 0, 0};
  // Printed on the page below the marker in place of the text bars, scaled
  // by picture_scale (page dpi / picture dpi); none when empty.
  std::string picture;
  double picture_scale = 1;
};

// Renders and encodes pages; keeps the texture of the last page size.
class KXSIM_API page_renderer {
 public:
  page_renderer();
  ~page_renderer();
  // The encoded page; empty when its area lies outside the page.
  std::vector<uint8_t> render(const page_request& r);

 private:
  struct cache;
  std::unique_ptr<cache> cache_;
};

// Reads the marker of a decoded page (8-bit gray, BGR/RGB or BGRA/RGBA rows).
// False when the page carries no marker.
KXSIM_API bool read_page_marker(const uint8_t* pixels, int width, int height, int channels,
                                size_t stride, int& sheet, int& side);
// The same from an encoded file in memory (JPEG, PNG, BMP, TIFF).
KXSIM_API bool read_page_marker(const std::vector<uint8_t>& encoded, int& sheet, int& side);

}  // namespace kxsim::fremo
