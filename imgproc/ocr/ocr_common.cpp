// Helpers shared by the OCR engines: output kinds by name, directions, the library's folder.
#include <strings.h>

#include <cstring>
#include <new>

#include "ocr_engine.h"

namespace kx::ocr {

uint32_t file_type_of(const char* fileName) {
  if (!fileName) return KXIMGPROC_OCRFILE_BYNAME;
  // The last dot decides: "scan.v2.PDF" gives ".PDF", which matches whatever its case. For
  // "/a.b/out" it gives ".b/out", which matches nothing and returns 0.
  const char* dot = std::strrchr(fileName, '.');
  if (!dot) return KXIMGPROC_OCRFILE_BYNAME;
  static const struct {
    const char* extension;
    uint32_t type;
  } table[] = {{".rtf", KXIMGPROC_OCRFILE_RTF},
               {".xls", KXIMGPROC_OCRFILE_XLS},
               {".txt", KXIMGPROC_OCRFILE_TXT},
               {".pdf", KXIMGPROC_OCRFILE_PDF},
               {".ofd", KXIMGPROC_OCRFILE_OFD}};
  for (const auto& entry : table)
    if (::strcasecmp(dot, entry.extension) == 0) return entry.type;
  return KXIMGPROC_OCRFILE_BYNAME;
}

uint32_t direction_of(int orientation) {
  // Indexed by orientation: 2 becomes 4 (upside down) and 3 stays 3. Other values give 0, which is
  // no direction.
  static const uint32_t directions[] = {1, 2, 4, 3};
  return orientation >= 0 && orientation <= 3 ? directions[orientation] : 0;
}

std::string library_folder() {
  char module[4096];
  char folder[4096];
  // The function's own address picks the module to look up; if either call fails, the folder is
  // empty.
  if (KxBase_GetModuleName(reinterpret_cast<const void*>(&library_folder), module, sizeof module) != 0 ||
      KxBase_GetFilePath(module, folder, sizeof folder) != 0)
    return {};
  return folder;
}

KxOCRRet new_result(std::string text) {
  // Null when this allocation fails; otherwise the caller owns a result with one block.
  auto* ret = new (std::nothrow) KxOCRRet_;
  if (ret) ret->blocks.push_back(std::move(text));
  return ret;
}

}  // namespace kx::ocr
