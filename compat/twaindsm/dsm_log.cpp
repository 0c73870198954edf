// The manager's diagnostic log, switched on by naming its file in $KX_TWAIN_DSM_LOG.
#include "dsm_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace twaindsm {

namespace {
std::mutex log_lock;  // the log file
}

void log_line(const char* format, ...) {
  const char* path = getenv("KX_TWAIN_DSM_LOG");
  if (!path || !*path) return;
  std::lock_guard<std::mutex> lock(log_lock);
  FILE* file = fopen(path, "ae");
  if (!file) return;
  va_list args;
  va_start(args, format);
  vfprintf(file, format, args);
  va_end(args);
  fputc('\n', file);
  fclose(file);
}

}  // namespace twaindsm
