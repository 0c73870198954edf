// The text watermark export.
#include <cstring>

#include "KxImgProc.h"
#include "font_lookup.h"
#include "run_in_place.h"
#include "watermark_renderer.h"

using namespace kx::ryimgproc;

// Checks the arguments, finds and opens the font, decodes the text and only then lets run_in_place
// hand the image's view to the renderer. A missing font is therefore reported before any pixel
// changes.
extern "C" KXIMGPROC_API int KxImgProc_AddImageWatermark(KxImage image, const char* text,
                                                         uint32_t colourAlpha, uint32_t position, int x,
                                                         int y, const KxImgWatermarkFont* font) {
  if (image == nullptr || text == nullptr || text[0] == '\0' || position < 1 || position > 10)
    return KXBASE_ERR_INVALIDARG;
  // The default face: SimSun's Chinese name, 20 pixels, no styles.
  KxImgWatermarkFont f{"\xE5\xAE\x8B\xE4\xBD\x93", 20, 0, 0, 0, 0};
  if (font != nullptr) f = *font;
  // A negative size would mirror every glyph.
  if (f.size <= 0) return KXBASE_ERR_INVALIDARG;
  // strnlen stops at the end of the array, so a name that fills it without a terminating zero is
  // not read past.
  const std::string name(f.name, strnlen(f.name, sizeof f.name));
  if (is_unsafe_font_name(name)) return KXBASE_ERR_INVALIDARG;
  return guarded([&]() -> int {
    KxImageInfo info{};
    int rc = KxBase_GetImageInfo(image, &info);
    if (rc != 0) return rc;
    font_file file;
    watermark_renderer renderer;
    if (!find_font(name, &file) || renderer.open(file.path, file.face_index) != 0) return KXBASE_ERR_FAIL;
    const text_style style{f.size, f.bold != 0, f.underline != 0, f.italic != 0, f.strikeout != 0};
    const std::vector<uint32_t> characters = decode_utf8(text);
    // The null destination means the image itself is changed. A binary image is drawn on a gray
    // clone, which is copied back only when draw returns 0.
    return run_in_place(image, nullptr, info.type != KXBASE_IMGTYPE_BINARY, KXBASE_IMGTYPE_GRAY,
                        [&](const image_view& view) {
                          return renderer.draw(view, characters, colourAlpha, position, x, y, style);
                        });
  });
}
