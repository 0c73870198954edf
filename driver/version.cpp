// The driver's version as the exported number and as text.
#include "version.h"

#include <cstdio>

#include "kx_scanner.h"

extern "C" uint64_t kx_scanner_get_version(void) {
  return uint64_t{driver_version[0]} << 48 | uint64_t{driver_version[1]} << 32 |
         uint64_t{driver_version[2]} << 16 | driver_version[3];
}

std::string driver_version_text() {
  char text[32];
  snprintf(text, sizeof text, "%d.%d.%d.%d", driver_version[0], driver_version[1],
           driver_version[2], driver_version[3]);
  return text;
}

