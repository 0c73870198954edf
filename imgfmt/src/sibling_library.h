// Libraries this library loads at run time from its own folder, and their
// entry points looked up by name at each call.
#pragma once

#include "KxBase.h"

namespace kximgfmt {

// Loads fileName from the folder that holds this library; the base
// library's code on failure (10 when it cannot be loaded).
int LoadSiblingLibrary(const char* fileName, KxDll* dll);

struct DllCloser {
  void operator()(KxDll_* dll) const { KxBase_DestroyDll(dll); }
};

// The named entry point, null when the library lacks it.
template <typename Fn>
Fn EntryPoint(KxDll dll, const char* name) {
  void* proc = nullptr;
  if (KxBase_GetDllProcAddress(dll, name, &proc) != KXBASE_ERR_OK) return nullptr;
  return reinterpret_cast<Fn>(proc);
}

}  // namespace kximgfmt

// The entry point of that name, typed after its declaration.
#define KX_ENTRY(dll, function) ::kximgfmt::EntryPoint<decltype(&::function)>(dll, #function)
