// Drawing one line of text into an image's ROI with FreeType.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "image_view.h"

namespace kx::ryimgproc {

struct text_style {
  int size = 20;  // pixels
  bool bold = false;
  bool underline = false;
  bool italic = false;
  bool strikeout = false;
};

// One renderer serves one watermark call: open, draw, and the destructor
// closes it.
class watermark_renderer {
 public:
  watermark_renderer() = default;
  watermark_renderer(const watermark_renderer&) = delete;
  watermark_renderer& operator=(const watermark_renderer&) = delete;
  ~watermark_renderer() { close(); }

  // 1 when a face is already open or the file does not open as a font.
  int open(const std::string& file, int face_index);
  // Draws the characters into the view's ROI (gray or colour, not binary);
  // colourAlpha is 0xAABBGGRR. 1 without an open face.
  int draw(const image_view& view, const std::vector<uint32_t>& text, uint32_t colourAlpha, uint32_t position,
           int x, int y, const text_style& style);
  void close();

 private:
  struct box {
    int left, top, right, bottom;
  };
  bool load_glyph(uint32_t code, const text_style& style);
  void measure(const std::vector<uint32_t>& text, const text_style& style, std::vector<box>* boxes,
               int* width, int* height);
  void blend_glyph(const image_view& view, int left, int top, uint32_t colourAlpha);

  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// The UTF-8 text as its characters; a byte that starts no valid sequence
// stands for U+FFFD.
std::vector<uint32_t> decode_utf8(const std::string& text);

}  // namespace kx::ryimgproc
