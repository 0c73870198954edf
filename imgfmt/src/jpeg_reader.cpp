// JPEG loads from a file or a buffer, and the JPEG probe, over libjpeg-turbo.
#include "conventions.h"
#include "jpeg_error.h"
#include "jpeg_origin.h"
#include "jpeg_signature.h"

#include <sys/stat.h>

namespace kximgfmt {
namespace {

struct Source {
  FILE* file;           // or
  const uint8_t* data;  // with
  unsigned long size;   // of the data, or of the file
};

// What libjpeg may allocate for one picture (coefficient buffers of a
// progressive file among it): what the largest picture we load needs.
constexpr long kMaxDecoderMemory = long(kMaxDecodedPixels * 4);

// Whether the stream can hold the picture its header claims. Huffman coding
// spends at least one bit on every 8 x 8 block of every component, so a few
// bytes cannot carry gigapixels; arithmetic coding is left to the memory
// limit.
bool Plausible(const jpeg_decompress_struct& cinfo, unsigned long bytes) {
  if (uint64_t(cinfo.image_width) * cinfo.image_height > kMaxDecodedPixels) return false;
  if (cinfo.arith_code) return true;
  uint64_t blocks = 0;
  for (int c = 0; c < cinfo.num_components; ++c)
    blocks += uint64_t(cinfo.comp_info[c].width_in_blocks) * cinfo.comp_info[c].height_in_blocks;
  return blocks / 8 <= bytes;
}

// Decodes into *temp (created here, owned by the caller afterwards). Only
// plain data lives in this jump scope.
int ReadJpeg(const Source& src, KxJpegLoadInfo* info, bool pixels, KxImage* temp, uint32_t* naturalType) {
  jpeg_decompress_struct cinfo;
  JpegErrorMgr err;
  cinfo.err = InstallJpegErrorMgr(&err);
  volatile bool created = false;
  const int jumped = setjmp(err.jump);
  if (jumped != 0) {
    if (created) jpeg_destroy_decompress(&cinfo);
    return jumped;
  }
  jpeg_create_decompress(&cinfo);
  created = true;
  if (src.file != nullptr)
    jpeg_stdio_src(&cinfo, src.file);
  else
    jpeg_mem_src(&cinfo, src.data, src.size);
  cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
  jpeg_read_header(&cinfo, TRUE);
  if (info != nullptr) {
    info->width = cinfo.image_width;
    info->height = cinfo.image_height;
    info->numComponents = uint32_t(cinfo.num_components);
    info->colorSpace = uint32_t(cinfo.jpeg_color_space);
    info->densityUnit = cinfo.density_unit;
    info->xDensity = cinfo.X_density;
    info->yDensity = cinfo.Y_density;
  }
  int rc = KXBASE_ERR_OK;
  if (pixels && !Plausible(cinfo, src.size)) rc = KXIMGFMT_ERR_FAIL;
  if (pixels && rc == KXBASE_ERR_OK) {
    *naturalType = cinfo.out_color_space == JCS_GRAYSCALE ? KXBASE_IMGTYPE_GRAY : KXBASE_IMGTYPE_RGB;
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    rc = KxBase_CreateImage(cinfo.output_width, cinfo.output_height, KXBASE_IMGTYPE_RGB, KXBASE_IMGORIGIN_TOP, temp);
    if (rc == KXBASE_ERR_OK) {
      if (cinfo.density_unit == 1)
        KxBase_SetImageDpi(*temp, cinfo.X_density, cinfo.Y_density);
      else if (cinfo.density_unit == 2)
        KxBase_SetImageDpi(*temp, DpiFromUnits(cinfo.X_density, kDotsPerCmPerDpi),
                           DpiFromUnits(cinfo.Y_density, kDotsPerCmPerDpi));
      KxImageInfo ii{};
      uint8_t* data = nullptr;
      KxBase_GetImageInfo(*temp, &ii);
      KxBase_GetImageData(*temp, &data);
      while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = data + size_t(cinfo.output_scanline) * ii.widthStep;
        jpeg_read_scanlines(&cinfo, &row, 1);
        // Data that ends before the picture does is a damaged file. Filling
        // the rest would also commit memory for a size a few bytes can claim.
        if (err.endedEarly) {
          rc = KXIMGFMT_ERR_FAIL;
          break;
        }
      }
      if (rc == KXBASE_ERR_OK) jpeg_finish_decompress(&cinfo);
    }
  }
  jpeg_destroy_decompress(&cinfo);
  return rc;
}

int LoadJpeg(const Source& src, KxJpegLoadInfo* info, uint32_t imgType, uint32_t imgOrigin, KxImage* image) {
  KxImage temp = nullptr;
  uint32_t natural = KXBASE_IMGTYPE_RGB;
  const int rc = ReadJpeg(src, info, image != nullptr, &temp, &natural);
  ImagePtr holder(temp);  // also after a jump out of the scanlines
  if (rc != KXBASE_ERR_OK || image == nullptr) return rc;
  const uint32_t type = TypeOrNatural(imgType, natural), origin = OriginOrTop(imgOrigin);
  // The decoded image already is what was asked for: hand it over instead
  // of copying a whole page once more.
  if (type == KXBASE_IMGTYPE_RGB && origin == KXBASE_IMGORIGIN_TOP) {
    *image = holder.release();
    return KXBASE_ERR_OK;
  }
  return KxBase_CloneImage(temp, type, origin, image);
}

}  // namespace
}  // namespace kximgfmt

using namespace kximgfmt;

extern "C" KXIMGFMT_API int KxImgFmt_LoadJpegImage(const char* fileName, KxJpegLoadInfo* info, uint32_t imgType,
                                                   uint32_t imgOrigin, KxImage* image) {
  int rc = CheckLoadArgs(fileName, imgType, imgOrigin, image);
  if (rc != KXBASE_ERR_OK) return rc;
  FilePtr file;
  if ((rc = OpenInput(fileName, &file)) != KXBASE_ERR_OK) return rc;
  struct stat st {};
  const unsigned long size = fstat(fileno(file.get()), &st) == 0 ? static_cast<unsigned long>(st.st_size) : 0;
  rc = LoadJpeg(Source{file.get(), nullptr, size}, info, imgType, imgOrigin, image);
  // In its own type the image is the file's picture: a PDF or OFD page made
  // of it unchanged can take the file's bytes.
  if (rc == KXBASE_ERR_OK && image != nullptr && imgType == 0) RememberJpegOrigin(*image, fileName);
  return rc;
}

extern "C" KXIMGFMT_API int KxImgFmt_LoadJpegImageFromBuffer(KxBuffer buffer, KxJpegLoadInfo* info,
                                                             uint32_t imgType, uint32_t imgOrigin, KxImage* image) {
  int rc = CheckLoadArgs(buffer, imgType, imgOrigin, image);
  if (rc != KXBASE_ERR_OK) return rc;
  void* data = nullptr;
  size_t size = 0;
  if ((rc = KxBase_GetBufferData(buffer, &data)) != KXBASE_ERR_OK) return rc;
  if ((rc = KxBase_GetBufferSize(buffer, &size)) != KXBASE_ERR_OK) return rc;
  return LoadJpeg(Source{nullptr, static_cast<const uint8_t*>(data), static_cast<unsigned long>(uint32_t(size))},
                  info, imgType, imgOrigin, image);
}

extern "C" KXIMGFMT_API int KxImgFmt_CheckJpegFile(const char* fileName, int* isJpeg) {
  if (fileName == nullptr || isJpeg == nullptr) return KXBASE_ERR_INVALIDARG;
  // Another format's file fails as libjpeg would fail it, without its message.
  if (!MayBeJpegFile(fileName)) return KXIMGFMT_ERR_FAIL;
  KxJpegLoadInfo scratch{};
  const int rc = KxImgFmt_LoadJpegImage(fileName, &scratch, 0, 0, nullptr);
  if (rc == KXBASE_ERR_OK) *isJpeg = 1;
  return rc;
}
