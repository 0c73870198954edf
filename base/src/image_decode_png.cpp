// PNG through libpng. Palettes and gray of 1 to 8 bits stay indexed; 16-bit
// samples keep their high byte; transparency gives BGRA.
#include "image_decoded_picture.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace kxbase {
namespace {

struct Source {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

// libpng expects exactly length bytes or an error, so a short read is never passed on. png_error
// does not return, which keeps the copy within the data and pos at or below size.
void ReadFromMemory(png_structp png, png_bytep out, size_t length) {
  auto* src = static_cast<Source*>(png_get_io_ptr(png));
  if (src->size - src->pos < length) png_error(png, "truncated");
  std::memcpy(out, src->data + src->pos, length);
  src->pos += length;
}

void Silent(png_structp, png_const_charp) {}

// libpng's error function must not return; this one jumps to the setjmp in DecodePng.
void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

struct ReadStruct {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~ReadStruct() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

// Everything after setjmp lives in its own frame so that no object with a
// destructor is skipped by the long jump.
bool Decode(png_structp png, png_infop info, size_t size, const DecodeLimits& limits, DecodedPicture* picture,
            std::vector<png_bytep>* rows) {
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
  // Deflate packs at most 1032 bytes into one: a file too small for the rows
  // it declares is refused before anything is allocated for them.
  if ((uint64_t(png_get_rowbytes(png, info)) + 1) * height > (uint64_t(size) + 1) * 1032) return false;

  png_uint_32 xPpm = 0, yPpm = 0;
  int unit = 0;
  // Pixels per metre times 0.0254 gives dpi: 11811 becomes about 300. With an unknown unit the
  // values are only an aspect ratio, and the default resolution stays.
  if (png_get_pHYs(png, info, &xPpm, &yPpm, &unit) != 0 && unit == PNG_RESOLUTION_METER && xPpm > 0 && yPpm > 0) {
    picture->xDpi = xPpm * 0.0254;
    picture->yDpi = yPpm * 0.0254;
  }

  const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  PixelLayout layout;
  if (colour == PNG_COLOR_TYPE_PALETTE) {
    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &entries, &count) == 0 || count <= 0) return false;
    picture->indexed = true;
    for (int i = 0; i < count; ++i)
      picture->palette.push_back(RGBQUAD{entries[i].blue, entries[i].green, entries[i].red, 0});
    // Unpacks 1, 2 and 4-bit pixels to one byte each without scaling them, so the bytes remain
    // valid palette indices. An expanding transform would break the mapping in DecodePng.
    png_set_packing(png);
    layout = PixelLayout::Gray8;  // indices, mapped below
  } else if (colour == PNG_COLOR_TYPE_GRAY && !trns) {
    // Up to 8 bits the rows hold indices into the gray palette. At 16 bits there is no palette,
    // and the stripped high bytes are already the final levels.
    picture->indexed = depth <= 8;
    picture->gray16 = depth == 16;
    if (depth <= 8) picture->palette = GrayPalette(unsigned(depth));
    png_set_packing(png);
    png_set_strip_16(png);
    layout = PixelLayout::Gray8;
  } else {
    const bool alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || trns;
    if (trns) png_set_tRNS_to_alpha(png);
    if ((colour & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
    // Only gray with transparency gets here with fewer than 8 bits, since PNG allows such depths
    // just for gray and palette images.
    if (depth < 8) png_set_expand(png);
    png_set_strip_16(png);
    png_set_bgr(png);
    layout = alpha ? PixelLayout::Bgra : PixelLayout::Bgr;
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // libpng will write this many bytes through each row pointer, so the size after all transforms
  // must equal a picture row: 300 bytes for 100 BGR pixels.
  if (png_get_rowbytes(png, info) != size_t(width) * (layout == PixelLayout::Gray8 ? 1 : layout == PixelLayout::Bgr ? 3 : 4))
    return false;
  if (!AllocatePicture(picture, width, height, layout, limits)) return false;
  rows->resize(height);
  // The pointers lead straight into picture->pixels, which must not be resized until
  // png_read_image is done.
  for (png_uint_32 y = 0; y < height; ++y) (*rows)[y] = picture->Row(y);
  png_read_image(png, rows->data());
  // Reads the chunks after the pixels too, so a file cut off before its end chunk fails.
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, const DecodeLimits& limits, DecodedPicture* picture) {
  Source src{data, size, 0};
  ReadStruct rs;
  rs.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Silent);
  if (rs.png == nullptr) return false;
  rs.info = png_create_info_struct(rs.png);
  if (rs.info == nullptr) return false;
  png_set_read_fn(rs.png, &src, ReadFromMemory);
  // Lifts libpng's own default cap on width and height; the pixel limit in AllocatePicture bounds
  // the size instead.
  png_set_user_limits(rs.png, 0x7FFFFFFF, 0x7FFFFFFF);
  std::vector<png_bytep> rows;
  // src, rs and rows are declared above so that they still exist, and are destroyed normally, when
  // an error returns here.
  if (setjmp(png_jmpbuf(rs.png)) != 0) return false;
  if (!Decode(rs.png, rs.info, size, limits, picture, &rows)) return false;
  if (picture->indexed && !picture->gray16 && !picture->palette.empty()) {
    // Gray8 rows hold indices so far: map them through the table.
    DecodedPicture indices = std::move(*picture);
    const PaletteMapper mapper(indices.palette);
    // The move left the picture's vectors empty, so the palette is copied back and a second pixel
    // buffer is allocated. Both buffers exist until the mapping ends.
    picture->width = indices.width;
    picture->height = indices.height;
    picture->indexed = true;
    picture->palette = indices.palette;
    picture->xDpi = indices.xDpi;
    picture->yDpi = indices.yDpi;
    if (!AllocatePicture(picture, indices.width, indices.height, mapper.Layout(), limits)) return false;
    for (uint32_t y = 0; y < indices.height; ++y) {
      const uint8_t* in = indices.Row(y);
      uint8_t* out = picture->Row(y);
      // A 2-bit gray pixel of 2, for example, becomes 2 * 255 / 3 = 170.
      for (uint32_t x = 0; x < indices.width; ++x) mapper.Put(out, x, in[x]);
    }
  }
  return true;
}

}  // namespace kxbase
