// Recognition by content and the one-call load of the first page.
#include "conventions.h"
#include "generic_records.h"
#include "jpeg_signature.h"

namespace kximgfmt {

// A format's load from a file by code, its record mapped to the generic one.
int LoadByCode(const char* fileName, uint32_t fmtType, KxImgFmtLoadInfo* info, uint32_t imgType, uint32_t imgOrigin,
               KxImage* image) {
  // A code with no case below keeps this value, so an unknown format reports kNotSupported.
  int rc = kNotSupported;
  // The generic record is built aside and copied out only at the end after success.
  // KxImgFmt_LoadImage relies on this when it tries formats in turn, because a failed attempt
  // leaves the caller's record alone.
  KxImgFmtLoadInfo mapped{};
  switch (fmtType) {
    case KXIMGFMT_TYPE_JPEG: {
      KxJpegLoadInfo i{};
      // Each case stores the result code and tests it in one expression. The format's own record
      // is always passed, even when the caller wants no information, and is translated only if the
      // load succeeded.
      if ((rc = KxImgFmt_LoadJpegImage(fileName, &i, imgType, imgOrigin, image)) == 0) mapped = FromJpeg(i);
      break;
    }
    case KXIMGFMT_TYPE_BMP: {
      KxBmpLoadInfo i{};
      if ((rc = KxImgFmt_LoadBmpImage(fileName, &i, imgType, imgOrigin, image)) == 0) mapped = FromBmp(i);
      break;
    }
    case KXIMGFMT_TYPE_PNG: {
      KxPngLoadInfo i{};
      if ((rc = KxImgFmt_LoadPngImage(fileName, &i, imgType, imgOrigin, image)) == 0) mapped = FromPng(i);
      break;
    }
    case KXIMGFMT_TYPE_TIFF: {
      KxTiffLoadInfo i{};
      if ((rc = KxImgFmt_LoadTiffImage(fileName, &i, imgType, imgOrigin, image)) == 0) mapped = FromTiff(i);
      break;
    }
    // PDF and OFD describe a page with the same record, so both go through FromPageInfo.
    case KXIMGFMT_TYPE_PDF: {
      KxPdfPageInfo i{};
      if ((rc = KxImgFmt_LoadPdfImage(fileName, &i, imgType, imgOrigin, image)) == 0) mapped = FromPageInfo(i);
      break;
    }
    case KXIMGFMT_TYPE_OFD: {
      KxPdfPageInfo i{};
      if ((rc = KxImgFmt_LoadOfdImage(fileName, &i, imgType, imgOrigin, image)) == 0) mapped = FromPageInfo(i);
      break;
    }
    case KXIMGFMT_TYPE_GIF: {
      KxGifLoadInfo i{};
      if ((rc = KxImgFmt_LoadGifImage(fileName, &i, nullptr, imgType, imgOrigin, image)) == 0) mapped = FromGif(i);
      break;
    }
    case KXIMGFMT_TYPE_PNM: {
      KxPnmLoadInfo i{};
      if ((rc = KxImgFmt_LoadPnmImage(fileName, &i, imgType, imgOrigin, image)) == 0) mapped = FromPnm(i);
      break;
    }
    default:
      break;
  }
  if (rc == KXBASE_ERR_OK && info != nullptr) *info = mapped;
  return rc;
}

}  // namespace kximgfmt

using namespace kximgfmt;

// Runs the probes in table order and stops at the first that claims the file. When none does, the
// output is not written and the caller gets the last probe's code, not that of the format closest
// to the content.
extern "C" KXIMGFMT_API int KxImgFmt_GetImgFmtType(const char* fileName, uint32_t* fmtType) {
  if (fileName == nullptr || fmtType == nullptr) return KXBASE_ERR_INVALIDARG;
  struct Probe {
    int (*check)(const char*, int*);
    uint32_t code;
  };
  static const Probe kProbes[] = {
      {KxImgFmt_CheckJpegFile, KXIMGFMT_TYPE_JPEG}, {KxImgFmt_CheckBmpFile, KXIMGFMT_TYPE_BMP},
      {KxImgFmt_CheckPngFile, KXIMGFMT_TYPE_PNG},   {KxImgFmt_CheckTiffFile, KXIMGFMT_TYPE_TIFF},
      {KxImgFmt_CheckPdfFile, KXIMGFMT_TYPE_PDF},   {KxImgFmt_CheckOfdFile, KXIMGFMT_TYPE_OFD},
      {KxImgFmt_CheckGifFile, KXIMGFMT_TYPE_GIF},   {KxImgFmt_CheckPnmFile, KXIMGFMT_TYPE_PNM},
  };
  int rc = KXBASE_ERR_FAIL;
  for (const Probe& p : kProbes) {
    // Reset for each probe, because a probe may write its flag only on success, as
    // KxImgFmt_CheckBmpFile does. A value kept from an earlier round would otherwise decide the
    // match.
    int flag = 0;
    rc = p.check(fileName, &flag);
    if (flag == 1) {
      *fmtType = p.code;
      return KXBASE_ERR_OK;
    }
  }
  return rc;
}

extern "C" KXIMGFMT_API int KxImgFmt_LoadImage(const char* fileName, uint32_t fmtType, KxImgFmtLoadInfo* info,
                                               uint32_t imgType, uint32_t imgOrigin, KxImage* image) {
  if (fmtType > KXIMGFMT_TYPE_PNM) return KXBASE_ERR_INVALIDARG;
  // A given code goes straight to its loader, with no other format tried when it fails.
  if (fmtType != KXIMGFMT_TYPE_NONE) return LoadByCode(fileName, fmtType, info, imgType, imgOrigin, image);
  // The same order as the probes in KxImgFmt_GetImgFmtType, so recognition and loading prefer the
  // same format where a file could pass for two. Change both lists together.
  static const uint32_t kOrder[] = {KXIMGFMT_TYPE_JPEG, KXIMGFMT_TYPE_BMP, KXIMGFMT_TYPE_PNG,
                                    KXIMGFMT_TYPE_TIFF, KXIMGFMT_TYPE_PDF, KXIMGFMT_TYPE_OFD, KXIMGFMT_TYPE_GIF,
                                    KXIMGFMT_TYPE_PNM};
  int rc = KXBASE_ERR_FAIL;
  for (uint32_t code : kOrder) {
    // libjpeg would tell standard error that another format's file is no JPEG.
    if (code == KXIMGFMT_TYPE_JPEG && !MayBeJpegFile(fileName)) continue;
    // Any failure moves on to the next format, even one from the format the file really has. A PNG
    // with damaged data is therefore still offered to the later loaders, and the code returned is
    // that of the last one tried, PNM.
    if ((rc = LoadByCode(fileName, code, info, imgType, imgOrigin, image)) == KXBASE_ERR_OK) break;
  }
  return rc;
}
