// TIFF writer and one-call save: each image becomes one directory, one strip,
// written to the file before the call returns.
#include "conventions.h"

#include <tiffio.h>

namespace kximgfmt {
namespace {

TIFF* AsTiff(KxTiffWriter writer) { return reinterpret_cast<TIFF*>(writer); }

constexpr uint32_t kNone = 1, kGroup4 = 4, kLzw = 5, kJpeg = 7;

int OpenForWriting(const char* fileName, TIFF** tif) {
  *tif = TIFFOpen(fileName, "w");
  if (*tif != nullptr) return KXBASE_ERR_OK;
  KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "KxImgFmt_OpenTiffWriter: TIFFOpen fail, %s", fileName);
  return KXBASE_ERR_ACCESSDENIED;
}

}  // namespace
}  // namespace kximgfmt

using namespace kximgfmt;

extern "C" KXIMGFMT_API int KxImgFmt_OpenTiffWriter(const char* fileName, KxTiffWriter* writer) {
  if (fileName == nullptr || writer == nullptr) return KXBASE_ERR_INVALIDARG;
  TIFF* tif = nullptr;
  const int rc = OpenForWriting(fileName, &tif);
  if (rc == KXBASE_ERR_OK) *writer = reinterpret_cast<KxTiffWriter>(tif);
  return rc;
}

extern "C" KXIMGFMT_API int KxImgFmt_SaveImageToTiffWriter(KxTiffWriter writer, KxImage image,
                                                           const KxTiffSaveInfo* saveInfo) {
  if (writer == nullptr || image == nullptr) return KXBASE_ERR_INVALIDARG;
  FileOrderCopy copy;
  int rc = CloneInFileOrder(image, &copy);
  if (rc != KXBASE_ERR_OK) return rc;
  const KxImageInfo& ci = copy.info;
  uint8_t* const pixels = copy.pixels;
  const uint32_t type = ci.type;

  const uint16_t samples = type == KXBASE_IMGTYPE_RGB ? 3 : type == KXBASE_IMGTYPE_RGBA ? 4 : 1;
  TIFF* tif = AsTiff(writer);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, ci.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, ci.height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(type == KXBASE_IMGTYPE_BINARY ? 1 : 8));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB));
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, ci.height);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
  uint32_t compression = kLzw, quality = 80;
  uint16_t unit = RESUNIT_INCH;
  float xRes, yRes;
  if (saveInfo != nullptr) {
    compression = saveInfo->compression;
    if (compression == kJpeg && type == KXBASE_IMGTYPE_BINARY) compression = kLzw;
    if (compression == kGroup4 && type != KXBASE_IMGTYPE_BINARY) compression = kLzw;
    quality = saveInfo->jpegQuality;
    unit = saveInfo->resolutionUnit;
    xRes = saveInfo->xResolution;
    yRes = saveInfo->yResolution;
  } else {
    uint32_t xDpi = 0, yDpi = 0;
    KxBase_GetImageDpi(copy.image.get(), &xDpi, &yDpi);
    xRes = float(xDpi);
    yRes = float(yDpi);
  }
  TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(compression));
  if (compression == kJpeg) TIFFSetField(tif, TIFFTAG_JPEGQUALITY, int(quality));
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, unit);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, xRes);
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, yRes);
  if (saveInfo != nullptr && compression == kJpeg && type == KXBASE_IMGTYPE_RGB) {
    TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, int(JPEGCOLORMODE_RGB));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_YCBCR));
  }
  // A page libtiff could not write (a full disk, an unknown compression) is
  // reported, not passed off as saved.
  bool written = true;
  for (uint32_t y = 0; y < ci.height && written; ++y)
    written = TIFFWriteScanline(tif, pixels + size_t(y) * ci.widthStep, y, 0) == 1;
  if (TIFFWriteDirectory(tif) != 1) written = false;
  return written ? KXBASE_ERR_OK : KXIMGFMT_ERR_FAIL;
}

extern "C" KXIMGFMT_API int KxImgFmt_CloseTiffWriter(KxTiffWriter writer) {
  if (writer == nullptr) return KXBASE_ERR_INVALIDARG;
  TIFFClose(AsTiff(writer));
  return KXBASE_ERR_OK;
}

extern "C" KXIMGFMT_API int KxImgFmt_SaveTiffImage(KxImage image, const KxTiffSaveInfo* saveInfo,
                                                   const char* fileName) {
  if (fileName == nullptr) return KXBASE_ERR_INVALIDARG;
  // A null image is refused before the target is created or truncated.
  if (image == nullptr) return KXBASE_ERR_INVALIDARG;
  TIFF* tif = nullptr;
  const int rc = OpenForWriting(fileName, &tif);
  if (rc != KXBASE_ERR_OK) return rc;
  const int save = KxImgFmt_SaveImageToTiffWriter(reinterpret_cast<KxTiffWriter>(tif), image, saveInfo);
  TIFFClose(tif);
  return save;
}
