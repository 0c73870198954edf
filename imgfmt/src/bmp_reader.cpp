// BMP loads and the BMP probe: the whole file read once, analysed, and
// decoded only when an image is asked for.
#include "bmp_decoder.h"
#include "conventions.h"

#include <sys/stat.h>

#include <new>
#include <vector>

namespace kximgfmt {
namespace {

// Gives the type used when the caller asks for type 0. Up to 8 bits the whole palette decides,
// including entries no pixel uses: 0,0,0 with 255,255,255 gives BINARY, an added 128,128,128 turns
// that into GRAY, and the first coloured entry ends the search with RGB. An empty palette counts
// as BINARY. Above 8 bits only a 32-bit picture keeps an alpha channel.
uint32_t NaturalType(const BmpAnalysis& a) {
  if (a.bitCount <= 8) {
    bool blackWhite = true;
    for (const BmpPaletteEntry& e : a.palette) {
      if (e.red != e.green || e.green != e.blue) return KXBASE_IMGTYPE_RGB;
      if (e.red != 0 && e.red != 255) blackWhite = false;
    }
    return blackWhite ? KXBASE_IMGTYPE_BINARY : KXBASE_IMGTYPE_GRAY;
  }
  return a.bitCount == 32 ? KXBASE_IMGTYPE_RGBA : KXBASE_IMGTYPE_RGB;
}

// The size comes from the open handle, and an empty file gets its own code, FILEERROR, before
// anything is allocated. A read shorter than that size is a failure, so on success the vector
// holds exactly the file.
int ReadWhole(FILE* f, std::vector<uint8_t>* bytes) {
  struct stat st {};
  if (fstat(fileno(f), &st) != 0) return KXBASE_ERR_FAIL;
  if (st.st_size == 0) return KXBASE_ERR_FILEERROR;
  try {
    bytes->resize(size_t(st.st_size));
  } catch (const std::bad_alloc&) {
    return KXBASE_ERR_OUTOFMEMORY;
  }
  if (std::fread(bytes->data(), 1, bytes->size(), f) != bytes->size()) return KXBASE_ERR_FAIL;
  return KXBASE_ERR_OK;
}

}  // namespace
}  // namespace kximgfmt

using namespace kximgfmt;

extern "C" KXIMGFMT_API int KxImgFmt_LoadBmpImage(const char* fileName, KxBmpLoadInfo* info, uint32_t imgType,
                                                  uint32_t imgOrigin, KxImage* image) {
  int rc = CheckLoadArgs(fileName, imgType, imgOrigin, image);
  if (rc != KXBASE_ERR_OK) return rc;
  FilePtr file;
  if ((rc = OpenInput(fileName, &file)) != KXBASE_ERR_OK) return rc;
  std::vector<uint8_t> bytes;
  if ((rc = ReadWhole(file.get(), &bytes)) != KXBASE_ERR_OK) return rc;
  file.reset();

  BmpAnalysis a;
  if (!BmpAnalyse(bytes.data(), bytes.size(), &a)) return KXIMGFMT_ERR_FAIL;
  // The record is filled before the pixel data is looked at, so a file with good headers and
  // cut-off rows returns an error with info already written.
  if (info != nullptr) {
    info->width = a.width;
    info->height = a.height;
    info->bitCount = a.bitCount;
    info->compression = a.compression;
    info->xPelsPerMeter = a.xPelsPerMeter;
    info->yPelsPerMeter = a.yPelsPerMeter;
  }
  if (image == nullptr) return KXBASE_ERR_OK;
  // A header of a few bytes may claim a picture of a gigabyte: its data is
  // checked before the buffer is made.
  if (!BmpDataComplete(bytes.data(), bytes.size(), a)) return KXIMGFMT_ERR_FAIL;

  std::vector<uint8_t> rgba;
  try {
    // Widening width first keeps the product out of 32-bit arithmetic. BmpAnalyse has capped the
    // pixel count, and the zero fill is what BmpDecode requires of its caller.
    rgba.assign(size_t(a.width) * a.height * 4, 0);
  } catch (const std::bad_alloc&) {
    return KXIMGFMT_ERR_FAIL;
  }
  if (!BmpDecode(bytes.data(), bytes.size(), a, rgba.data())) return KXIMGFMT_ERR_FAIL;

  const KxImageInfo wrapInfo{a.width, a.height, KXBASE_IMGTYPE_RGBA, a.width * 4, KXBASE_IMGORIGIN_TOP};
  KxImage wrapped = nullptr;
  if ((rc = KxBase_CreateImageWithData(rgba.data(), &wrapInfo, &wrapped)) != KXBASE_ERR_OK) return rc;
  // Declared after rgba, so on every return the wrapper is destroyed before the pixel buffer it
  // was made from.
  ImagePtr wrapper(wrapped);
  KxBase_SetImageDpi(wrapped, DpiFromUnits(a.xPelsPerMeter, kPelsPerMetrePerDpi),
                     DpiFromUnits(a.yPelsPerMeter, kPelsPerMetrePerDpi));
  return KxBase_CloneImage(wrapped, TypeOrNatural(imgType, NaturalType(a)), OriginOrTop(imgOrigin), image);
}

extern "C" KXIMGFMT_API int KxImgFmt_CheckBmpFile(const char* fileName, int* isBmp) {
  if (fileName == nullptr || isBmp == nullptr) return KXBASE_ERR_INVALIDARG;
  KxBmpLoadInfo scratch{};
  // A null image with type and origin 0 is an information-only load, which returns after the
  // header analysis. The output is written on success alone, so a caller must set it to 0
  // beforehand, as KxImgFmt_GetImgFmtType does.
  const int rc = KxImgFmt_LoadBmpImage(fileName, &scratch, 0, 0, nullptr);
  if (rc == KXBASE_ERR_OK) *isBmp = 1;
  return rc;
}
