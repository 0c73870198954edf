#include "ui_standin_probe.h"

#include <algorithm>

void ui_standin_probe::record(const std::string& call) {
  std::lock_guard<std::mutex> guard(lock);
  calls.push_back(call);
  changed.notify_all();
}

void ui_standin_probe::record_progress(int event, int value) {
  std::lock_guard<std::mutex> guard(lock);
  progress_events.emplace_back(event, value);
  changed.notify_all();
}

bool ui_standin_probe::called(const std::string& call) {
  std::lock_guard<std::mutex> guard(lock);
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

bool ui_standin_probe::wait_progress(int event, std::chrono::seconds limit) {
  std::unique_lock<std::mutex> guard(lock);
  // An event recorded before the call counts too, so the wait then returns at once.
  return changed.wait_for(guard, limit, [&] {
    return std::any_of(progress_events.begin(), progress_events.end(),
                       [&](const std::pair<int, int>& e) { return e.first == event; });
  });
}

void ui_standin_probe::reset() {
  // Filled by swapping under the lock but destroyed after it is released, so a destructor of
  // something the callbacks captured can call the probe without a deadlock.
  ui_result_callback setting, progress;
  {
    std::lock_guard<std::mutex> guard(lock);
    calls.clear();
    choose_answer = -1;
    has_content = false;
    content.clear();
    given_answer = 0;
    candidates.clear();
    applied_device.clear();
    applied_handle = nullptr;
    table = sane_api_table{};
    product_id = -1;
    option_by_name.clear();
    setting_handle = nullptr;
    setting_parent = nullptr;
    setting_device.clear();
    with_scan = false;
    setting.swap(setting_result);
    progress.swap(progress_result);
    progress_events.clear();
    messages.clear();
    given_text.clear();
    freed = 0;
  }
}

ui_standin_probe& standin_probe() {
  static ui_standin_probe probe;
  return probe;
}
