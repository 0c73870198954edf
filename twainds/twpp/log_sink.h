// The source's log: lines handed to the SANE library's log_info once it is bound.
#pragma once

#include <twain/twain_types.h>

#include "result.h"

namespace Twpp {

typedef void (*LogInfoProc)(const wchar_t* text, int level);

// Null unbinds: lines are dropped.
void setLogSink(LogInfoProc sink);

// printf-style, UTF-8; the caller ends the line with "\r\n".
void logFormatted(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logText(const char* text);

// "Get 0101" and the like, first thing in every capability handler.
void logCapOperation(TW_UINT16 capId, Msg msg);

}  // namespace Twpp
