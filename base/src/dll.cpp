// The library exports: loading a shared library and finding its symbols.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "KxBase.h"
#include "program_path.h"

struct KxDll_ {
  void* handle = nullptr;
};

namespace {

// Names below this value are ordinals, as the callers pass them.
constexpr uintptr_t kOrdinalLimit = 0x10000;

// A name without a folder is looked for beside the program, then on the system's
// paths, never in the current folder.
void* load(const char* fileName, std::string& error) {
  const int flags = RTLD_NOW | RTLD_LOCAL;
  std::string path = fileName;
  if (!std::strchr(fileName, '/')) {
    const std::string besideProgram = kxbase::programFolder() + fileName;
    if (::access(besideProgram.c_str(), F_OK) == 0) path = besideProgram;
  }
  void* handle = ::dlopen(path.c_str(), flags);
  if (!handle) {
    const char* why = ::dlerror();
    error = why ? why : "unknown error";
  }
  return handle;
}

}  // namespace

extern "C" KXBASE_API int KxBase_CreateDll(const char* fileName, KxDll* dll) {
  if (!fileName || !dll) return KXBASE_ERR_INVALIDARG;
  std::string error;
  void* handle = load(fileName, error);
  if (!handle) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "KxBase_CreateDll: dlopen fail, %s %s", fileName,
                     error.c_str());
    return KXBASE_ERR_LOADLIBRARY;
  }
  auto* created = new (std::nothrow) KxDll_;
  if (!created) {
    ::dlclose(handle);
    return KXBASE_ERR_OUTOFMEMORY;
  }
  created->handle = handle;
  *dll = created;
  return KXBASE_ERR_OK;
}

extern "C" KXBASE_API int KxBase_GetDllProcAddress(KxDll dll, const char* name, void** proc) {
  if (!dll || !name || !proc) return KXBASE_ERR_INVALIDARG;
  std::string symbol;
  const auto value = reinterpret_cast<uintptr_t>(name);
  // Linux has no ordinals: ordinal n is exported under an alias name.
  if (value < kOrdinalLimit)
    symbol = "KxOrdinal_" + std::to_string(value);
  else
    symbol = name;
  *proc = ::dlsym(dll->handle, symbol.c_str());
  return *proc ? KXBASE_ERR_OK : KXBASE_ERR_FAIL;
}

extern "C" KXBASE_API int KxBase_DestroyDll(KxDll dll) {
  if (!dll) return KXBASE_ERR_INVALIDARG;
  ::dlclose(dll->handle);
  delete dll;
  return KXBASE_ERR_OK;
}
