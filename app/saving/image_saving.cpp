// Saving pages as images or OCR documents through the image-format library and the OCR manager.
#include "saving/image_saving.h"

#include <QCoreApplication>

#include "KxImgProc.h"
#include "config/app_config.h"
#include "saving/file_replace.h"

namespace {

// Writes a page as an image file or as a recognised document, and turns stored choices and result
// codes into the library's parameters and into texts. Both saving functions go through
// writeReplacing, so the encoders and the OCR manager only get a temporary name and their result
// code decides whether the target is replaced. An in-place save of a TIFF takes its own path,
// because the compression must come from the old file; other files share the plain image path of
// saveImageOrOcr.
constexpr uint32_t kTiffNone = 1, kTiffGroup4 = 4, kTiffLzw = 5, kTiffJpeg = 7;

// The compression of the file's first page; LZW when it cannot be read.
uint32_t firstPageCompression(const std::string& fileName) {
  KxTiffReader reader = nullptr;
  if (KxImgFmt_OpenTiffReader(fileName.c_str(), &reader) != KXBASE_ERR_OK) return kTiffLzw;
  KxTiffLoadInfo info{};
  // Page 0 is asked for with a null image pointer, since only the info record is needed here.
  const int loaded = KxImgFmt_LoadImageFromTiffReader(reader, 0, &info, 0, 0, nullptr);
  KxImgFmt_CloseTiffReader(reader);
  return loaded == KXBASE_ERR_OK ? info.compression : kTiffLzw;
}

int writeTiffPage(KxImage image, uint32_t compression, const char* fileName) {
  uint32_t xDpi = 0, yDpi = 0;
  KxBase_GetImageDpi(image, &xDpi, &yDpi);
  KxTiffSaveInfo info{};
  info.compression = compression;
  // Matters only when the kept compression is JPEG; the quality of the old file is not carried
  // over.
  info.jpegQuality = 80;
  info.resolutionUnit = 2;  // inch
  info.xResolution = static_cast<float>(xDpi);
  info.yResolution = static_cast<float>(yDpi);
  KxTiffWriter writer = nullptr;
  int code = KxImgFmt_OpenTiffWriter(fileName, &writer);
  if (code != KXBASE_ERR_OK) return code;
  code = KxImgFmt_SaveImageToTiffWriter(writer, image, &info);
  // The writer is closed even after a failed page. The page's code goes first, and the close code
  // counts only when the page was written, so an error on closing still keeps the old file.
  const int closed = KxImgFmt_CloseTiffWriter(writer);
  return code != KXBASE_ERR_OK ? code : closed;
}

int ocrToFile(KxImage image, const char* fileName) {
  KxOCRMgr mgr = nullptr;
  const int created = KxImgProc_CreateOCRMgr(KXIMGPROC_OCRMGR_AUTO, &mgr);
  if (created != KXBASE_ERR_OK) return created;
  // The kind of document follows from the name, so the temporary name has to end in the target's
  // extension, which writeReplacing sees to.
  const int code = KxImgProc_ImageOCRToFile(mgr, image, KXIMGPROC_OCRFILE_BYNAME, fileName);
  KxImgProc_DestroyOCRMgr(mgr);
  return code;
}

}  // namespace

SaveParam readSaveParam() {
  SaveParam param;
  param.jpegQuality = getConfigInt("saveParam", "jpegQuality", 80);
  param.tiffCompBW = getConfigInt("saveParam", "tiffCompBW", 1);
  param.tiffCompClr = getConfigInt("saveParam", "tiffCompClr", 1);
  param.tiffQuality = getConfigInt("saveParam", "tiffQuality", 80);
  return param;
}

uint32_t tiffCompressionFor(bool binaryPage, int32_t compBW, int32_t compClr) {
  const int32_t choice = binaryPage ? compBW : compClr;
  if (choice == 1) return kTiffLzw;
  // Index 2 means something else in each list: Group 4 codes only two-level pictures, and JPEG is
  // for the others. With compBW 2 and compClr 1, a binary page gets 4 and a colour page 5.
  if (choice == 2) return binaryPage ? kTiffGroup4 : kTiffJpeg;
  return kTiffNone;
}

KxImgFmtSaveInfo saveInfoFor(KxImage image, const SaveParam& param) {
  KxImageInfo info{};
  KxBase_GetImageInfo(image, &info);
  KxImgFmtSaveInfo saveInfo{};
  saveInfo.jpegQuality = static_cast<uint32_t>(param.jpegQuality);
  // Only the binary type uses the black-and-white choice; grey pages count as colour.
  saveInfo.tiffCompression =
      tiffCompressionFor(info.type == KXBASE_IMGTYPE_BINARY, param.tiffCompBW, param.tiffCompClr);
  saveInfo.tiffJpegQuality = static_cast<uint32_t>(param.tiffQuality);
  return saveInfo;
}

QString errorCodeText(int code) {
  switch (code) {
    case KXBASE_ERR_OUTOFMEMORY: return QCoreApplication::translate("ImageSaving", "Out of memory");
    case KXBASE_ERR_ACCESSDENIED: return QCoreApplication::translate("ImageSaving", "Insufficient access rights");
    case KXBASE_ERR_FILENOTEXIST: return QCoreApplication::translate("ImageSaving", "File does not exist");
    case KXBASE_ERR_LOADLIBRARY: return QCoreApplication::translate("ImageSaving", "Failed to load dynamic library");
    case KXBASE_ERR_FILEERROR: return QCoreApplication::translate("ImageSaving", "File data error");
    case KXIMGFMT_ERR_FAIL: return QCoreApplication::translate("ImageSaving", "Image format processing error");
    case KXIMGPROC_ERR_FAIL: return QCoreApplication::translate("ImageSaving", "Image processing failed");
    case KXIMGPROC_ERR_OCRINIT: return QCoreApplication::translate("ImageSaving", "Ocr init failed");
    case KXIMGPROC_ERR_OCR: return QCoreApplication::translate("ImageSaving", "Ocr failed");
    default: return QCoreApplication::translate("ImageSaving", "Failed");
  }
}

int saveImageOrOcr(KxImage image, const KxImgFmtSaveInfo* saveInfo, bool ocr, const std::string& fileName) {
  return writeReplacing(fileName, [&](const char* temp) {
    // With OCR saveInfo is not used. Without it the type is left open, so the writer is chosen by
    // the extension of the temporary name.
    return ocr ? ocrToFile(image, temp) : KxImgFmt_SaveImage(image, KXIMGFMT_TYPE_NONE, saveInfo, temp);
  });
}

int saveInPlace(KxImage image, const std::string& fileName) {
  uint32_t type = 0;
  // The type is judged by the name alone, so a damaged file called .tif still takes the TIFF path
  // and gets LZW.
  if (KxImgFmt_GetImgFmtTypeFromFileName(fileName.c_str(), &type) == KXBASE_ERR_OK &&
      type == KXIMGFMT_TYPE_TIFF) {
    // Has to be read before the replacement, which puts the new page over the only place where the
    // old compression is recorded.
    const uint32_t compression = firstPageCompression(fileName);
    return writeReplacing(fileName, [&](const char* temp) { return writeTiffPage(image, compression, temp); });
  }
  return saveImageOrOcr(image, nullptr, false, fileName);
}
