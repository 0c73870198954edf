// PNG loads and the PNG probe over libpng; libpng's fatal errors come back
// through its jump buffer as 1.
#include "conventions.h"

#include <png.h>
#include <sys/stat.h>

#include <cstring>
#include <new>
#include <vector>

namespace kximgfmt {
namespace {

// Owns the read and info objects.
struct PngRead {
  png_structp png = nullptr;
  png_infop info = nullptr;
  // Runs on each early return of the load; info is passed only once it was created, as the second
  // allocation may have failed.
  ~PngRead() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Working memory of one load, owned outside the jump scope.
struct Decoded {
  std::vector<uint8_t> block;
  // Pointers into block, one per row: resizing block after they are set would leave them dangling.
  std::vector<png_bytep> rows;
  png_byte colorType = 0;
  png_byte bitDepth = 0;
  size_t rowBytes = 0;
};

// Everything that may longjmp. No object with a destructor lives here.
// Deflate turns one byte into at most 1032 (258 bytes for every 2 bits):
// the image data of a file cannot inflate beyond this many times its size.
constexpr uint64_t kMaxInflation = 1033;

int ReadPng(png_structp png, png_infop pinfo, FILE* f, uint64_t fileSize, KxPngLoadInfo* info, bool pixels,
            Decoded* d) {
  // A libpng error lands here, possibly halfway through a load; the read structs and the decoded
  // memory belong to the caller, which frees them.
  if (setjmp(png_jmpbuf(png))) return KXBASE_ERR_FAIL;
  png_init_io(png, f);
  png_read_info(png, pinfo);
  const png_byte colorType = png_get_color_type(png, pinfo);
  const png_byte bitDepth = png_get_bit_depth(png, pinfo);
  // Taken before any transformation is set, so the caller sees the format stored in the file: a
  // palette image is reported as such although it is decoded to RGB.
  if (info != nullptr) {
    info->width = png_get_image_width(png, pinfo);
    info->height = png_get_image_height(png, pinfo);
    info->bitDepth = bitDepth;
    info->colorType = colorType;
    info->channels = png_get_channels(png, pinfo);
    info->filterType = png_get_filter_type(png, pinfo);
    info->interlaceType = png_get_interlace_type(png, pinfo);
    info->compressionType = png_get_compression_type(png, pinfo);
    info->pixelDepth = png_byte(bitDepth * info->channels);
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    if (png_get_pHYs(png, pinfo, &x, &y, &unit) != 0) {
      info->physUnitType = png_byte(unit);
      info->xPixelsPerUnit = x;
      info->yPixelsPerUnit = y;
    } else {
      info->physUnitType = 0;
      info->xPixelsPerUnit = info->yPixelsPerUnit = 0;
    }
  }
  if (!pixels) return KXBASE_ERR_OK;
  // The limit and what the file can hold are checked before the rows are
  // made: a header of a few bytes may claim a gigabyte.
  const uint64_t rawBytes = (uint64_t(png_get_rowbytes(png, pinfo)) + 1) * png_get_image_height(png, pinfo);
  if (uint64_t(png_get_image_width(png, pinfo)) * png_get_image_height(png, pinfo) > kMaxDecodedPixels ||
      rawBytes > fileSize * kMaxInflation)
    return KXBASE_ERR_FAIL;
  png_set_scale_16(png);
  // Palette and low-depth grey become 8-bit samples and transparency becomes alpha. One-bit grey
  // stays packed, so that NaturalType can still tell it as binary.
  if (!(colorType == PNG_COLOR_TYPE_GRAY && bitDepth == 1)) png_set_expand(png);
  png_set_interlace_handling(png);
  // Makes the getters below describe the transformed rows; the buffer must be sized from these
  // values, not from the header's.
  png_read_update_info(png, pinfo);
  d->colorType = png_get_color_type(png, pinfo);
  d->bitDepth = png_get_bit_depth(png, pinfo);
  d->rowBytes = png_get_rowbytes(png, pinfo);
  const png_uint_32 height = png_get_image_height(png, pinfo);
  // Allocation failures are caught by the caller, outside this scope.
  d->block.resize(d->rowBytes * height);
  d->rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) d->rows[y] = d->block.data() + y * d->rowBytes;
  png_read_image(png, d->rows.data());
  // Reads the chunks after the image data, so an error there fails the load even though the pixels
  // are decoded.
  png_read_end(png, pinfo);
  return KXBASE_ERR_OK;
}

// Expects the type and depth after the transformations. Alpha is tested first because RGBA also
// has the colour bit; grey with alpha becomes RGBA too.
uint32_t NaturalType(png_byte colorType, png_byte bitDepth) {
  if (colorType & PNG_COLOR_MASK_ALPHA) return KXBASE_IMGTYPE_RGBA;
  if (colorType & PNG_COLOR_MASK_COLOR) return KXBASE_IMGTYPE_RGB;
  return bitDepth == 1 ? KXBASE_IMGTYPE_BINARY : KXBASE_IMGTYPE_GRAY;
}

void FillRgba(const Decoded& d, uint32_t width, uint8_t* out, uint32_t y) {
  const uint8_t* in = d.rows[y];
  switch (d.colorType) {
    case PNG_COLOR_TYPE_GRAY:
      for (uint32_t x = 0; x < width; ++x, out += 4) {
        // Packed pixels start at the highest bit: x = 10 is in byte 1, shifted right by 7 - 2 = 5.
        // A set bit is white.
        const uint8_t g = d.bitDepth == 1 ? ((in[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0) : in[x];
        out[0] = out[1] = out[2] = g;
        out[3] = 255;
      }
      break;
    case PNG_COLOR_TYPE_RGB:
      for (uint32_t x = 0; x < width; ++x, out += 4, in += 3) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        out[3] = 255;
      }
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      for (uint32_t x = 0; x < width; ++x, out += 4, in += 2) {
        out[0] = out[1] = out[2] = in[0];
        out[3] = in[1];
      }
      break;
    // RGBA rows already have the output's layout.
    default:
      std::memcpy(out, in, size_t(width) * 4);
  }
}

}  // namespace
}  // namespace kximgfmt

using namespace kximgfmt;

extern "C" KXIMGFMT_API int KxImgFmt_LoadPngImage(const char* fileName, KxPngLoadInfo* info, uint32_t imgType,
                                                  uint32_t imgOrigin, KxImage* image) {
  int rc = CheckLoadArgs(fileName, imgType, imgOrigin, image);
  if (rc != KXBASE_ERR_OK) return rc;
  FilePtr file;
  if ((rc = OpenInput(fileName, &file)) != KXBASE_ERR_OK) return rc;
  png_byte signature[8];
  if (std::fread(signature, 1, 8, file.get()) != 8) return KXBASE_ERR_FAIL;
  if (png_sig_cmp(signature, 0, 8) != 0) return KXBASE_ERR_FILEERROR;

  PngRead r;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (r.png == nullptr) return KXIMGFMT_ERR_FAIL;
  r.info = png_create_info_struct(r.png);
  if (r.info == nullptr) return KXIMGFMT_ERR_FAIL;
  // libpng is not told that the signature was consumed, so it must read the file from the start.
  std::rewind(file.get());
  Decoded d;
  try {
    struct stat st {};
    // If the size cannot be read it counts as 0, and the inflation check then refuses every pixel
    // load.
    const uint64_t fileSize = fstat(fileno(file.get()), &st) == 0 ? uint64_t(st.st_size) : 0;
    rc = ReadPng(r.png, r.info, file.get(), fileSize, info, image != nullptr, &d);
  } catch (const std::bad_alloc&) {
    return KXBASE_ERR_OUTOFMEMORY;
  }
  if (rc != KXBASE_ERR_OK || image == nullptr) return rc;

  const uint32_t width = png_get_image_width(r.png, r.info);
  const uint32_t height = png_get_image_height(r.png, r.info);
  KxImage temp = nullptr;
  // All formats are first unpacked to top-down RGBA; the clone at the end converts to the type and
  // origin asked for.
  if ((rc = KxBase_CreateImage(width, height, KXBASE_IMGTYPE_RGBA, KXBASE_IMGORIGIN_TOP, &temp)) != KXBASE_ERR_OK)
    return rc;
  ImagePtr holder(temp);
  png_uint_32 x = 0, y = 0;
  int unit = 0;
  // Without the metre unit the two values give only an aspect ratio, so no resolution is set.
  if (png_get_pHYs(r.png, r.info, &x, &y, &unit) != 0 && unit == PNG_RESOLUTION_METER)
    KxBase_SetImageDpi(temp, DpiFromUnits(x, kPelsPerMetrePerDpi), DpiFromUnits(y, kPelsPerMetrePerDpi));
  KxImageInfo ii{};
  uint8_t* pixels = nullptr;
  KxBase_GetImageInfo(temp, &ii);
  KxBase_GetImageData(temp, &pixels);
  // Rows are placed by widthStep, which need not equal width * 4.
  for (uint32_t row = 0; row < height; ++row) FillRgba(d, width, pixels + size_t(row) * ii.widthStep, row);
  return KxBase_CloneImage(temp, TypeOrNatural(imgType, NaturalType(d.colorType, d.bitDepth)),
                           OriginOrTop(imgOrigin), image);
}

extern "C" KXIMGFMT_API int KxImgFmt_CheckPngFile(const char* fileName, int* isPng) {
  if (fileName == nullptr || isPng == nullptr) return KXBASE_ERR_INVALIDARG;
  KxPngLoadInfo scratch{};
  // With no image to fill, the load stops after the header: the probe vouches for signature and
  // header, not for the pixel data. On failure isPng is left as it was.
  const int rc = KxImgFmt_LoadPngImage(fileName, &scratch, 0, 0, nullptr);
  if (rc == KXBASE_ERR_OK) *isPng = 1;
  return rc;
}
