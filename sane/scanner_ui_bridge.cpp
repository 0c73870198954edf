// The driver object's side of the settings interface library and of the
// fallback windows.
//
// Until the bridge is built: the object hands out an empty entry-point
// table, keeps no scheme store of its own, offers no choice among several
// devices (the open then fails with SCANNER_ERR_USER_CANCELED), and has no
// fallback window; the custom-data operations answer as for a
// missing library (266 and 274). The progress display of the library is used.
#include "scanner.h"
#include "twain_ui_binding.h"

bool scanner::ui_show_setting(host_window_handle, bool, bool) {
  values_.clear();
  return true;
}

bool scanner::ui_show_progress(host_window_handle parent, bool indicator) {
  indicator_on_ = indicator;
  set_progress_notify(nullptr);
  if (!indicator || !twain_ui().show_progress_ui) return true;
  // The library fills a callback of ours before it returns; it is swapped in
  // under the progress lock since the driver's threads may be calling it.
  progress_event_callback notify;
  twain_ui().show_progress_ui(
      parent,
      [this](ui_result result) {
        if (result == UI_RESULT_CLOSE_INDICATOR) on_ui_event(SCANNER_EVENT_UI_CLOSE_INDICATOR);
        if (result == UI_RESULT_CANCEL_SCAN) on_ui_event(SCANNER_EVENT_UI_CANCEL_SCAN);
      },
      &notify);
  set_progress_notify(std::move(notify));
  return true;
}

void scanner::ui_hide() {
  detach_indicator();
  detach_setting();
  if (twain_ui().close_ui) twain_ui().close_ui(UI_CLOSE_ALL);
  set_progress_notify(nullptr);
}

bool scanner::ui_supported() { return true; }

int scanner::get_custom_data(char*, size_t*) { return SCANNER_ERR_NO_DATA; }

int scanner::set_custom_data(const char*) { return SCANNER_ERR_DATA_DAMAGED; }

int scanner::on_ui_event(int event) {
  switch (event) {
    case SCANNER_EVENT_UI_CLOSE_SETTING:
      scanning_ = false;
      detach_setting();
      break;
    case SCANNER_EVENT_UI_CLOSE_INDICATOR:
      detach_indicator();
      scanning_ = false;
      set_progress_notify(nullptr);
      break;
    case SCANNER_EVENT_UI_CANCEL_SCAN:
      detach_indicator();
      stop();
      break;
    case SCANNER_EVENT_SCAN_FINISHED:
      scanning_ = false;
      set_progress_notify(nullptr);
      break;
    default:
      break;
  }
  return raise_event(event);
}

std::string scanner::choose_device(const std::vector<std::string>&) { return std::string(); }

void scanner::fill_api_table() { api_table_ = sane_api_table{}; }

void scanner::make_local_schemes() {}

void scanner::load_local_schemes(const std::string&) {}

std::unique_ptr<fallback_progress_window> scanner::detach_indicator() {
  std::lock_guard<std::mutex> lock(dialog_lock_);
  return std::move(indicator_dialog_);
}

std::unique_ptr<fallback_setting_window> scanner::detach_setting() {
  std::lock_guard<std::mutex> lock(dialog_lock_);
  return std::move(setting_dialog_);
}
