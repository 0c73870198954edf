// Loading a library from the folder of this one.
#include "sibling_library.h"

#include <climits>
#include <string>

namespace kximgfmt {

int LoadSiblingLibrary(const char* fileName, KxDll* dll) {
  // Any address inside this library names its file.
  static const char kInside = 0;
  char module[PATH_MAX];
  char folder[PATH_MAX];
  if (KxBase_GetModuleName(&kInside, module, sizeof module) != KXBASE_ERR_OK ||
      KxBase_GetFilePath(module, folder, sizeof folder) != KXBASE_ERR_OK)
    return KXBASE_ERR_LOADLIBRARY;
  const std::string path = std::string(folder) + fileName;
  return KxBase_CreateDll(path.c_str(), dll);
}

}  // namespace kximgfmt
