// The generic writer and the one-call save: the format from the code or the
// name's extension; multi-page formats keep their format's writer open.
#include "conventions.h"
#include "generic_records.h"

#include <memory>
#include <string>

// Saves images of any supported format through one interface: a code, given or taken from the file
// name, picks the path. TIFF, GIF, PDF and OFD open their own writer at once, and its handle is
// then the one non-null pointer here; images are passed on to it and the close finishes it. For
// the other codes opening only keeps the name and code, and the first save that succeeds writes
// the file through SaveByCode.
struct KxImgFmtWriter_ {
  std::string fileName;
  uint32_t fmtType = 0;
  KxTiffWriter tiff = nullptr;
  KxGifWriter gif = nullptr;
  KxPdfImageWriter pdf = nullptr;
  KxOfdImageWriter ofd = nullptr;
  bool saved = false;
};

using namespace kximgfmt;

namespace {

// The code for a save: the given one, or the extension's (3 when none fits).
int CodeFor(const char* fileName, uint32_t fmtType, uint32_t* code) {
  // A given code wins over the extension: "a.png" with the TIFF code is saved as TIFF.
  if (fmtType > KXIMGFMT_TYPE_PNM) return KXBASE_ERR_INVALIDARG;
  if (fmtType != KXIMGFMT_TYPE_NONE) {
    *code = fmtType;
    return KXBASE_ERR_OK;
  }
  // The name is needed only to find a code, so a null name beside a given code passes this
  // function.
  if (fileName == nullptr || KxImgFmt_GetImgFmtTypeFromFileName(fileName, code) != KXBASE_ERR_OK)
    return KXBASE_ERR_INVALIDARG;
  return KXBASE_ERR_OK;
}

}  // namespace

extern "C" KXIMGFMT_API int KxImgFmt_SaveImage(KxImage image, uint32_t fmtType, const KxImgFmtSaveInfo* saveInfo,
                                               const char* fileName) {
  uint32_t code = 0;
  const int rc = CodeFor(fileName, fmtType, &code);
  if (rc != KXBASE_ERR_OK) return rc;
  return SaveByCode(image, code, saveInfo, fileName);
}

extern "C" KXIMGFMT_API int KxImgFmt_OpenImageWriter(const char* fileName, uint32_t fmtType, KxImgFmtWriter* writer) {
  if (writer == nullptr || fileName == nullptr) return KXBASE_ERR_INVALIDARG;
  uint32_t code = 0;
  int rc = CodeFor(fileName, fmtType, &code);
  if (rc != KXBASE_ERR_OK) return rc;
  auto w = std::make_unique<KxImgFmtWriter_>();
  w->fileName = fileName;
  w->fmtType = code;
  // For the one-page formats no branch is taken: rc stays OK from CodeFor and all four handles
  // stay null.
  if (code == KXIMGFMT_TYPE_TIFF)
    rc = KxImgFmt_OpenTiffWriter(fileName, &w->tiff);
  else if (code == KXIMGFMT_TYPE_GIF)
    rc = KxImgFmt_OpenGifWriter(fileName, nullptr, &w->gif);
  else if (code == KXIMGFMT_TYPE_PDF)
    rc = KxImgFmt_OpenPdfImageWriter(fileName, &w->pdf);
  else if (code == KXIMGFMT_TYPE_OFD)
    rc = KxImgFmt_OpenOfdImageWriter(fileName, &w->ofd);
  // Ownership passes to the caller only on success; otherwise *writer is left alone and w is freed
  // on return.
  if (rc == KXBASE_ERR_OK) *writer = w.release();
  return rc;
}

extern "C" KXIMGFMT_API int KxImgFmt_SaveImageToWriter(KxImgFmtWriter writer, KxImage image,
                                                       const KxImgFmtSaveInfo* saveInfo) {
  if (writer == nullptr) return KXBASE_ERR_INVALIDARG;
  if (writer->fmtType == KXIMGFMT_TYPE_TIFF) {
    uint32_t x = 0, y = 0;
    ImageDpi(image, &x, &y);
    // Without saveInfo the format's writer gets a null record; the empty one only gives r a value.
    const KxTiffSaveInfo r = saveInfo ? TiffRecord(*saveInfo, x, y) : KxTiffSaveInfo{};
    return KxImgFmt_SaveImageToTiffWriter(writer->tiff, image, saveInfo ? &r : nullptr);
  }
  if (writer->fmtType == KXIMGFMT_TYPE_PDF) {
    uint32_t x = 0, y = 0;
    ImageDpi(image, &x, &y);
    const KxJpegSaveInfo r = saveInfo ? JpegRecord(*saveInfo, x, y) : KxJpegSaveInfo{};
    return KxImgFmt_SaveJpegImageToPdfImageWriter(writer->pdf, image, saveInfo ? &r : nullptr);
  }
  if (writer->fmtType == KXIMGFMT_TYPE_OFD) {
    uint32_t x = 0, y = 0;
    ImageDpi(image, &x, &y);
    const KxJpegSaveInfo r = saveInfo ? JpegRecord(*saveInfo, x, y) : KxJpegSaveInfo{};
    return KxImgFmt_SaveJpegImageToOfdImageWriter(writer->ofd, image, saveInfo ? &r : nullptr);
  }
  // saveInfo plays no part for GIF: every frame gets the same interval and background.
  if (writer->fmtType == KXIMGFMT_TYPE_GIF)
    return KxImgFmt_SaveImageToGifWriter(writer->gif, kGifInterval, kGifBackground, image);
  // A second image would replace the first in the same file, so it is refused. A failed save
  // leaves the flag clear and may be tried again.
  if (writer->saved) return KXBASE_ERR_FAIL;
  const int rc = SaveByCode(image, writer->fmtType, saveInfo, writer->fileName.c_str());
  if (rc == KXBASE_ERR_OK) writer->saved = true;
  return rc;
}

extern "C" KXIMGFMT_API int KxImgFmt_CloseImageWriter(KxImgFmtWriter writer) {
  if (writer == nullptr) return KXBASE_ERR_INVALIDARG;
  // The format's close finishes the document: its failure is a lost
  // document, and the caller hears of it.
  int rc = KXBASE_ERR_OK;
  // At most one handle is set, so no later close overwrites rc. A one-page writer has none and
  // answers OK, even if nothing was saved.
  if (writer->tiff != nullptr) rc = KxImgFmt_CloseTiffWriter(writer->tiff);
  if (writer->gif != nullptr) rc = KxImgFmt_CloseGifWriter(writer->gif);
  if (writer->pdf != nullptr) rc = KxImgFmt_ClosePdfImageWriter(writer->pdf);
  if (writer->ofd != nullptr) rc = KxImgFmt_CloseOfdImageWriter(writer->ofd);
  // The writer is gone even when the close failed, so the caller must not use it again.
  delete writer;
  return rc;
}
