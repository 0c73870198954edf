// The log sink over the bound log_info entry point.
#include "log_sink.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "text.h"

namespace Twpp {

namespace {
std::atomic<LogInfoProc> s_sink{nullptr};

void emit(int level, const std::string& line) {
  // Loaded once, so the pointer tested is the pointer called even if another thread unbinds the
  // sink in between.
  if (LogInfoProc sink = s_sink.load()) sink(utf8ToWide(line).c_str(), level);
}
}  // namespace

void setLogSink(LogInfoProc sink) { s_sink.store(sink); }

void logFormatted(int level, const char* format, ...) {
  // Saves the formatting when nobody listens; emit checks again.
  if (!s_sink.load()) return;
  va_list args;
  va_start(args, format);
  va_list again;
  // The measuring pass uses up args, so the writing pass needs its own copy.
  va_copy(again, args);
  const int n = vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string line(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  // "Get 0101\r\n" measures 10; the size passed is 11, and the terminator falls on the string's
  // own.
  if (n > 0) vsnprintf(line.data(), line.size() + 1, format, again);
  va_end(again);
  emit(level, line);
}

void logText(const char* text) { emit(1, text); }

void logCapOperation(TW_UINT16 capId, Msg msg) {
  const char* name = "Unknown Oper";
  // Reads and unknown messages stay at level 0; Set and Reset, which change a value, log at 1.
  int level = 0;
  switch (msg) {
    case MSG_GET:
      name = "Get";
      break;
    case MSG_GETCURRENT:
      name = "GetCurrent";
      break;
    case MSG_GETDEFAULT:
      name = "GetDefault";
      break;
    case MSG_SET:
      name = "Set";
      level = 1;
      break;
    case MSG_RESET:
      name = "Reset";
      level = 1;
      break;
  }
  logFormatted(level, "%s %04x\r\n", name, capId);
}

}  // namespace Twpp
