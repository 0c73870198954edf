// Format codes: the extension table and which formats hold several pages.
#include "conventions.h"

#include <string>

namespace {

// The extension includes its dot and is in lower case, and fmtType is the code handed back for it.
struct ExtensionRow {
  const char* extension;
  uint32_t fmtType;
};

// Compared in this order; the generic writer uses the same table.
constexpr ExtensionRow kExtensions[] = {
    {".jpe", KXIMGFMT_TYPE_JPEG}, {".jpg", KXIMGFMT_TYPE_JPEG}, {".jpeg", KXIMGFMT_TYPE_JPEG},
    {".bmp", KXIMGFMT_TYPE_BMP},  {".dib", KXIMGFMT_TYPE_BMP},  {".png", KXIMGFMT_TYPE_PNG},
    {".tif", KXIMGFMT_TYPE_TIFF}, {".tiff", KXIMGFMT_TYPE_TIFF}, {".pdf", KXIMGFMT_TYPE_PDF},
    {".ofd", KXIMGFMT_TYPE_OFD},  {".gif", KXIMGFMT_TYPE_GIF},  {".pbm", KXIMGFMT_TYPE_PNM},
    {".pgm", KXIMGFMT_TYPE_PNM},  {".ppm", KXIMGFMT_TYPE_PNM},
};

}  // namespace

// Goes by the name alone and never opens the file. A name without a dot is INVALIDARG and an
// unlisted extension is FAIL, with the output untouched in both cases. "scan.TIFF" passes over
// ".tif", since the lengths differ, and matches ".tiff".
extern "C" KXIMGFMT_API int KxImgFmt_GetImgFmtTypeFromFileName(const char* fileName, uint32_t* fmtType) {
  if (fileName == nullptr || fmtType == nullptr) return KXBASE_ERR_INVALIDARG;
  std::string extension;
  if (!kximgfmt::ExtensionOf(fileName, &extension)) return KXBASE_ERR_INVALIDARG;
  for (const ExtensionRow& row : kExtensions) {
    if (kximgfmt::EqualsIgnoringAsciiCase(extension, row.extension)) {
      *fmtType = row.fmtType;
      return KXBASE_ERR_OK;
    }
  }
  return KXBASE_ERR_FAIL;
}

// The multi-page test is a range, so it holds only while those formats have adjacent codes from
// TIFF to GIF. A new multi-page format needs a code inside that range or a change here.
extern "C" KXIMGFMT_API int KxImgFmt_IsMultiImgFmtType(uint32_t fmtType, int* isMulti) {
  if (isMulti == nullptr || fmtType < KXIMGFMT_TYPE_JPEG || fmtType > KXIMGFMT_TYPE_PNM)
    return KXBASE_ERR_INVALIDARG;
  *isMulti = fmtType >= KXIMGFMT_TYPE_TIFF && fmtType <= KXIMGFMT_TYPE_GIF ? 1 : 0;
  return KXBASE_ERR_OK;
}
