// What the stand-in settings interface libraries were asked, and what they
// answer. One probe per process, shared by the test and whichever stand-in
// the SANE library has loaded.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "twain_ui_api.h"

#define STANDIN_API __attribute__((visibility("default")))

struct ui_standin_probe {
  std::mutex lock;
  std::condition_variable changed;

  // Every export called, in order ("close_ui(-1)" with its flags).
  std::vector<std::string> calls;

  // Answers.
  int choose_answer = -1;
  bool has_content = false;
  std::string content;
  int given_answer = 0;

  // choose_scanner
  std::vector<device_candidate> candidates;
  // apply_current_config, and what it read through the table it was given
  std::string applied_device;
  SANE_Handle applied_handle = nullptr;
  sane_api_table table{};
  SANE_Int product_id = -1;
  std::string option_by_name;
  // show_setting_ui
  SANE_Handle setting_handle = nullptr;
  host_window_handle setting_parent = nullptr;
  std::string setting_device;
  bool with_scan = false;
  ui_result_callback setting_result;
  // show_progress_ui, and the events fed to the display: (event, value)
  ui_result_callback progress_result;
  std::vector<std::pair<int, int>> progress_events;
  // show_messagebox_ui
  std::vector<std::string> messages;
  // apply_given_config, twain_ui_free
  std::string given_text;
  int freed = 0;

  STANDIN_API void record(const std::string& call);
  STANDIN_API void record_progress(int event, int value);
  STANDIN_API bool called(const std::string& call);
  // Waits until the display got the event; false when the limit passes.
  STANDIN_API bool wait_progress(int event, std::chrono::seconds limit = std::chrono::seconds(60));
  STANDIN_API void reset();
};

STANDIN_API ui_standin_probe& standin_probe();
