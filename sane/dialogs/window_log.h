// Log lines of the windows, written through the SANE library's log.
#pragma once

void set_window_log(void (*log)(const char* line_utf8));
// One UTF-8 line ending with "\r\n"; nothing when no log was given.
void window_log(const char* line_utf8);
