// JPEG through libjpeg-turbo. Gray stays gray; colour, CMYK and YCCK become
// BGR. Data that ends early is a failure, not a gray-filled page.
#include "image_decoded_picture.h"

#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <vector>

namespace kxbase {
namespace {

// base has to stay the first member: libjpeg passes back only a jpeg_error_mgr pointer, and the
// callbacks cast it to the whole struct.
struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf jump;
  bool truncated;
};

// libjpeg requires that error_exit does not return. The jump lands at the setjmp in DecodeJpeg.
void Fail(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }

// Negative levels are warnings. libjpeg only warns when the data ends early and then carries on
// with made-up data, so the flag is what turns this into a failure. Other warnings do not stop
// decoding.
void Note(j_common_ptr cinfo, int level) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  if (level < 0 && err->base.msg_code == JWRN_JPEG_EOF) err->truncated = true;
}

void Quiet(j_common_ptr) {}

// cinfo.err points into this same object, so it must not be copied or moved.
// jpeg_create_decompress keeps the err pointer, which is why the handlers can be installed before
// it runs.
struct Decompressor {
  jpeg_decompress_struct cinfo{};  // destroying a never-created struct is a no-op
  ErrorManager err;
  Decompressor() {
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = Fail;
    err.base.emit_message = Note;
    err.base.output_message = Quiet;
    err.truncated = false;
  }
  ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
};

// Runs the libjpeg calls that may jump out. cmykRow belongs to the caller because a jump would
// skip the destructor of a vector declared here.
bool Decode(jpeg_decompress_struct* cinfo, const DecodeLimits& limits, DecodedPicture* picture,
            const bool* truncated, std::vector<uint8_t>* cmykRow) {
  jpeg_read_header(cinfo, TRUE);
  const J_COLOR_SPACE in = cinfo->jpeg_color_space;
  const bool cmyk = in == JCS_CMYK || in == JCS_YCCK;
  PixelLayout layout;
  if (in == JCS_GRAYSCALE) {
    cinfo->out_color_space = JCS_GRAYSCALE;
    picture->indexed = true;
    picture->palette = GrayPalette(8);
    layout = PixelLayout::Gray8;
  } else if (cmyk) {
    // libjpeg can turn YCCK into CMYK but not CMYK into BGR, so the row loop below does that last
    // step.
    cinfo->out_color_space = JCS_CMYK;
    layout = PixelLayout::Bgr;
  } else {
    cinfo->out_color_space = JCS_EXT_BGR;
    layout = PixelLayout::Bgr;
  }
  if (cinfo->saw_JFIF_marker && cinfo->X_density > 0 && cinfo->Y_density > 0) {
    // Unit 1 is dots per inch and unit 2 dots per centimetre: 118 per centimetre gives 299.72 dpi.
    // Other units state only an aspect ratio, so the default resolution stays.
    const double scale = cinfo->density_unit == 1 ? 1.0 : cinfo->density_unit == 2 ? 2.54 : 0.0;
    if (scale > 0) {
      picture->xDpi = cinfo->X_density * scale;
      picture->yDpi = cinfo->Y_density * scale;
    }
  }
  if (!AllocatePicture(picture, cinfo->image_width, cinfo->image_height, layout, limits)) return false;
  jpeg_start_decompress(cinfo);
  if (cinfo->output_width != picture->width || cinfo->output_height != picture->height) return false;
  // Adobe CMYK is stored inverted (255 = no ink).
  const bool inverted = cinfo->saw_Adobe_marker;
  if (cmyk) cmykRow->resize(size_t(picture->width) * 4);
  while (cinfo->output_scanline < cinfo->output_height) {
    const uint32_t y = cinfo->output_scanline;
    JSAMPROW row = cmyk ? cmykRow->data() : picture->Row(y);
    if (jpeg_read_scanlines(cinfo, &row, 1) != 1) return false;
    if (*truncated) return false;
    if (cmyk) {
      uint8_t* out = picture->Row(y);
      for (uint32_t x = 0; x < picture->width; ++x, out += 3) {
        const uint8_t* p = row + 4 * size_t(x);
        // Brings both conventions to 255 = no ink. Without the Adobe marker, full cyan (255, 0, 0,
        // 0) becomes c = 0 and m = ye = k = 255, which gives blue 255, green 255, red 0.
        const unsigned c = inverted ? p[0] : 255 - p[0], m = inverted ? p[1] : 255 - p[1];
        const unsigned ye = inverted ? p[2] : 255 - p[2], k = inverted ? p[3] : 255 - p[3];
        out[0] = static_cast<uint8_t>(ye * k / 255);
        out[1] = static_cast<uint8_t>(m * k / 255);
        out[2] = static_cast<uint8_t>(c * k / 255);
      }
    }
  }
  jpeg_finish_decompress(cinfo);
  // Finishing reads on to the end marker and can itself run out of data, so the flag is tested
  // once more.
  return !*truncated;
}

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, const DecodeLimits& limits, DecodedPicture* picture) {
  Decompressor d;
  std::vector<uint8_t> cmykRow;
  // d and cmykRow are built before this point, so they are destroyed normally when an error jumps
  // back here. The picture may then be partly filled.
  if (setjmp(d.err.jump) != 0) return false;
  jpeg_create_decompress(&d.cinfo);
  jpeg_mem_src(&d.cinfo, data, static_cast<unsigned long>(size));
  return Decode(&d.cinfo, limits, picture, &d.err.truncated, &cmykRow);
}

}  // namespace kxbase
