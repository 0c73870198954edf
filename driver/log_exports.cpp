// Lets the front end write into the driver's log.
#include "kx_scanner.h"
#include "platform/scanner_log.h"
#include "platform/scanner_logger.h"

extern "C" bool kx_scanner_log_is_enable(int level) { return log_enabled(level); }

extern "C" void kx_scanner_log(const char* text) {
  if (text) scanner_logger::instance().write(text);
}
