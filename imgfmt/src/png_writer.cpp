// PNG saves over libpng: IHDR, pHYs, the image data and IEND, nothing else.
#include "conventions.h"
#include "output_file.h"

#include <png.h>

#include <new>
#include <vector>

namespace kximgfmt {
namespace {

// Saves an image as PNG: the target file is opened first, then libpng's structs are made, the
// image is cloned into file order, and a table of row pointers into that clone goes to libpng. The
// libpng calls report errors by jumping, so they sit in one function, while its caller owns the
// structs, the clone and the table, which must outlive that call. A save counts as done only when
// closing the file succeeds too.
struct PngWrite {
  png_structp png = nullptr;
  png_infop info = nullptr;
  // One call frees both structs. A null info, left when png_create_info_struct fails, is passed as
  // no info at all.
  ~PngWrite() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

struct Phys {
  int unit;
  png_uint_32 x, y;
};

// Everything that may longjmp; no object with a destructor lives here.
int WritePng(png_structp png, png_infop pinfo, FILE* f, const KxImageInfo& ci, const Phys& phys,
             png_bytep* rows) {
  // With no error handlers installed, a libpng error jumps back here. Nothing but the return runs
  // after the jump, so no local changed since setjmp is read.
  if (setjmp(png_jmpbuf(png))) return KXBASE_ERR_FAIL;
  png_init_io(png, f);
  // One-bit rows go out still packed: 1 is white in a binary image and in PNG gray alike.
  const bool binary = ci.type == KXBASE_IMGTYPE_BINARY;
  const int colorType = binary || ci.type == KXBASE_IMGTYPE_GRAY ? PNG_COLOR_TYPE_GRAY
                        : ci.type == KXBASE_IMGTYPE_RGB           ? PNG_COLOR_TYPE_RGB
                                                                  : PNG_COLOR_TYPE_RGB_ALPHA;
  png_set_IHDR(png, pinfo, ci.width, ci.height, binary ? 1 : 8, colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png, pinfo, phys.x, phys.y, phys.unit);
  png_write_info(png, pinfo);
  png_write_image(png, rows);
  png_write_end(png, pinfo);
  return KXBASE_ERR_OK;
}

}  // namespace
}  // namespace kximgfmt

using namespace kximgfmt;

extern "C" KXIMGFMT_API int KxImgFmt_SavePngImage(KxImage image, const KxPngSaveInfo* saveInfo,
                                                  const char* fileName) {
  if (image == nullptr || fileName == nullptr) return KXBASE_ERR_INVALIDARG;
  OutputFile out;
  int error = 0;
  if (!out.Open(fileName, &error)) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "KxImgFmt_SavePngImage: fopen fail, %s errno=%d", fileName, error);
    return KXBASE_ERR_ACCESSDENIED;
  }
  PngWrite w;
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (w.png == nullptr) return KXIMGFMT_ERR_FAIL;
  w.info = png_create_info_struct(w.png);
  if (w.info == nullptr) return KXIMGFMT_ERR_FAIL;

  FileOrderCopy copy;
  int rc = CloneInFileOrder(image, &copy);
  if (rc != KXBASE_ERR_OK) return rc;
  const KxImageInfo& ci = copy.info;
  uint8_t* const pixels = copy.pixels;

  Phys phys{PNG_RESOLUTION_METER, 0, 0};
  // Caller values go into pHYs unchanged, unit included; without them the image's own dpi is
  // converted to pixels per metre.
  if (saveInfo != nullptr) {
    phys = Phys{saveInfo->physUnitType, saveInfo->xPixelsPerUnit, saveInfo->yPixelsPerUnit};
  } else {
    uint32_t xDpi = 0, yDpi = 0;
    KxBase_GetImageDpi(copy.image.get(), &xDpi, &yDpi);
    phys.x = PerMetreFromDpi(xDpi);
    phys.y = PerMetreFromDpi(yDpi);
  }
  std::vector<png_bytep> rows;
  try {
    rows.resize(ci.height);
  } catch (const std::bad_alloc&) {
    return KXBASE_ERR_OUTOFMEMORY;
  }
  // Rows are widthStep apart, which may exceed their pixel bytes. Widening y first keeps the
  // offset from wrapping at 32 bits in large images.
  for (uint32_t y = 0; y < ci.height; ++y) rows[y] = pixels + size_t(y) * ci.widthStep;
  rc = WritePng(w.png, w.info, out.Get(), ci, phys, rows.data());
  if (rc != KXBASE_ERR_OK) return rc;
  // A full disk shows only when the buffered tail is flushed.
  return out.Close() ? KXBASE_ERR_OK : KXBASE_ERR_FAIL;
}
