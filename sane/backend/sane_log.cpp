// Formatting lines of the SANE layer into the driver's log.
#include "sane_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "kx_scanner.h"

// Formats one line behind the driver's time prefix and passes it to the driver's log, returning
// before any allocation when the level is off.
void sane_log(int level, const char* format, ...) {
  if (!kx_scanner_log_is_enable(level)) return;
  constexpr size_t size = 512;
  std::unique_ptr<char[]> line(new (std::nothrow) char[size]);
  if (!line) {
    kx_scanner_log(nullptr);
    return;
  }
  line[0] = '\0';
  kx_get_current_time(line.get(), nullptr);
  const size_t used = strnlen(line.get(), size);
  va_list args;
  va_start(args, format);
  // The limit includes the terminating zero: a prefix of 20 bytes leaves room for 491 characters.
  vsnprintf(line.get() + used, size - used, format, args);
  va_end(args);
  kx_scanner_log(line.get());
}
