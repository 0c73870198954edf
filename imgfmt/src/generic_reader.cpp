// The generic page reader: single-page files are read again by name at
// each load, multi-page files keep their format's reader open.
#include "conventions.h"
#include "generic_records.h"

#include <memory>
#include <string>

namespace kximgfmt {
// Defined in generic_load.cpp and declared by hand here. The parameter types must stay the same in
// both places, or the program no longer links.
int LoadByCode(const char* fileName, uint32_t fmtType, KxImgFmtLoadInfo* info, uint32_t imgType, uint32_t imgOrigin,
               KxImage* image);
}  // namespace kximgfmt

// The state behind a reader handle. fmtType tells which of the format handles is in use, and
// single-page formats use none and rely on fileName. gifInfo is filled when the GIF is opened and
// later answers page counts and information requests without going back to the file.
struct KxImgFmtReader_ {
  std::string fileName;
  uint32_t fmtType = 0;
  KxTiffReader tiff = nullptr;
  KxGifReader gif = nullptr;
  KxGifLoadInfo gifInfo{};
  KxPdfReader pdf = nullptr;
  KxOfdReader ofd = nullptr;
  // Closes whatever was opened. It runs from KxImgFmt_CloseImageReader and also when
  // KxImgFmt_OpenImageReader gives up and its unique_ptr drops the half-made reader.
  ~KxImgFmtReader_() {
    if (tiff != nullptr) KxImgFmt_CloseTiffReader(tiff);
    if (gif != nullptr) KxImgFmt_CloseGifReader(gif);
    if (pdf != nullptr) KxImgFmt_ClosePdfReader(pdf);
    if (ofd != nullptr) KxImgFmt_CloseOfdReader(ofd);
  }
};

using namespace kximgfmt;

namespace {

// Opens the format's reader where there is one; 0 and nothing to do for the
// single-page formats.
int OpenFormat(KxImgFmtReader_* r) {
  switch (r->fmtType) {
    case KXIMGFMT_TYPE_TIFF: return KxImgFmt_OpenTiffReader(r->fileName.c_str(), &r->tiff);
    case KXIMGFMT_TYPE_GIF: return KxImgFmt_OpenGifReader(r->fileName.c_str(), &r->gifInfo, &r->gif);
    case KXIMGFMT_TYPE_PDF: return KxImgFmt_OpenPdfReader(r->fileName.c_str(), &r->pdf);
    case KXIMGFMT_TYPE_OFD: return KxImgFmt_OpenOfdReader(r->fileName.c_str(), &r->ofd);
    // Nothing is read for a single-page code, so opening a missing file as PNG succeeds and the
    // error appears at the first load.
    default: return KXBASE_ERR_OK;
  }
}

}  // namespace

extern "C" KXIMGFMT_API int KxImgFmt_OpenImageReader(const char* fileName, uint32_t fmtType, KxImgFmtReader* reader) {
  if (fileName == nullptr || reader == nullptr || fmtType > KXIMGFMT_TYPE_PNM) return KXBASE_ERR_INVALIDARG;
  // Held by a unique_ptr until success, so each failing return frees the reader and leaves the
  // caller's handle unwritten.
  auto r = std::make_unique<KxImgFmtReader_>();
  r->fileName = fileName;
  int rc = KXBASE_ERR_OK;
  if (fmtType != KXIMGFMT_TYPE_NONE) {
    r->fmtType = fmtType;
    rc = OpenFormat(r.get());
  } else {
    // By content: the probes, with the multi-page readers' opens in the place
    // of their probes, so the reader found stays open.
    struct Step {
      uint32_t code;
      int (*check)(const char*, int*);
    };
    static const Step kSteps[] = {
        {KXIMGFMT_TYPE_JPEG, KxImgFmt_CheckJpegFile}, {KXIMGFMT_TYPE_BMP, KxImgFmt_CheckBmpFile},
        {KXIMGFMT_TYPE_PNG, KxImgFmt_CheckPngFile},   {KXIMGFMT_TYPE_TIFF, nullptr},
        {KXIMGFMT_TYPE_PDF, nullptr},                 {KXIMGFMT_TYPE_OFD, nullptr},
        {KXIMGFMT_TYPE_GIF, nullptr},                 {KXIMGFMT_TYPE_PNM, KxImgFmt_CheckPnmFile},
    };
    for (const Step& s : kSteps) {
      // Must be set before the step runs, because OpenFormat chooses by it. After the break it
      // keeps the code of the format that succeeded, which the later calls depend on.
      r->fmtType = s.code;
      int flag = 0;
      // Success is judged by the return code. A null check marks a multi-page format, whose open
      // serves as the test and leaves its handle in the reader.
      rc = s.check != nullptr ? s.check(fileName, &flag) : OpenFormat(r.get());
      if (rc == KXBASE_ERR_OK) break;
    }
  }
  if (rc == KXBASE_ERR_OK) *reader = r.release();
  return rc;
}

// TIFF, PDF and OFD ask their open reader. GIF uses the count stored at open, and the other
// formats have one page without the file being touched.
extern "C" KXIMGFMT_API int KxImgFmt_GetImagePageCount(KxImgFmtReader reader, uint32_t* count) {
  if (reader == nullptr || count == nullptr) return KXBASE_ERR_INVALIDARG;
  if (reader->fmtType == KXIMGFMT_TYPE_TIFF) return KxImgFmt_GetTiffPageCount(reader->tiff, count);
  if (reader->fmtType == KXIMGFMT_TYPE_PDF) return KxImgFmt_GetPdfPageCount(reader->pdf, count);
  if (reader->fmtType == KXIMGFMT_TYPE_OFD) return KxImgFmt_GetOfdPageCount(reader->ofd, count);
  *count = reader->fmtType == KXIMGFMT_TYPE_GIF ? reader->gifInfo.imageCount : 1;
  return KXBASE_ERR_OK;
}

extern "C" KXIMGFMT_API int KxImgFmt_LoadImageFromReader(KxImgFmtReader reader, uint32_t index,
                                                         KxImgFmtLoadInfo* info, uint32_t imgType,
                                                         uint32_t imgOrigin, KxImage* image) {
  if (reader == nullptr) return KXBASE_ERR_INVALIDARG;
  switch (reader->fmtType) {
    case KXIMGFMT_TYPE_TIFF: {
      KxTiffLoadInfo i{};
      // One call delivers both record and image, and a failure leaves the caller's record
      // unchanged.
      const int rc = KxImgFmt_LoadImageFromTiffReader(reader->tiff, index, &i, imgType, imgOrigin, image);
      if (rc == KXBASE_ERR_OK && info != nullptr) *info = FromTiff(i);
      return rc;
    }
    case KXIMGFMT_TYPE_PDF: {
      if (info != nullptr) {
        *info = KxImgFmtLoadInfo{};
        KxPdfPageInfo i{};
        // PDF information comes from a separate call made before the rendering. The caller's
        // record was cleared first, so a bad index leaves zeros in it, unlike the TIFF case.
        const int rc = KxImgFmt_GetPdfPageInfo(reader->pdf, index, &i);
        if (rc != KXBASE_ERR_OK) return rc;
        *info = FromPageInfo(i);
      }
      if (image == nullptr) return KXBASE_ERR_OK;
      // The same scale goes to both axes, which keeps the page's proportions. OFD below does
      // likewise with 1.0.
      return KxImgFmt_LoadImageFromPdfReader(reader->pdf, index, kPdfScale, kPdfScale, imgType, imgOrigin, image);
    }
    case KXIMGFMT_TYPE_OFD: {
      if (info != nullptr) {
        *info = KxImgFmtLoadInfo{};
        KxPdfPageInfo i{};
        const int rc = KxImgFmt_GetOfdPageInfo(reader->ofd, index, &i);
        if (rc != KXBASE_ERR_OK) return rc;
        *info = FromPageInfo(i);
      }
      if (image == nullptr) return KXBASE_ERR_OK;
      return KxImgFmt_LoadImageFromOfdReader(reader->ofd, index, 1.0f, 1.0f, imgType, imgOrigin, image);
    }
    case KXIMGFMT_TYPE_GIF: {
      // An information-only GIF request never reaches the format's load, so the rule that type and
      // origin must then be 0 is applied here.
      if (image == nullptr && (imgType != 0 || imgOrigin != 0)) return KXBASE_ERR_INVALIDARG;
      // Checked before the record is written, so a bad index changes nothing. With 3 images the
      // valid indexes are 0 to 2.
      if (index >= reader->gifInfo.imageCount) return KXBASE_ERR_INVALIDARG;
      // The record describes the file as read at open, so it is the same for every index.
      if (info != nullptr) *info = FromGif(reader->gifInfo);
      if (image == nullptr) return KXBASE_ERR_OK;
      return KxImgFmt_LoadImageFromGifReader(reader->gif, index, nullptr, imgType, imgOrigin, image);
    }
    default:
      // A single-page format has index 0 alone. The load then opens the file again by name, so it
      // must still be there, and a change on disk between two loads shows in the second.
      if (index != 0) return KXBASE_ERR_INVALIDARG;
      return LoadByCode(reader->fileName.c_str(), reader->fmtType, info, imgType, imgOrigin, image);
  }
}

extern "C" KXIMGFMT_API int KxImgFmt_CloseImageReader(KxImgFmtReader reader) {
  if (reader == nullptr) return KXBASE_ERR_INVALIDARG;
  // The destructor closes the format's reader, after which the handle must not be used again.
  delete reader;
  return KXBASE_ERR_OK;
}
