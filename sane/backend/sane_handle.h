// The SANE handle of a device is its driver handle with the upper 32 bits
// XORed into the lower 32; the same transform turns it back.
#pragma once

#include <sane/sane.h>

#include <cstdint>

#include "kx_scanner.h"

inline uintptr_t fold_handle(uintptr_t h) { return h ^ (h >> 32); }

inline SANE_Handle to_sane_handle(kx_scanner* driver) {
  return reinterpret_cast<SANE_Handle>(fold_handle(reinterpret_cast<uintptr_t>(driver)));
}

inline kx_scanner* to_driver_handle(SANE_Handle handle) {
  return reinterpret_cast<kx_scanner*>(fold_handle(reinterpret_cast<uintptr_t>(handle)));
}
