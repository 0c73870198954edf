// The process-wide logger: its file, console or none, its levels and restart at 10 MiB.
#include "scanner_logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "driver_config.h"
#include "driver_paths.h"
#include "kx_scanner.h"
#include "log_folder.h"
#include "scanner_log.h"

namespace {

const char* const separator_line =
    "=========================================================================\n";

std::string time_text() {
  char text[32];
  kx_get_current_time(text, nullptr);
  return text;
}

void write_text(FILE* file, const std::string& text) { fwrite(text.data(), 1, text.size(), file); }

}  // namespace

scanner_logger& scanner_logger::instance() {
  // Never destroyed: threads may still log while the process ends.
  static scanner_logger* logger = new scanner_logger;
  return *logger;
}

// The configuration file must be set before the first read. A missing or unknown type means a file
// and a missing or unknown level means everything. `path` is written only for the file type, so
// callers must initialise it.
int scanner_logger::read_config(const std::string& data_folder, int* type, std::string* path) {
  set_config_file(data_folder + "/config/debug.cfg");
  const std::string kind = read_config_value("log", "type");
  if (kind == "console") {
    *type = LOG_TYPE_CONSOLE;
  } else if (kind == "none") {
    *type = LOG_TYPE_NONE;
  } else {
    *type = LOG_TYPE_FILE;
    *path = read_config_value("log", "path");
  }
  const std::string level = read_config_value("log", "level");
  if (level == "debug") return LOG_LEVEL_DEBUG;
  if (level == "warning") return LOG_LEVEL_WARNING;
  if (level == "fatal") return LOG_LEVEL_FATAL;
  return LOG_LEVEL_ALL;
}

// Chooses the destination first without the lock, then switches level, writer and file together
// under it. Log lines written here must stay outside the locked block: write() takes the same
// non-recursive mutex and would deadlock.
int scanner_logger::setup() {
  int type = LOG_TYPE_FILE;
  std::string folder;
  const int level = read_config(get_local_data_path(), &type, &folder);
  // A relative folder is read as the configuration file's neighbour, never
  // the process's current folder.
  if (!folder.empty() && folder[0] != '/') folder = get_local_data_path() + "/config/" + folder;
  std::string file;
  if (type == LOG_TYPE_FILE) {
    // The configured folder wins if it exists or can be made. Otherwise the data, program and
    // driver folders are tried in that order, and the temporary folder comes last.
    if (folder.empty() || !usable_log_folder(folder)) {
      std::string exe_folder;
      get_exe_path(&exe_folder, nullptr);
      const std::string driver_folder = get_driver_folder();
      // The driver folder already ends with "/", so it takes "Log" without one. When it is unknown
      // the entry stays empty and is skipped, rather than becoming a relative "Log".
      const std::string candidates[] = {get_local_data_path() + "/Log", exe_folder + "/Log",
                                        driver_folder.empty() ? "" : driver_folder + "Log"};
      // A configured folder that proved unusable must go, because an empty `folder` is what later
      // means that nothing was found.
      folder.clear();
      for (const auto& candidate : candidates) {
        if (!candidate.empty() && usable_log_folder(candidate)) {
          folder = candidate;
          break;
        }
      }
      if (folder.empty() && usable_private_log_folder(get_temp_path() + "/Log"))
        folder = get_temp_path() + "/Log";
    }
    if (folder.empty()) {
      // The new settings are not in force yet, so this line goes to the previous writer at the
      // previous level.
      log_printf(LOG_LEVEL_DEBUG,
                 "# Try PE, scanner and temporary path failed(%d), log to console\n", errno);
      type = LOG_TYPE_CONSOLE;
    } else {
      std::string exe_name;
      get_exe_path(nullptr, &exe_name);
      if (folder.back() != '/') folder += '/';
      // For example, folder "/data/Log" and program "scan" give "/data/Log/scan.log".
      file = folder + (exe_name.empty() ? std::string("scanner") : exe_name) + ".log";
    }
  }

  {
    std::lock_guard<std::mutex> lock(lock_);
    level_ = level;
    // A second setup() would otherwise leak the old file, or go on writing to it under the new
    // path.
    close_file();
    path_.clear();
    if (type == LOG_TYPE_NONE) {
      writer_ = write_none;
    } else if (type == LOG_TYPE_CONSOLE) {
      writer_ = write_to_console;
    } else {
      writer_ = write_to_file;
      path_ = file;
      file_ = open_file(path_, false);
      if (!file_) {
        // With write_none in place, later lines do not try to open the file again, unlike a failed
        // reopening in write_to_file().
        writer_ = write_none;
        return -1;
      }
    }
  }
  // Into the file itself: a frontend's standard error stays quiet unless the
  // log is switched to the console.
  if (type == LOG_TYPE_FILE) log_printf(LOG_LEVEL_DEBUG, "# Log to file: '%s'\n", file.c_str());
  return 0;
}

// Appends, so earlier runs stay in the log. A symbolic link in place of the log file makes the
// open fail, and null is returned.
FILE* scanner_logger::open_file(const std::string& path, bool restarted) {
  // The log tells what the user scanned and where: for the user's eyes only.
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, "ab");
  if (!file) {
    // Only here does the descriptor need closing by hand; once fdopen succeeds, fclose closes it
    // too.
    close(fd);
    return nullptr;
  }
  struct stat st;
  const bool known = fstat(fd, &st) == 0;
  // A log left readable by others (an older release) is closed to them too.
  if (known && (st.st_mode & 077) != 0 && st.st_uid == geteuid()) fchmod(fd, 0600);
  // The UTF-8 byte order mark belongs at the very start, so it is written only to an empty file
  // and not at each appended run.
  if (known && st.st_size == 0) write_text(file, "\xEF\xBB\xBF");
  write_text(file, separator_line);
  write_text(file, "=====" + time_text() + "=====" + (restarted ? " trcated.\n" : " started.\n"));
  fflush(file);
  return file;
}

// The caller holds lock_, which is why path_ is read here without taking it. A null file, left by
// a failed reopening, is tried again with each line.
void scanner_logger::write_to_file(const char* line, FILE** file, scanner_logger* logger) {
  if (!*file) *file = open_file(logger->path_, false);
  if (!*file) return;
  fputs(line, *file);
  // Flushed line by line so that a crash loses nothing already logged, and so that copy_log() can
  // read the file through a second handle.
  fflush(*file);
  // Tested after writing, so the file can pass the limit by part of its last line before it is
  // deleted and restarted.
  if (ftell(*file) >= max_file_size) {
    fclose(*file);
    unlink(logger->path_.c_str());
    *file = open_file(logger->path_, true);
  }
}

void scanner_logger::write_to_console(const char* line, FILE**, scanner_logger*) {
  // Never stdout: a host may be streaming image data there.
  fputs(line, stderr);
}

void scanner_logger::write_none(const char*, FILE**, scanner_logger*) {}

// The lock is held for the whole copy, so no line is added and no restart happens halfway. An
// earlier copy is overwritten.
std::string scanner_logger::copy_log() {
  std::lock_guard<std::mutex> lock(lock_);
  if (writer_ != write_to_file || !file_) return std::string();
  const std::string copy_path = path_ + ".txt";
  const int fd =
      open(copy_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::string();
  FILE* copy = fdopen(fd, "wb");
  if (!copy) {
    close(fd);
    return std::string();
  }
  if (FILE* source = fopen(path_.c_str(), "rb")) {
    char block[1024];
    size_t n;
    while ((n = fread(block, 1, sizeof(block), source)) > 0) fwrite(block, 1, n, copy);
    fclose(source);
  }
  fclose(copy);
  return copy_path;
}

// The file is deleted and made anew under the same path. If that fails, file_ stays null and the
// next line tries to open it again.
void scanner_logger::clear_log() {
  std::lock_guard<std::mutex> lock(lock_);
  if (writer_ != write_to_file || !file_) return;
  close_file();
  unlink(path_.c_str());
  file_ = open_file(path_, true);
}

void scanner_logger::shutdown() {
  std::lock_guard<std::mutex> lock(lock_);
  // Calls the writer directly: write() would lock again and deadlock. The level test is passed
  // over too, so the end lines appear at any level.
  writer_(("=====" + time_text() + "=====" + " exited.\n").c_str(), &file_, this);
  writer_((std::string(separator_line) + "\n\n\n\n").c_str(), &file_, this);
  close_file();
  path_.clear();
  writer_ = write_to_console;
  level_ = LOG_LEVEL_ALL;
}

// One lock per line keeps lines of different threads whole, and keeps setup() or shutdown() from
// changing writer or file in the middle of one.
void scanner_logger::write(const char* line) {
  std::lock_guard<std::mutex> lock(lock_);
  writer_(line, &file_, this);
}

std::string scanner_logger::path() {
  std::lock_guard<std::mutex> lock(lock_);
  return path_;
}

// The caller holds lock_. The null left behind makes a second call harmless.
void scanner_logger::close_file() {
  if (file_) fclose(file_);
  file_ = nullptr;
}
