// log_printf and the level test every part of the driver logs through.
#include "scanner_log.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kx_scanner.h"
#include "scanner_logger.h"

bool log_enabled(int level) { return scanner_logger::instance().is_enabled(level); }

// The time prefix and the message share one 512-byte buffer. A message too long for the rest is
// cut and loses its closing "\n".
void log_printf(int level, const char* format, ...) {
  if (!log_enabled(level)) return;
  char line[scanner_logger::max_line + 1];
  kx_get_current_time(line, nullptr);
  const size_t prefix = strlen(line);
  va_list args;
  va_start(args, format);
  vsnprintf(line + prefix, sizeof(line) - prefix, format, args);
  va_end(args);
  scanner_logger::instance().write(line);
}

std::string log_address(const void* p) {
  const uint64_t v = reinterpret_cast<uintptr_t>(p);
  char text[24];
  // Two 32-bit halves avoid a 64-bit format: 0x7f123456789a prints as such, while 0x1000 prints as
  // "0x000001000".
  snprintf(text, sizeof(text), "0x%x%08x", static_cast<unsigned>(v >> 32), static_cast<unsigned>(v));
  return text;
}
