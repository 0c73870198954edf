// The TWAIN log: one UTF-16LE file per process, shared by the SANE library
// and the TWAIN data source ("<program>_twain.log" in the edition's "Log"
// folder), filtered by "twain-level" of "debug.cfg", restarted beyond 10 MiB.
#pragma once

#include <string>

namespace twain_log {

// Opens the log in the per-user "Log" folder, or beside the program when
// there is no per-user folder. Run by initialize.
void open();
// Opens "<folder><program file name>_twain.log"; folder ends with '/'.
void open_in(const std::string& folder);
// Run by uninitialize; waits for a line being written.
void close();
bool is_open();
// The path of the open (or last) log file.
std::string path();

// Appends text when level reaches the configured level and the log is open.
void write(const std::u16string& text, int level);
// printf-style line in UTF-8; the caller ends it with "\r\n".
void line(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Beyond this size the log starts afresh.
constexpr long restart_size = 0xA00000;

}  // namespace twain_log
