// The driver's process-wide log: one file named after the host program in the
// "Log" folder of the data folder, the console (stderr), or nothing; one line
// per writer call under the log lock.
#pragma once

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

enum {
  LOG_TYPE_NONE = 0,
  LOG_TYPE_CONSOLE = 1,
  LOG_TYPE_FILE = 2,
};

class scanner_logger {
 public:
  using writer = void (*)(const char* line, FILE** file, scanner_logger* logger);

  static constexpr size_t max_line = 511;
  // A file that reaches this size is deleted and started afresh.
  static constexpr long max_file_size = 10 * 1024 * 1024;

  // Created on first use with the console writer at level 0.
  static scanner_logger& instance();

  // Sets the driver's configuration file to "<data folder>/config/debug.cfg";
  // answers the configured level and gives the log type and configured folder.
  static int read_config(const std::string& data_folder, int* type, std::string* path);
  // Configures the log from the configuration file; 0, or -1 when the log
  // file cannot be opened (logging is then off).
  int setup();
  // Opens the file for appending and writes its header; null on failure.
  static FILE* open_file(const std::string& path, bool restarted);

  static void write_to_file(const char* line, FILE** file, scanner_logger* logger);
  static void write_to_console(const char* line, FILE** file, scanner_logger* logger);
  static void write_none(const char* line, FILE** file, scanner_logger* logger);

  // Copies the log file to its path + ".txt"; that path, or empty.
  std::string copy_log();
  // Empties the log file (it restarts with the " trcated." header).
  void clear_log();
  // Writes the end lines and returns the logger to its first state.
  void shutdown();

  bool is_enabled(int level) const { return level >= level_.load(std::memory_order_relaxed); }
  // Hands one ready line to the writer.
  void write(const char* line);
  // The log file's path; empty unless logging to a file.
  std::string path();

 private:
  scanner_logger() = default;
  void close_file();

  std::string path_;
  FILE* file_ = nullptr;
  writer writer_ = write_to_console;
  std::atomic<int> level_{0};
  std::mutex lock_;
};
