// JPEG saves to a file or into a buffer over libjpeg-turbo: baseline, the
// library's standard tables scaled by the quality, a JFIF density.
#include "conventions.h"
#include "jpeg_error.h"
#include "output_file.h"

#include <cstdlib>
#include <cstring>

namespace kximgfmt {
namespace {

// Encodes an image as JPEG, either to an open file or into memory that libjpeg allocates. Both
// exported saves go through Encode, which clones the image as top-down gray or RGB, settles
// quality and density, and hands the clone to WriteJpeg. They differ only in the destination: a
// non-null file wins, otherwise the two memory pointers must be set.
struct Destination {
  FILE* file;              // or memory:
  unsigned char** memory;  // freed by the caller, also after a failure
  unsigned long* memorySize;
};

struct Settings {
  int quality;
  UINT8 unit;
  UINT16 xDensity, yDensity;
};

// Encodes the copy's rows; only plain data lives in this jump scope.
int WriteJpeg(const Destination& dst, KxImage copy, const Settings& s) {
  KxImageInfo ci{};
  uint8_t* pixels = nullptr;
  KxBase_GetImageInfo(copy, &ci);
  KxBase_GetImageData(copy, &pixels);

  jpeg_compress_struct cinfo;
  JpegErrorMgr err;
  cinfo.err = InstallJpegErrorMgr(&err);
  // Volatile because it changes after setjmp: a plain local would be indeterminate after the long
  // jump, and the cleanup depends on it.
  volatile bool created = false;
  // Must come before the first libjpeg call that can fail. An error lands here with a nonzero
  // code, which becomes the result.
  const int jumped = setjmp(err.jump);
  if (jumped != 0) {
    if (created) jpeg_destroy_compress(&cinfo);
    return jumped;
  }
  jpeg_create_compress(&cinfo);
  created = true;
  if (dst.file != nullptr)
    jpeg_stdio_dest(&cinfo, dst.file);
  else
    jpeg_mem_dest(&cinfo, dst.memory, dst.memorySize);
  cinfo.image_width = ci.width;
  cinfo.image_height = ci.height;
  const bool gray = ci.type == KXBASE_IMGTYPE_GRAY;
  cinfo.input_components = gray ? 1 : 3;
  cinfo.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
  // Derives its defaults from the input colour space, so that is set first. It also resets the
  // density fields, so those are filled in afterwards.
  jpeg_set_defaults(&cinfo);
  cinfo.density_unit = s.unit;
  cinfo.X_density = s.xDensity;
  cinfo.Y_density = s.yDensity;
  // TRUE caps the quantization entries at 255, which keeps low qualities within baseline JPEG.
  jpeg_set_quality(&cinfo, s.quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // Rows are widthStep bytes apart, which may exceed width times components.
    JSAMPROW row = pixels + size_t(cinfo.next_scanline) * ci.widthStep;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return KXBASE_ERR_OK;
}

int Encode(KxImage image, const KxJpegSaveInfo* saveInfo, const Destination& dst) {
  KxImageInfo ii{};
  int rc = KxBase_GetImageInfo(image, &ii);
  if (rc != KXBASE_ERR_OK) return rc;
  // Binary images are widened to gray, since JPEG has no one-bit samples; other types become RGB.
  const uint32_t type =
      ii.type == KXBASE_IMGTYPE_BINARY || ii.type == KXBASE_IMGTYPE_GRAY ? KXBASE_IMGTYPE_GRAY : KXBASE_IMGTYPE_RGB;
  ImagePtr copy;
  if ((rc = CloneWhole(image, type, KXBASE_IMGORIGIN_TOP, &copy)) != KXBASE_ERR_OK) return rc;
  // Without save info: quality 80 and unit 1, dots per inch, with the density taken from the image
  // below.
  Settings s{80, 1, 0, 0};
  if (saveInfo != nullptr) {
    s = Settings{int32_t(saveInfo->quality), saveInfo->densityUnit, saveInfo->xDensity, saveInfo->yDensity};
  } else {
    uint32_t xDpi = 0, yDpi = 0;
    KxBase_GetImageDpi(copy.get(), &xDpi, &yDpi);
    s.xDensity = UINT16(xDpi);
    s.yDensity = UINT16(yDpi);
  }
  return WriteJpeg(dst, copy.get(), s);
}

}  // namespace
}  // namespace kximgfmt

using namespace kximgfmt;

extern "C" KXIMGFMT_API int KxImgFmt_SaveJpegImage(KxImage image, const KxJpegSaveInfo* saveInfo,
                                                   const char* fileName) {
  if (image == nullptr || fileName == nullptr) return KXBASE_ERR_INVALIDARG;
  OutputFile out;
  int error = 0;
  if (!out.Open(fileName, &error)) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "KxImgFmt_SaveJpegImage: fopen fail, %s errno=%d", fileName, error);
    return KXBASE_ERR_ACCESSDENIED;
  }
  const int rc = Encode(image, saveInfo, Destination{out.Get(), nullptr, nullptr});
  if (rc != KXBASE_ERR_OK) return rc;
  // The library's last buffer reaches the disk only here.
  return out.Close() ? KXBASE_ERR_OK : KXIMGFMT_ERR_FAIL;
}

extern "C" KXIMGFMT_API int KxImgFmt_SaveJpegImageToBuffer(KxImage image, const KxJpegSaveInfo* saveInfo,
                                                           KxBuffer* buffer) {
  if (image == nullptr || buffer == nullptr) return KXBASE_ERR_INVALIDARG;
  unsigned char* memory = nullptr;
  unsigned long size = 0;
  int rc = Encode(image, saveInfo, Destination{nullptr, &memory, &size});
  if (rc == KXBASE_ERR_OK) {
    KxBuffer out = nullptr;
    // The size is known only after encoding, so the stream is copied into an exactly sized buffer.
    // The caller's handle is set only once that copy is done.
    rc = KxBase_CreateBuffer(size, &out);
    if (rc == KXBASE_ERR_OK) {
      void* data = nullptr;
      KxBase_GetBufferData(out, &data);
      std::memcpy(data, memory, size);
      *buffer = out;
    }
  }
  // libjpeg allocates this block with malloc, hence free.
  std::free(memory);
  return rc;
}
