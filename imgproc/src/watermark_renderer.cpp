// FreeType glyphs measured, placed and blended into an image's ROI.
#include "watermark_renderer.h"

#include <algorithm>
#include <climits>

#include FT_GLYPH_H
#include FT_OUTLINE_H

#include "KxImgProc.h"

namespace kx::ryimgproc {

// Turns characters into FreeType bitmaps and blends them into an image's ROI. A face must be
// opened first; draw then measures the whole line, places it and loads every glyph a second time
// to blend it. The second load is needed because the face has a single glyph slot, which each
// load_glyph overwrites and blend_glyph reads. Measuring and drawing share load_glyph, so the
// boxes fit the bold or slanted shapes really drawn.
int watermark_renderer::open(const std::string& file, int face_index) {
  if (face_ != nullptr) return KXBASE_ERR_FAIL;
  if (library_ == nullptr && FT_Init_FreeType(&library_) != 0) {
    library_ = nullptr;
    return KXBASE_ERR_FAIL;
  }
  if (FT_New_Face(library_, file.c_str(), face_index, &face_) != 0) {
    face_ = nullptr;
    // Also releases the library, so a failed open leaves the object as it was when new and open
    // can be called again.
    close();
    return KXBASE_ERR_FAIL;
  }
  return 0;
}

void watermark_renderer::close() {
  // The face goes first, because FT_Done_FreeType destroys the faces of its library too. Nulling
  // both members makes a second close, such as the destructor's, do nothing.
  if (face_ != nullptr) FT_Done_Face(face_);
  face_ = nullptr;
  if (library_ != nullptr) FT_Done_FreeType(library_);
  library_ = nullptr;
}

bool watermark_renderer::load_glyph(uint32_t code, const text_style& style) {
  if (FT_Set_Pixel_Sizes(face_, static_cast<FT_UInt>(style.size), static_cast<FT_UInt>(style.size)) != 0)
    return false;
  // A character the font lacks has index 0, which loads the font's missing-character glyph rather
  // than failing.
  if (FT_Load_Glyph(face_, FT_Get_Char_Index(face_, code), FT_LOAD_DEFAULT) != 0) return false;
  FT_GlyphSlot slot = face_->glyph;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    // Outline units are 1/64 pixel, so the strength is size / 32 pixels: at size 20 it is 40 / 64
    // = 0.625 pixel. Bitmap glyphs have no outline and stay as they are.
    if (style.bold) FT_Outline_Embolden(&slot->outline, 2 * style.size);
    if (style.italic) {
      // Matrix entries are 16.16 fixed point: 0x6666 is about 0.4, so a point 10 pixels above the
      // baseline moves 4 pixels to the right.
      FT_Matrix shear{0x10000, 0x6666, 0, 0x10000};
      FT_Outline_Transform(&slot->outline, &shear);
    }
  }
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
    return false;
  return true;
}

void watermark_renderer::measure(const std::vector<uint32_t>& text, const text_style& style,
                                 std::vector<box>* boxes, int* width, int* height) {
  int pen = 0;
  // Both start at the far extremes so that the first character replaces them; the text must hold
  // at least one character.
  int ascent = INT_MIN;
  int descent = INT_MAX;
  boxes->clear();
  for (uint32_t code : text) {
    // A glyph that does not load keeps this empty box, so boxes stays parallel to text and draw
    // can use one index for both.
    FT_BBox cbox{0, 0, 0, 0};
    if (load_glyph(code, style)) {
      FT_Glyph glyph = nullptr;
      if (FT_Get_Glyph(face_->glyph, &glyph) == 0) {
        FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_PIXELS, &cbox);
        FT_Done_Glyph(glyph);
      }
    }
    const int x_min = static_cast<int>(cbox.xMin);
    const int x_max = static_cast<int>(cbox.xMax);
    const int y_min = static_cast<int>(cbox.yMin);
    const int y_max = static_cast<int>(cbox.yMax);
    boxes->push_back(box{pen + x_min, -y_max, pen + x_max, -y_min});
    // Visible characters advance by their own extent, spaces and controls by
    // half the size.
    const bool visible = code > 254 || (code >= 0x21 && code <= 0x7e);
    pen += visible ? x_min + x_max : style.size / 2;
    ascent = std::max(ascent, y_max);
    descent = std::min(descent, y_min);
  }
  // The line's ascent is known only after the last character. A glyph reaching 15 above the
  // baseline in a line with ascent 18 gets top -15 + 18 = 3.
  for (box& b : *boxes) {
    b.top += ascent;
    b.bottom += ascent;
  }
  *width = pen;
  *height = ascent - descent + (style.underline ? 1 : 0);
}

// Blends the bitmap now in the glyph slot, so load_glyph must have succeeded just before. left and
// top are displayed ROI coordinates and may be negative: rows and columns outside the ROI are
// skipped one by one.
void watermark_renderer::blend_glyph(const image_view& view, int left, int top, uint32_t colourAlpha) {
  const FT_Bitmap& bitmap = face_->glyph->bitmap;
  const int alpha = static_cast<int>(colourAlpha >> 24);
  const pixel_colour c = colour_for_type(colourAlpha & 0xffffff, view.info.type);
  const int step = view.channels();
  for (int r = 0; r < static_cast<int>(bitmap.rows); ++r) {
    const int row = top + r;
    if (row < 0 || row >= view.height()) continue;
    const unsigned char* coverage = bitmap.buffer + static_cast<ptrdiff_t>(r) * bitmap.pitch;
    uint8_t* pixels = view.displayed_row(row);
    for (int col = 0; col < static_cast<int>(bitmap.width); ++col) {
      const int column = left + col;
      if (column < 0 || column >= view.width()) continue;
      // A mono bitmap packs eight pixels into a byte, leftmost in the highest bit: column 10 is
      // bit 5 of byte 1.
      const int v = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                        ? ((coverage[col >> 3] >> (7 - (col & 7))) & 1) * 255
                        : coverage[col];
      const int a = v * alpha / 255;
      uint8_t* p = pixels + static_cast<ptrdiff_t>(column) * step;
      // Multiplying by 257 and shifting by 16 stands for dividing by 255. The shift rounds down,
      // so at a = 255 black ink takes 255 to 0 and white ink takes 0 to 254.
      for (int k = 0; k < c.count; ++k) p[k] = static_cast<uint8_t>(p[k] + ((a * (c.bytes[k] - p[k]) * 257) >> 16));
    }
  }
}

int watermark_renderer::draw(const image_view& view, const std::vector<uint32_t>& text, uint32_t colourAlpha,
                             uint32_t position, int x, int y, const text_style& style) {
  if (face_ == nullptr) return KXBASE_ERR_FAIL;
  int rc = 0;
  std::vector<box> boxes;
  int w = 0;
  int h = 0;
  measure(text, style, &boxes, &w, &h);
  const int W = view.width();
  const int H = view.height();
  int px = x;
  int py = y;
  switch (position) {
    case 1: px = 0; py = (H - h) / 2; break;
    case 2: px = (W - w) / 2; py = 0; break;
    case 3: px = W - w; py = (H - h) / 2; break;
    case 4: px = (W - w) / 2; py = H - h; break;
    case 5: px = 0; py = 0; break;
    case 6: px = W - w; py = 0; break;
    case 7: px = 0; py = H - h; break;
    case 8: px = W - w; py = H - h; break;
    case 9: px = (W - w) / 2; py = (H - h) / 2; break;
    default: break;
  }
  // A text larger than the ROI starts at its top-left edge. A given point
  // far outside the ROI is brought nearer, still outside, so that adding the
  // text's extent cannot overflow.
  if (position != 10) {
    px = std::max(px, 0);
    py = std::max(py, 0);
  } else {
    constexpr int kFar = 1 << 30;
    px = std::clamp(px, -kFar, kFar);
    py = std::clamp(py, -kFar, kFar);
  }
  for (size_t i = 0; i < text.size(); ++i) {
    // A skipped glyph needs no correction of the pen, since measure has already fixed every box.
    if (!load_glyph(text[i], style)) continue;
    blend_glyph(view, px + boxes[i].left, py + boxes[i].top, colourAlpha);
  }
  const uint32_t ink = colourAlpha & 0xffffff;
  // h already counts one row for the underline, so py + h - 1 lies just below the lowest glyph
  // row.
  if (style.underline) rc = KxImgProc_ImageDrawLine(view.image, px, py + h - 1, px + w, py + h - 1, ink, 1, 1);
  if (rc == 0 && style.strikeout) {
    // Leaves the underline's row out, so the strike keeps its height: h is 20 without and 21 with
    // an underline, and both give 10.
    const int m = style.underline ? py + (h - 1) / 2 : py + h / 2;
    rc = KxImgProc_ImageDrawLine(view.image, px, m, px + w, m, ink, 1, 1);
  }
  return rc;
}

std::vector<uint32_t> decode_utf8(const std::string& text) {
  std::vector<uint32_t> out;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char b = s[i];
    int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    uint32_t code = length == 1 ? b : length == 2 ? b & 0x1f : length == 3 ? b & 0x0f : b & 0x07;
    bool ok = length > 0 && i + static_cast<size_t>(length) <= n;
    for (int k = 1; ok && k < length; ++k) {
      // ok ends the loop at the first wrong byte, and the length check above keeps the index
      // inside the text.
      if ((s[i + static_cast<size_t>(k)] & 0xc0) != 0x80) ok = false;
      code = (code << 6) | (s[i + static_cast<size_t>(k)] & 0x3f);
    }
    // The least code each length may carry, which rejects overlong forms: C0 AF would decode to
    // 0x2F, below 0x80.
    static constexpr uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (code < kLeast[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))) ok = false;
    out.push_back(ok ? code : 0xfffd);
    // After an error only one byte is skipped, so a valid character right behind it is still
    // found. E5 AE at the end of the text gives two U+FFFD.
    i += ok ? static_cast<size_t>(length) : 1;
  }
  return out;
}

}  // namespace kx::ryimgproc
