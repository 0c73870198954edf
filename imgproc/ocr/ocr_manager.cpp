// The OCR exports: a manager over one engine, and the result's blocks.
#include <memory>
#include <new>

#include "ocr_engine.h"
#include "ocr_selvane.h"
#include "ocr_tesseract.h"

namespace {

// Exposes OCR as C functions over an opaque manager handle. Creation picks an engine by type,
// starts it and hands it out as the handle; later calls refuse a null handle, cast it back to
// KxOCRBase and forward, leaving the image and file name checks to the engine. Results are
// separate objects with text of their own, and the caller destroys them through their own export.
KxOCRBase* engine_of(KxOCRMgr mgr) { return static_cast<KxOCRBase*>(mgr); }

// A started engine, or the result of its Init (the engine gone).
int start(std::unique_ptr<KxOCRBase> engine, KxOCRMgr* mgr) {
  if (!engine) return KXBASE_ERR_OUTOFMEMORY;
  const int code = engine->Init();
  // Returning here destroys the engine through the unique_ptr. *mgr is written only after a
  // successful Init, so on failure the caller's value stays.
  if (code != KXBASE_ERR_OK) return code;
  *mgr = engine.release();
  return KXBASE_ERR_OK;
}

}  // namespace

extern "C" KXIMGPROC_API int KxImgProc_CreateOCRMgr(uint32_t type, KxOCRMgr* mgr) {
  if (!mgr) return KXBASE_ERR_INVALIDARG;
  switch (type) {
    case KXIMGPROC_OCRMGR_AUTO:
      // With AUTO, any failure of the first engine, whatever its code, leads on to Tesseract. When
      // both fail, the caller sees only Tesseract's code.
      if (start(std::unique_ptr<KxOCRBase>(new (std::nothrow) KxOCRSelvane), mgr) == KXBASE_ERR_OK)
        return KXBASE_ERR_OK;
      return start(std::unique_ptr<KxOCRBase>(new (std::nothrow) KxOCRTesseract), mgr);
    case KXIMGPROC_OCRMGR_KIT:
      return start(std::unique_ptr<KxOCRBase>(new (std::nothrow) KxOCRSelvane), mgr);
    case KXIMGPROC_OCRMGR_TESSERACT:
      return start(std::unique_ptr<KxOCRBase>(new (std::nothrow) KxOCRTesseract), mgr);
    default:
      return KXBASE_ERR_INVALIDARG;
  }
}

extern "C" KXIMGPROC_API int KxImgProc_DestroyOCRMgr(KxOCRMgr mgr) {
  if (!mgr) return KXBASE_ERR_INVALIDARG;
  const int code = engine_of(mgr)->Deinit();
  // A failed Deinit leaves the manager alive and still owned by the caller.
  if (code != KXBASE_ERR_OK) return code;
  // The virtual destructor of KxOCRMgr_ makes this delete run the concrete engine's own cleanup.
  delete engine_of(mgr);
  return KXBASE_ERR_OK;
}

extern "C" KXIMGPROC_API int KxImgProc_ImageOCR(KxOCRMgr mgr, KxImage image, KxOCRRet* ret) {
  if (!mgr || !ret) return KXBASE_ERR_INVALIDARG;
  return engine_of(mgr)->ImageOCR(image, ret);
}

extern "C" KXIMGPROC_API int KxImgProc_ImageOCRToFile(KxOCRMgr mgr, KxImage image, uint32_t outType,
                                                      const char* fileName) {
  if (!mgr) return KXBASE_ERR_INVALIDARG;
  return engine_of(mgr)->ImageOCRToFile(image, outType, fileName);
}

extern "C" KXIMGPROC_API int KxImgProc_ImageTextDirectOCR(KxOCRMgr mgr, KxImage image, uint32_t* direct) {
  if (!mgr) return KXBASE_ERR_INVALIDARG;
  return engine_of(mgr)->ImageTextDirectOCR(image, direct);
}

extern "C" KXIMGPROC_API int KxImgProc_AddToImageOCRList(KxOCRMgr mgr, KxImage image) {
  if (!mgr) return KXBASE_ERR_INVALIDARG;
  return engine_of(mgr)->AddToImageList(image);
}

extern "C" KXIMGPROC_API int KxImgProc_ClearImageOCRList(KxOCRMgr mgr) {
  if (!mgr) return KXBASE_ERR_INVALIDARG;
  return engine_of(mgr)->ClearImageList();
}

extern "C" KXIMGPROC_API int KxImgProc_ImageListOCRToFile(KxOCRMgr mgr, uint32_t outType, const char* fileName,
                                                          KxOCRProgressFunc progress, void* context) {
  if (!mgr) return KXBASE_ERR_INVALIDARG;
  return engine_of(mgr)->ImageListOCRToFile(outType, fileName, progress, context);
}

extern "C" KXIMGPROC_API int KxImgProc_DestroyOCRRet(KxOCRRet ret) {
  if (!ret) return KXBASE_ERR_INVALIDARG;
  delete ret;
  return KXBASE_ERR_OK;
}

extern "C" KXIMGPROC_API int KxImgProc_GetOCRRetBlockCount(KxOCRRet ret, uint32_t* count) {
  if (!ret || !count) return KXBASE_ERR_INVALIDARG;
  *count = static_cast<uint32_t>(ret->blocks.size());
  return KXBASE_ERR_OK;
}

extern "C" KXIMGPROC_API int KxImgProc_GetOCRRetBlockText(KxOCRRet ret, uint32_t index, const char** text) {
  // Valid indexes run from 0 to the block count less one, so a result with one block refuses index
  // 1. The returned pointer points into the result and must not be used after
  // KxImgProc_DestroyOCRRet.
  if (!ret || !text || index >= ret->blocks.size()) return KXBASE_ERR_INVALIDARG;
  *text = ret->blocks[index].c_str();
  return KXBASE_ERR_OK;
}
