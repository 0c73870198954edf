#include "version.h"

#include "kx_scanner.h"

extern "C" uint64_t kx_scanner_get_version(void) {
  return uint64_t{driver_version[0]} << 48 | uint64_t{driver_version[1]} << 32 |
         uint64_t{driver_version[2]} << 16 | driver_version[3];
}
