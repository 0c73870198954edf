// TIFF writer and one-call save: each image becomes one directory, one strip,
// written to the file before the call returns. The file takes its name at the
// close, and only when every page reached it.
#include "conventions.h"
#include "staged_file.h"

#include <tiffio.h>
#include <unistd.h>

#include <memory>

struct KxTiffWriter_ {
  TIFF* tif = nullptr;
  kximgfmt::StagedFile file;
  // A page that did not reach the file leaves libtiff's state unusable: no
  // later call may touch it, and the document is lost.
  bool failed = false;
};

namespace kximgfmt {
namespace {

constexpr uint32_t kNone = 1, kGroup4 = 4, kLzw = 5, kJpeg = 7;

int OpenForWriting(const char* fileName, std::unique_ptr<KxTiffWriter_>* out) {
  auto w = std::make_unique<KxTiffWriter_>();
  const int fd = w->file.Create(fileName);
  if (fd >= 0) {
    w->tif = TIFFFdOpen(fd, w->file.TempName().c_str(), "w");
    if (w->tif == nullptr) ::close(fd);
  }
  if (w->tif == nullptr) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "KxImgFmt_OpenTiffWriter: TIFFOpen fail, %s", fileName);
    return KXBASE_ERR_ACCESSDENIED;
  }
  *out = std::move(w);
  return KXBASE_ERR_OK;
}

// Finishes the file and puts it in place; after a failed page, only frees
// libtiff's state (a flush would write into it) and removes the file.
int Finish(KxTiffWriter w) {
  if (w->failed) {
    const int fd = TIFFFileno(w->tif);
    TIFFCleanup(w->tif);
    ::close(fd);
    w->file.Discard();
    return KXIMGFMT_ERR_FAIL;
  }
  const bool flushed = TIFFFlush(w->tif) == 1;
  TIFFClose(w->tif);
  if (!flushed) {
    w->file.Discard();
    return KXIMGFMT_ERR_FAIL;
  }
  return w->file.Commit() ? KXBASE_ERR_OK : KXIMGFMT_ERR_FAIL;
}

}  // namespace
}  // namespace kximgfmt

using namespace kximgfmt;

extern "C" KXIMGFMT_API int KxImgFmt_OpenTiffWriter(const char* fileName, KxTiffWriter* writer) {
  if (fileName == nullptr || writer == nullptr) return KXBASE_ERR_INVALIDARG;
  std::unique_ptr<KxTiffWriter_> w;
  const int rc = OpenForWriting(fileName, &w);
  if (rc == KXBASE_ERR_OK) *writer = w.release();
  return rc;
}

extern "C" KXIMGFMT_API int KxImgFmt_SaveImageToTiffWriter(KxTiffWriter writer, KxImage image,
                                                           const KxTiffSaveInfo* saveInfo) {
  if (writer == nullptr || image == nullptr) return KXBASE_ERR_INVALIDARG;
  if (writer->failed) return KXIMGFMT_ERR_FAIL;
  FileOrderCopy copy;
  int rc = CloneInFileOrder(image, &copy);
  if (rc != KXBASE_ERR_OK) return rc;
  const KxImageInfo& ci = copy.info;
  uint8_t* const pixels = copy.pixels;
  const uint32_t type = ci.type;

  const uint16_t samples = type == KXBASE_IMGTYPE_RGB ? 3 : type == KXBASE_IMGTYPE_RGBA ? 4 : 1;
  TIFF* tif = writer->tif;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, ci.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, ci.height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(type == KXBASE_IMGTYPE_BINARY ? 1 : 8));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB));
  // The fourth sample is the image's own alpha, not premultiplied: readers
  // are told so.
  if (samples == 4) {
    const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
  }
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
  if (written && TIFFWriteDirectory(tif) != 1) written = false;
  if (written) return KXBASE_ERR_OK;
  writer->failed = true;
  return KXIMGFMT_ERR_FAIL;
}

extern "C" KXIMGFMT_API int KxImgFmt_CloseTiffWriter(KxTiffWriter writer) {
  if (writer == nullptr) return KXBASE_ERR_INVALIDARG;
  std::unique_ptr<KxTiffWriter_> owned(writer);
  return Finish(writer);
}

extern "C" KXIMGFMT_API int KxImgFmt_SaveTiffImage(KxImage image, const KxTiffSaveInfo* saveInfo,
                                                   const char* fileName) {
  if (fileName == nullptr) return KXBASE_ERR_INVALIDARG;
  // A null image is refused before the target is created or truncated.
  if (image == nullptr) return KXBASE_ERR_INVALIDARG;
  std::unique_ptr<KxTiffWriter_> w;
  const int rc = OpenForWriting(fileName, &w);
  if (rc != KXBASE_ERR_OK) return rc;
  const int save = KxImgFmt_SaveImageToTiffWriter(w.get(), image, saveInfo);
  // A page refused before it was written leaves an empty writer: nothing
  // goes in place of the target then.
  if (save != KXBASE_ERR_OK) w->failed = true;
  const int closed = Finish(w.get());
  return save != KXBASE_ERR_OK ? save : closed;
}
