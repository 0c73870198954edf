// kx_scanner_err_name: the name of a driver or SANE status.
#include <cstdio>

#include "kx_scanner.h"
#include "status_texts.h"

extern "C" const char* kx_scanner_err_name(int code) {
  if (const char* sane = sane_status_name(code)) return sane;
  if (const status_text* row = find_status_text(code)) return row->name;
  // One buffer per thread, so callers on two threads do not overwrite each other.
  static thread_local char unknown[40];
  snprintf(unknown, sizeof(unknown), "Unknown error: 0x%X", static_cast<unsigned>(code));
  return unknown;
}
