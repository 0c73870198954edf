// How every part of the driver writes a log line: test the level, then hand
// the line (time prefix and message, at most 511 bytes) to the logger.
#pragma once

#include <string>

enum {
  LOG_LEVEL_ALL = 0,
  LOG_LEVEL_DEBUG = 1,
  LOG_LEVEL_WARNING = 2,
  LOG_LEVEL_FATAL = 3,
};

// True when lines of this level are written.
bool log_enabled(int level);
// Formats one line; the message ends with its own "\n".
void log_printf(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// An object's address as the log shows it: "0x" with the high and the low
// 32 bits, the low half always eight digits.
std::string log_address(const void* p);
