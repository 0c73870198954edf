// The OCR step of the queue: every page of a scanned file into one recognised document, or nothing changed.
#include "saving/ocr_document.h"

#include "KxImgFmt.h"
#include "KxImgProc.h"
#include "saving/file_replace.h"

namespace {

// Hands every page of the file to the manager's list.
int addPages(KxOCRMgr mgr, const std::string& fileName) {
  KxImgFmtReader reader = nullptr;
  int code = KxImgFmt_OpenImageReader(fileName.c_str(), KXIMGFMT_TYPE_NONE, &reader);
  if (code != KXBASE_ERR_OK) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "ocrFileToDocument: cannot read %s, code=%d", fileName.c_str(), code);
    return code;
  }
  uint32_t count = 0;
  code = KxImgFmt_GetImagePageCount(reader, &count);
  // The code is part of the loop condition, so a failed count skips the loop and the first page
  // that fails ends it; a document is never made from only some of the pages.
  for (uint32_t i = 0; code == KXBASE_ERR_OK && i < count; ++i) {
    KxImage page = nullptr;
    code = KxImgFmt_LoadImageFromReader(reader, i, nullptr, 0, 0, &page);
    if (code == KXBASE_ERR_OK) {
      code = KxImgProc_AddToImageOCRList(mgr, page);
      // Released whether or not the list took the page, so this loop holds one loaded page at a
      // time.
      KxBase_DestroyImage(page);
    }
    if (code != KXBASE_ERR_OK)
      KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "ocrFileToDocument: page %u of %s not taken, code=%d", i,
                       fileName.c_str(), code);
  }
  KxImgFmt_CloseImageReader(reader);
  return code;
}

}  // namespace

int ocrFileToDocument(const std::string& fileName) {
  KxOCRMgr mgr = nullptr;
  int code = KxImgProc_CreateOCRMgr(KXIMGPROC_OCRMGR_AUTO, &mgr);
  if (code != KXBASE_ERR_OK) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "ocrFileToDocument: no OCR manager for %s, code=%d", fileName.c_str(),
                     code);
    return code;
  }
  // All pages are collected and the reader is closed before anything is written, so the file is no
  // longer open here when the rename replaces it.
  code = addPages(mgr, fileName);
  if (code == KXBASE_ERR_OK) {
    // The lambda's code decides the rename: a failed recognition removes the temporary file and
    // keeps the scan.
    code = writeReplacing(fileName, [&](const char* temp) {
      return KxImgProc_ImageListOCRToFile(mgr, KXIMGPROC_OCRFILE_BYNAME, temp, nullptr, nullptr);
    });
    if (code != KXBASE_ERR_OK)
      KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "ocrFileToDocument: recognition of %s failed, code=%d; the scanned file stays",
                       fileName.c_str(), code);
  }
  // Reached with and without an error once the manager exists, so every path after its creation
  // frees it.
  KxImgProc_DestroyOCRMgr(mgr);
  return code;
}
