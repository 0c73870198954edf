// The driver object's side of the settings interface library and of the
// fallback windows: which one shows settings and progress is decided per
// call by the exports that are bound; results of either become the events
// 0x1000 to 0x1003 of the data source.
#include <algorithm>
#include <cstring>

#include "lang.h"
#include "sane_manager.h"
#include "scanner.h"
#include "scanner_cfg.h"
#include "twain_log.h"
#include "twain_ui_binding.h"

namespace {

// The event function of the fallback windows, on the window's thread.
int window_event(int event, scanner* object) { return object->on_ui_event(event); }

void window_applies_scheme(gb::sane_config_schm* scheme, scanner* object) { object->apply_local_scheme(scheme); }

// What the settings dialog reports, as the data source's event; 0 for a
// value it never sends.
int setting_event(ui_result result) {
  switch (result) {
    case UI_RESULT_CLOSE_INDICATOR:
      return SCANNER_EVENT_UI_CLOSE_INDICATOR;
    case UI_RESULT_CANCEL_SCAN:
      return SCANNER_EVENT_UI_CANCEL_SCAN;
    case UI_RESULT_SCAN:
      return SCANNER_EVENT_UI_SCAN;
    case UI_RESULT_CLOSE_SETTING:
      return SCANNER_EVENT_UI_CLOSE_SETTING;
  }
  // Reached by a number outside the enumeration. The callers take 0 as nothing to report and do
  // not call on_ui_event.
  return 0;
}

// The progress display sends only these two.
int progress_event(ui_result result) {
  switch (result) {
    case UI_RESULT_CLOSE_INDICATOR:
      return SCANNER_EVENT_UI_CLOSE_INDICATOR;
    case UI_RESULT_CANCEL_SCAN:
      return SCANNER_EVENT_UI_CANCEL_SCAN;
    default:
      return 0;
  }
}

// Cuts at the first " - ": "Model A - 2" gives "Model A". Without that separator find returns npos
// and the whole name is kept. The result names the scheme file, so devices that differ only after
// the separator share one.
std::string base_name_of(const std::string& device_name) { return device_name.substr(0, device_name.find(" - ")); }

}  // namespace

void scanner::fill_api_table() {
  // Clearing the whole table first is what leaves init and exit null, as they are not assigned
  // below. The windows get the address of this member, not a copy, so it must outlive them.
  api_table_ = sane_api_table{};
  api_table_.get_devices = &sane_rysane_get_devices;
  api_table_.open = &sane_rysane_open;
  api_table_.close = &sane_rysane_close;
  api_table_.get_option_descriptor_ex = &sane_rysane_get_option_descriptor_ex;
  api_table_.control_option_ex = &sane_rysane_control_option_ex;
  api_table_.get_parameters = &sane_rysane_get_parameters;
  api_table_.start = &sane_rysane_start;
  api_table_.read = &sane_rysane_read;
  api_table_.cancel = &sane_rysane_cancel;
  api_table_.set_io_mode = &sane_rysane_set_io_mode;
  api_table_.get_select_fd = &sane_rysane_get_select_fd;
  api_table_.strstatus = &sane_rysane_strstatus;
  api_table_.io_control = &sane_rysane_io_control;
}

bool scanner::ui_show_setting(host_window_handle parent, bool with_scan, bool indicator) {
  values_.clear();
  const bool library = twain_ui().show_setting_ui != nullptr;
  fallback_dialogs* dialogs = library ? nullptr : fallback_dialog_maker();
  // Local schemes are needed only by the fallback window; the library's dialog is shown without
  // them. ui_supported tests the same two conditions, so keep them in step.
  if (!library && !local_schemes_) {
    twain_log::line(1, "No settings window: the settings interface lacks show_setting_ui.\r\n");
    return false;
  }
  if (with_scan) images_.clear();
  if (library) {
    twain_ui().show_setting_ui(handle_, parent, &api_table_, device_name_.c_str(), with_scan,
                               [this](ui_result result) {
                                 if (const int event = setting_event(result)) on_ui_event(event);
                               });
    return true;
  }
  const std::string base_name = base_name_of(device_name_);
  std::unique_ptr<fallback_setting_window> window =
      dialogs->make_setting(parent, &api_table_, handle_, with_scan, base_name);
  window->set_event_function(&window_event, this);
  window->set_config(local_schemes_.get(), config_dir_ + base_name + ".cfg", this, &options_changed_,
                     &window_applies_scheme);
  // The returned pointers are dropped here, which destroys the earlier windows after the lock
  // inside the detach functions is released. A window's destructor may wait for a running report,
  // and that report needs dialog_lock_ in on_ui_event, so destroying under the lock could
  // deadlock.
  detach_setting();
  detach_indicator();
  std::unique_ptr<fallback_progress_window> progress;
  if (indicator) {
    progress = dialogs->make_progress(window->window());
    progress->set_event_function(&window_event, this);
  }
  fallback_setting_window* shown = window.get();
  {
    std::lock_guard<std::mutex> lock(dialog_lock_);
    setting_dialog_ = std::move(window);
    indicator_dialog_ = std::move(progress);
  }
  // Shown only after it is stored and the lock is released: a headless window reports its close at
  // once from another thread, and on_ui_event must then find it in setting_dialog_ to take it
  // away.
  shown->show();
  return true;
}

bool scanner::ui_show_progress(host_window_handle parent, bool indicator) {
  indicator_on_ = indicator;
  // The earlier display's callback is dropped first, so progress does not go on to it when no
  // indicator is wanted or a fallback window takes over.
  set_progress_notify(nullptr);
  if (!indicator) return true;
  if (twain_ui().show_progress_ui) {
    progress_event_callback notify;
    twain_ui().show_progress_ui(
        parent,
        [this](ui_result result) {
          if (const int event = progress_event(result)) on_ui_event(event);
        },
        &notify);
    set_progress_notify(std::move(notify));
    return true;
  }
  fallback_dialogs* dialogs = fallback_dialog_maker();
  host_window_handle owner = nullptr;
  {
    // Held across both calls so that a close event on another thread cannot take the settings
    // window away between the test and the use.
    std::lock_guard<std::mutex> lock(dialog_lock_);
    if (setting_dialog_ && setting_dialog_->visible()) owner = setting_dialog_->window();
  }
  // A visible settings window comes first as owner, then the caller's parent if the maker accepts
  // it as a window, then whatever host window is found. With the headless maker this ends as null.
  if (!owner) owner = dialogs->is_window(parent) ? parent : dialogs->find_host_window();
  std::unique_ptr<fallback_progress_window> window = dialogs->make_progress(owner);
  window->set_event_function(&window_event, this);
  fallback_progress_window* shown = window.get();
  std::unique_ptr<fallback_progress_window> earlier;
  {
    std::lock_guard<std::mutex> lock(dialog_lock_);
    earlier = std::move(indicator_dialog_);
    indicator_dialog_ = std::move(window);
  }
  // Destroyed outside the lock, since its destructor may wait for a report that itself needs
  // dialog_lock_.
  earlier.reset();
  shown->show();
  return true;
}

void scanner::ui_hide() {
  detach_indicator();
  detach_setting();
  // The fallback windows are gone by now; this closes those of the library, with a flag value that
  // covers progress, settings and message box (1 + 2 + 4).
  if (twain_ui().close_ui) twain_ui().close_ui(UI_CLOSE_ALL);
  set_progress_notify(nullptr);
}

bool scanner::ui_supported() { return twain_ui().show_setting_ui || local_schemes_; }

int scanner::get_custom_data(char* buffer, size_t* length) {
  if (!twain_ui().get_config_content) return SCANNER_ERR_NO_DATA;
  if (!length) return SCANNER_ERR_INVALID_PARAMETER;
  char* text = twain_ui().get_config_content(device_name_.c_str(), 0);
  if (!text) return SCANNER_ERR_NO_DATA;
  const size_t size = strlen(text);
  int status = SCANNER_ERR_OK;
  // The strict comparison leaves room for the terminator. For a text of 100 characters, a length
  // of 100 is refused and becomes 104; a second call with 104 copies 101 bytes and sets the length
  // to 100. A null buffer is a way to ask for the size and gets the same status as a short one.
  if (buffer && size < *length) {
    memcpy(buffer, text, size + 1);
    *length = size;
  } else {
    *length = size + 4;
    status = SCANNER_ERR_INSUFFICIENT_MEMORY;
  }
  // Reached on both outcomes, so the text goes back to the library that allocated it even when it
  // was not copied.
  if (twain_ui().twain_ui_free) twain_ui().twain_ui_free(text);
  return status;
}

int scanner::set_custom_data(const char* text) {
  // A lacking export and a null text give the same status as a text the library refuses.
  if (!twain_ui().apply_given_config || !text) return SCANNER_ERR_DATA_DAMAGED;
  return twain_ui().apply_given_config(text, handle_, &api_table_) == 0 ? SCANNER_ERR_OK : SCANNER_ERR_DATA_DAMAGED;
}

int scanner::on_ui_event(int event) {
  // Told before a window is taken away below: from then on only this wait
  // keeps the object alive for the rest of the call.
  struct in_flight {
    scanner& self;
    explicit in_flight(scanner& s) : self(s) {
      std::lock_guard<std::mutex> lock(self.dialog_lock_);
      // One entry per call, not per thread: an event raised from inside another on the same thread
      // adds a second entry, and each destructor erases one.
      self.ui_event_callers_.push_back(std::this_thread::get_id());
    }
    ~in_flight() {
      std::lock_guard<std::mutex> lock(self.dialog_lock_);
      auto& callers = self.ui_event_callers_;
      callers.erase(std::find(callers.begin(), callers.end(), std::this_thread::get_id()));
      self.ui_event_returned_.notify_all();
    }
  } call(*this);
  switch (event) {
    case SCANNER_EVENT_UI_CLOSE_SETTING:
      scanning_ = false;
      // The window may be destroyed here from inside its own report. The headless window allows
      // this because forget does not wait on the reporting thread.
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
    // The progress window is left in place so that it can show the end of the scan; its own close
    // event removes it later.
    case SCANNER_EVENT_SCAN_FINISHED:
      scanning_ = false;
      set_progress_notify(nullptr);
      break;
    default:
      break;
  }
  // The handler runs while call is still in scope, so wait_ui_events also covers the time spent in
  // it.
  return raise_event(event);
}

std::string scanner::choose_device(const std::vector<std::string>& names) {
  sane_manager* manager = sane_manager::instance();
  std::vector<device_candidate> candidates;
  for (const std::string& name : names) {
    SANE_Handle opened = nullptr;
    if (manager->open_device(name.c_str(), &opened) != 0) continue;
    std::string serial;
    read_io_text(opened, IO_CTRL_CODE_GET_SERIAL_NUM, serial);
    // Devices that do not open or give no serial number use up no id: if the second of three names
    // fails, the third gets id 2.
    if (!serial.empty()) candidates.push_back({static_cast<int>(candidates.size()) + 1, name, serial});
    manager->close_device(opened);
  }
  if (candidates.empty()) return std::string();
  if (candidates.size() == 1) return candidates.front().name;
  // Without the export there is no way to ask, so several candidates give the same empty result as
  // a dialog closed without a choice, whose -1 matches no id.
  if (!twain_ui().choose_scanner) return std::string();
  const int chosen = twain_ui().choose_scanner(&candidates);
  for (const device_candidate& candidate : candidates)
    if (candidate.id == chosen) return candidate.name;
  return std::string();
}

void scanner::make_local_schemes() {
  local_schemes_ = ref_holder<gb::scanner_cfg>::adopt(new gb::scanner_cfg(gb::store_form::base64_members));
  local_schemes_->set_translator([](const std::string& text) {
    // A text without a translation comes back as null and is then shown unchanged.
    const char* shown = from_default_language(text.c_str(), nullptr);
    return shown ? std::string(shown) : text;
  });
}

void scanner::load_local_schemes(const std::string& base_name) {
  // Needs make_local_schemes to have run, as local_schemes_ is used unchecked. The path must match
  // the one ui_show_setting passes to set_config.
  local_schemes_->load_file((config_dir_ + base_name + ".cfg").c_str());
}

// Empties the member under the lock and hands the window to the caller, who destroys it after the
// lock is released. With no window the result is null, so repeated calls do no harm.
std::unique_ptr<fallback_progress_window> scanner::detach_indicator() {
  std::lock_guard<std::mutex> lock(dialog_lock_);
  return std::move(indicator_dialog_);
}

std::unique_ptr<fallback_setting_window> scanner::detach_setting() {
  std::lock_guard<std::mutex> lock(dialog_lock_);
  return std::move(setting_dialog_);
}

void scanner::wait_ui_events() {
  std::unique_lock<std::mutex> lock(dialog_lock_);
  const std::thread::id self = std::this_thread::get_id();
  // Entries of the calling thread do not count, otherwise a call from inside an event handler
  // would wait for itself. With callers A and B, a wait on A ends when B has returned; with an
  // empty list it ends at once. An event that starts after the wait has ended is not covered, so
  // the windows must be closed first.
  ui_event_returned_.wait(lock, [&] {
    return std::all_of(ui_event_callers_.begin(), ui_event_callers_.end(),
                       [&](const std::thread::id& caller) { return caller == self; });
  });
}
