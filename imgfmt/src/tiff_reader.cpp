// TIFF probe, reader and one-call load over libtiff's RGBA interface.
#include "conventions.h"

#include <sys/stat.h>
#include <tiffio.h>

#include <algorithm>
#include <new>
#include <vector>

namespace kximgfmt {
namespace {

TIFF* AsTiff(KxTiffReader reader) { return reinterpret_cast<TIFF*>(reader); }

int OpenForReading(const char* fileName, TIFF** tif) {
  if (!FileExists(fileName)) return KXBASE_ERR_FILENOTEXIST;
  *tif = TIFFOpen(fileName, "r");
  return *tif != nullptr ? KXBASE_ERR_OK : KXBASE_ERR_FILEERROR;
}

// How many times its size a strip's data can grow when decoded, for the
// coders whose most is known; 0 for the others.
uint64_t MaxGrowth(uint16_t compression) {
  switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 64;  // 2 bytes for a run of 128
    case COMPRESSION_LZW: return 3641;     // a 9-bit code or more for a string of 4096 at most
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE: return 1033;
    default: return 0;
  }
}

// Whether the page's strips or tiles can hold the picture its tags claim,
// before a raster of its size is made: every one lies inside the file and
// carries data, and the known coders cannot grow it to the claimed size.
bool DataCanHold(TIFF* tif, uint32_t width, uint32_t height, uint16_t bits, uint16_t samples, uint16_t compression) {
  struct stat st {};
  if (fstat(TIFFFileno(tif), &st) != 0) return false;
  const uint64_t fileSize = uint64_t(st.st_size);
  const uint32_t count = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  // Each one needs a byte of data at least.
  if (count == 0 || count > fileSize) return false;
  uint64_t total = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t offset = TIFFGetStrileOffset(tif, i), size = TIFFGetStrileByteCount(tif, i);
    if (size == 0 || offset > fileSize || size > fileSize - offset) return false;
    total += size;
  }
  const uint64_t decoded = (uint64_t(width) * bits * samples + 7) / 8 * height;
  const uint64_t growth = MaxGrowth(compression);
  if (growth != 0) return decoded <= total * growth;
  // Fax coders spend a bit on a row at least.
  if (compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTFAX3 ||
      compression == COMPRESSION_CCITTFAX4 || compression == COMPRESSION_CCITTRLEW)
    return height <= total * 8;
  return true;
}

// An RGB page of 8-bit samples whose fourth is unassociated alpha, stored
// row after row in strips, top row first.
bool UnassociatedRgba(TIFF* tif, uint16_t bits, uint16_t samples) {
  uint16_t photometric = 0, planar = PLANARCONFIG_CONTIG, orientation = ORIENTATION_TOPLEFT, count = 0;
  uint16_t* extra = nullptr;
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  return bits == 8 && samples == 4 && photometric == PHOTOMETRIC_RGB && planar == PLANARCONFIG_CONTIG &&
         orientation == ORIENTATION_TOPLEFT && !TIFFIsTiled(tif) &&
         TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &extra) == 1 && count == 1 &&
         extra[0] == EXTRASAMPLE_UNASSALPHA;
}

// A black-and-white page stored row after row in strips, top row first.
bool Bilevel(TIFF* tif, uint16_t bits, uint16_t samples, uint16_t photometric) {
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  return bits == 1 && samples == 1 && !TIFFIsTiled(tif) && orientation == ORIENTATION_TOPLEFT &&
         (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK);
}

// The rows straight into a one-bit image, with 1 for white as the base
// library has it: libtiff hands them first pixel in the top bit whatever the
// file's fill order. The bits past the width stay 0.
int LoadBilevel(TIFF* tif, uint32_t width, uint32_t height, uint16_t photometric, KxImage* image) {
  KxImage made = nullptr;
  int rc = KxBase_CreateImage(width, height, KXBASE_IMGTYPE_BINARY, KXBASE_IMGORIGIN_TOP, &made);
  if (rc != KXBASE_ERR_OK) return rc;
  ImagePtr page(made);
  KxImageInfo ii{};
  uint8_t* data = nullptr;
  KxBase_GetImageInfo(made, &ii);
  KxBase_GetImageData(made, &data);
  const size_t rowBytes = (size_t(width) + 7) / 8;
  const uint8_t lastMask = uint8_t(0xFF << ((8 - width % 8) % 8));
  const bool invert = photometric == PHOTOMETRIC_MINISWHITE;
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = data + size_t(y) * ii.widthStep;
    if (TIFFReadScanline(tif, row, y, 0) != 1) return KXIMGFMT_ERR_FAIL;
    if (invert)
      for (size_t x = 0; x < rowBytes; ++x) row[x] = uint8_t(~row[x]);
    row[rowBytes - 1] &= lastMask;
    std::fill(row + rowBytes, row + ii.widthStep, uint8_t{0});
  }
  *image = page.release();
  return KXBASE_ERR_OK;
}

// The file's resolution onto the image, in dots per inch.
void SetResolution(KxImage image, bool hasRes, uint16_t unit, float xRes, float yRes) {
  if (hasRes && unit == RESUNIT_INCH) {
    const float x = xRes + 0.5f, y = yRes + 0.5f;
    KxBase_SetImageDpi(image, x >= 1.0f && x < 4e9f ? uint32_t(x) : 0, y >= 1.0f && y < 4e9f ? uint32_t(y) : 0);
  } else if (hasRes && unit == RESUNIT_CENTIMETER) {
    KxBase_SetImageDpi(image, DpiFromUnits(xRes, kDotsPerCmPerDpi), DpiFromUnits(yRes, kDotsPerCmPerDpi));
  }
}

uint32_t NaturalType(uint16_t samples, uint16_t bits, uint16_t photometric) {
  if (samples == 4) return KXBASE_IMGTYPE_RGBA;
  // A palette page's one sample is an index into colours.
  if (photometric == PHOTOMETRIC_PALETTE) return KXBASE_IMGTYPE_RGB;
  if (samples == 1) return bits == 1 ? KXBASE_IMGTYPE_BINARY : KXBASE_IMGTYPE_GRAY;
  return KXBASE_IMGTYPE_RGB;
}

}  // namespace
}  // namespace kximgfmt

using namespace kximgfmt;

extern "C" KXIMGFMT_API int KxImgFmt_CheckTiffFile(const char* fileName, int* isTiff) {
  if (fileName == nullptr || isTiff == nullptr) return KXBASE_ERR_INVALIDARG;
  TIFF* tif = nullptr;
  const int rc = OpenForReading(fileName, &tif);
  if (rc != KXBASE_ERR_OK) return rc;
  TIFFClose(tif);
  *isTiff = 1;
  return KXBASE_ERR_OK;
}

extern "C" KXIMGFMT_API int KxImgFmt_OpenTiffReader(const char* fileName, KxTiffReader* reader) {
  if (fileName == nullptr || reader == nullptr) return KXBASE_ERR_INVALIDARG;
  TIFF* tif = nullptr;
  const int rc = OpenForReading(fileName, &tif);
  if (rc == KXBASE_ERR_OK) *reader = reinterpret_cast<KxTiffReader>(tif);
  return rc;
}

extern "C" KXIMGFMT_API int KxImgFmt_GetTiffPageCount(KxTiffReader reader, uint32_t* count) {
  if (reader == nullptr || count == nullptr) return KXBASE_ERR_INVALIDARG;
  *count = TIFFNumberOfDirectories(AsTiff(reader));
  return KXBASE_ERR_OK;
}

extern "C" KXIMGFMT_API int KxImgFmt_LoadImageFromTiffReader(KxTiffReader reader, uint32_t index,
                                                             KxTiffLoadInfo* info, uint32_t imgType,
                                                             uint32_t imgOrigin, KxImage* image) {
  if (reader == nullptr) return KXBASE_ERR_INVALIDARG;
  int rc = CheckLoadArgs(reader, imgType, imgOrigin, image);
  if (rc != KXBASE_ERR_OK) return rc;
  TIFF* tif = AsTiff(reader);
  if (index > 0xFFFF || TIFFSetDirectory(tif, uint16_t(index)) != 1) return KXIMGFMT_ERR_FAIL;
  // Absent tags take libtiff's defaults; an absent resolution stays 0.
  uint32_t width = 0, height = 0;
  uint16_t bits = 1, samples = 1, compression = 1, unit = 2;
  uint16_t photometric = PHOTOMETRIC_MINISWHITE;
  float xRes = 0, yRes = 0;
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  const bool hasRes = TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xRes) == 1 && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yRes) == 1;
  if (info != nullptr) *info = KxTiffLoadInfo{width, height, bits, samples, compression, unit, xRes, yRes};
  if (image == nullptr) return KXBASE_ERR_OK;
  if (width == 0 || height == 0 || uint64_t(width) * height > kMaxDecodedPixels ||
      !DataCanHold(tif, width, height, bits, samples, compression))
    return KXIMGFMT_ERR_FAIL;

  const uint32_t type = TypeOrNatural(imgType, NaturalType(samples, bits, photometric));
  // A row that cannot be read sends the page the general way, which keeps what it can.
  if (type == KXBASE_IMGTYPE_BINARY && OriginOrTop(imgOrigin) == KXBASE_IMGORIGIN_TOP &&
      Bilevel(tif, bits, samples, photometric) &&
      (rc = LoadBilevel(tif, width, height, photometric, image)) != KXIMGFMT_ERR_FAIL) {
    if (rc == KXBASE_ERR_OK) SetResolution(*image, hasRes, unit, xRes, yRes);
    return rc;
  }

  std::vector<uint32_t> raster;
  try {
    raster.resize(size_t(width) * height);
  } catch (const std::bad_alloc&) {
    return KXBASE_ERR_OUTOFMEMORY;
  }
  if (UnassociatedRgba(tif, bits, samples)) {
    // libtiff's RGBA interface would premultiply the colours: the rows are
    // read as they are stored, which is the base library's RGBA already.
    for (uint32_t y = 0; y < height; ++y)
      if (TIFFReadScanline(tif, &raster[size_t(y) * width], y, 0) != 1) return KXIMGFMT_ERR_FAIL;
  } else if (TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 0) != 1) {
    return KXIMGFMT_ERR_FAIL;
  }
  // libtiff packs each pixel as ABGR in a 32-bit word: R, G, B, A in memory
  // on a little-endian machine, which is the base library's RGBA.
  const KxImageInfo wrapInfo{width, height, KXBASE_IMGTYPE_RGBA, width * 4, KXBASE_IMGORIGIN_TOP};
  KxImage wrapped = nullptr;
  if ((rc = KxBase_CreateImageWithData(reinterpret_cast<uint8_t*>(raster.data()), &wrapInfo, &wrapped)) != 0)
    return rc;
  ImagePtr wrapper(wrapped);
  SetResolution(wrapped, hasRes, unit, xRes, yRes);
  return KxBase_CloneImage(wrapped, type, OriginOrTop(imgOrigin), image);
}

extern "C" KXIMGFMT_API int KxImgFmt_CloseTiffReader(KxTiffReader reader) {
  if (reader == nullptr) return KXBASE_ERR_INVALIDARG;
  TIFFClose(AsTiff(reader));
  return KXBASE_ERR_OK;
}

extern "C" KXIMGFMT_API int KxImgFmt_LoadTiffImage(const char* fileName, KxTiffLoadInfo* info, uint32_t imgType,
                                                   uint32_t imgOrigin, KxImage* image) {
  if (fileName == nullptr) return KXBASE_ERR_INVALIDARG;
  KxTiffReader reader = nullptr;
  const int rc = KxImgFmt_OpenTiffReader(fileName, &reader);
  if (rc != KXBASE_ERR_OK) return rc;
  const int load = KxImgFmt_LoadImageFromTiffReader(reader, 0, info, imgType, imgOrigin, image);
  KxImgFmt_CloseTiffReader(reader);
  return load;
}
