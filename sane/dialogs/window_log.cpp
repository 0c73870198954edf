// The log function the SANE library gave.
#include "window_log.h"

#include <atomic>

namespace {
std::atomic<void (*)(const char*)> writer{nullptr};
}

void set_window_log(void (*log)(const char* line_utf8)) { writer.store(log); }

void window_log(const char* line_utf8) {
  if (auto* log = writer.load()) log(line_utf8);
}
