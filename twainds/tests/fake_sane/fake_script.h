// The script of the fake SANE library: what it answers, the pages it scans,
// and what it saw. A test loads the fake by its path first and reaches this
// record through the export fake_sane_script.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct fake_page_spec {
  int width;
  int height;
  int channels;  // 1 or 3
  int depth;     // 1 or 8
  int dpi;
  bool in_file;  // held in a temporary file
};

// An option the fake offers. type as the SANE library describes options: 1
// boolean, 2 integer, 3 fixed-point (floats), 4 text. Numbers are {current,
// default, minimum, maximum, step}, a boolean {current, default}; a write
// replaces the current value unless the option refuses writes.
struct fake_option {
  int type = 2;
  float values[5] = {};
  std::string text;
  bool refuses = false;
};

struct fake_script {
  std::mutex lock;  // everything below
  // Answers.
  int initialize_result = 0;
  int not_found_answers = 0;  // open_scanner answers 0xDE00 this many times first
  int open_status = 0;        // then this status (0 opens)
  int scan_status = 0;        // last_error after the scan
  bool ui_setting_result = true;
  bool ui_supported = true;
  std::string custom_data;
  std::string temp_folder;    // where pages held in files are written
  std::vector<fake_page_spec> pages;  // scanned at every start
  // Options offered, by the name of their getter without "get_option_"
  // ("dog_ear_size", "search_hole_range", "ex_max_size_crop", "ex_wait_scan",
  // "ex_8105"); the others are absent.
  std::map<std::string, fake_option> options;
  // What it saw.
  int initialize_calls = 0;
  int uninitialize_calls = 0;
  int open_calls = 0;
  int open_calls_showing_error = 0;
  int transferred = 0;
  int mechanism = -1;
  int compression = -1;
  std::vector<std::string> log;  // log_info lines, as UTF-8
  std::string custom_data_set;
  int ui_setting_calls = 0;
  // The driver object's event callback, for events a test sends.
  int (*callback)(int, void*) = nullptr;
  void* callback_param = nullptr;

  void reset_counts() {
    std::lock_guard<std::mutex> l(lock);
    initialize_calls = uninitialize_calls = open_calls = open_calls_showing_error = transferred = 0;
    ui_setting_calls = 0;
    log.clear();
  }
  bool logged(const std::string& text) {
    std::lock_guard<std::mutex> l(lock);
    for (const auto& line : log)
      if (line == text) return true;
    return false;
  }
  // Sends an event as the driver object's window thread would.
  void send_event(int event) {
    int (*cb)(int, void*);
    void* param;
    {
      std::lock_guard<std::mutex> l(lock);
      cb = callback;
      param = callback_param;
    }
    if (cb) cb(event, param);
  }
};

extern "C" fake_script* fake_sane_script();
