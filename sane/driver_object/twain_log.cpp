// The TWAIN log file: open, level, restart beyond its size limit, and lines written as UTF-16LE.
#include "twain_log.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "kx_scanner.h"
#include "private_profile.h"
#include "sane_paths.h"
#include "utf16_text.h"

namespace twain_log {
namespace {

std::mutex log_lock;  // the file and its path
FILE* log_file = nullptr;
std::string log_path;
int log_level = 1;  // read at each opening, read under the lock

// Written only at the start of an empty file; utf16le_bytes turns it into the bytes FF FE.
const char16_t bom = 0xFEFF;

std::u16string time_text() {
  wchar_t now[40] = {};
  kx_get_current_time_w(now, nullptr);
  return wide_to_utf16(now);
}

// Needs log_lock held and log_file open; it checks neither.
void put(const std::u16string& text) {
  const std::string bytes = utf16le_bytes(text);
  fwrite(bytes.data(), 1, bytes.size(), log_file);
}

// A "Log" folder takes its level from the sibling "config" folder.
int read_level(const std::string& file) {
  // Keeps the final slash: "/x/Log/a_twain.log" gives "/x/Log/", which becomes "/x/config/" below.
  // Without a slash, npos + 1 wraps to 0 and the folder is empty.
  std::string folder = file.substr(0, file.rfind('/') + 1);
  if (folder.size() >= 5 && strcasecmp(folder.c_str() + folder.size() - 5, "/log/") == 0)
    folder.replace(folder.size() - 4, 4, "config/");
  // The default "\x01" marks a missing key, which means level 1. A value that is present but has
  // no leading number becomes 0 through strtol, and then level 0 lines are written too.
  const std::string value = kx::profile::read_string(folder + "debug.cfg", "log", "twain-level", "\x01");
  if (value == "\x01") return 1;
  return static_cast<int>(strtol(value.c_str(), nullptr, 10));
}

// Replaces a log that is already open. If the new file can't be opened, log_file is null and lines
// are dropped, though path() already names the new file.
void open_file(const std::string& file) {
  std::lock_guard<std::mutex> lock(log_lock);
  if (log_file) fclose(log_file);
  log_path = file;
  log_file = fopen(file.c_str(), "a+be");
  if (!log_file) return;
  // The position after opening for append is not dependable until a seek, and ftell must give the
  // size here to tell an old file from an empty one.
  fseek(log_file, 0, SEEK_END);
  if (ftell(log_file) != 0)
    put(u"\r\n\r\n\r\n=======================================================\r\n");
  else
    put(std::u16string(1, bom));
  log_level = read_level(file);
  char header[160];
  snprintf(header, sizeof(header), " - %d, Proc %d==================\r\n", log_level,
           static_cast<int>(getpid()));
  put(u"==================" + time_text() + utf8_to_utf16(header));
  fflush(log_file);
}

// Under the lock: the file passed the limit, so it starts afresh.
void restart() {
  // The level stays as it was read at opening. If the file can't be created again, log_file is
  // null and logging stops until the next open.
  fclose(log_file);
  remove(log_path.c_str());
  log_file = fopen(log_path.c_str(), "wbe");
  if (!log_file) return;
  put(std::u16string(1, bom) + u"==================" + time_text() +
      u" (Truncated when size > 10MB) ==================\r\n");
  fflush(log_file);
}

}  // namespace

void open() {
  const std::string folder = layer_data_folder() + "Log/";
  // The result is ignored because the folder usually exists already; a real failure shows up when
  // the file is opened.
  mkdir(folder.c_str(), 0700);
  open_in(folder);
}

void open_in(const std::string& folder) { open_file(folder + program_file_name() + "_twain.log"); }

void close() {
  std::lock_guard<std::mutex> lock(log_lock);
  if (log_file) fclose(log_file);
  // Null makes later writes return early and keeps a following open_file from closing the same
  // file twice.
  log_file = nullptr;
}

bool is_open() {
  std::lock_guard<std::mutex> lock(log_lock);
  return log_file != nullptr;
}

std::string path() {
  std::lock_guard<std::mutex> lock(log_lock);
  return log_path;
}

void write(const std::u16string& text, int level) {
  std::lock_guard<std::mutex> lock(log_lock);
  // Higher levels matter more: with log_level 1, level 0 is dropped and level 1 is written.
  if (!log_file || level < log_level) return;
  put(text);
  fflush(log_file);
  // Checked after writing, so the line that crosses the limit is deleted along with the rest.
  if (ftell(log_file) > restart_size) restart();
}

void line(int level, const char* format, ...) {
  {
    // This early check saves formatting a line that would be dropped. The lock must be released
    // before write, which takes the same non-recursive mutex and checks again, as the log may
    // close in between.
    std::lock_guard<std::mutex> lock(log_lock);
    if (!log_file || level < log_level) return;
  }
  char small[512];
  va_list args;
  va_start(args, format);
  // n is the full length without the zero, even when the text was cut: 511 still fits in small,
  // 512 takes the longer path.
  const int n = vsnprintf(small, sizeof(small), format, args);
  va_end(args);
  if (n < 0) return;
  std::string text;
  if (static_cast<size_t>(n) < sizeof(small)) {
    text.assign(small, static_cast<size_t>(n));
  } else {
    text.resize(static_cast<size_t>(n) + 1);
    // The first vsnprintf used up args, so the list must be started again.
    va_start(args, format);
    vsnprintf(&text[0], text.size(), format, args);
    va_end(args);
    text.resize(static_cast<size_t>(n));
  }
  write(utf8_to_utf16(text), level);
}

}  // namespace twain_log
