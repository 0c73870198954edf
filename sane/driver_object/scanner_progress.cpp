// What the driver object tells outside itself: the data source's event
// handler, the progress callback of the settings interface, and messages.
#include <algorithm>

#include "fallback_dialogs.h"
#include "lang.h"
#include "scanner.h"
#include "twain_log.h"
#include "twain_ui_binding.h"

// Once it returns, the handler it replaced is called no more: a call running
// on another thread (a window's report) has returned. A call on this thread
// (the handler itself lets the object go) is not waited for.
void scanner::set_event_callback(scanner_event_handler handler, void* param) {
  std::unique_lock<std::mutex> lock(handler_lock_);
  event_handler_ = handler;
  event_param_ = param;
  const std::thread::id self = std::this_thread::get_id();
  handler_returned_.wait(lock, [&] {
    for (const std::thread::id& caller : handler_callers_)
      if (caller != self) return false;
    return true;
  });
}

int scanner::raise_event(int event) {
  scanner_event_handler handler;
  void* param;
  const std::thread::id self = std::this_thread::get_id();
  {
    std::lock_guard<std::mutex> lock(handler_lock_);
    handler = event_handler_;
    param = event_param_;
    if (!handler) return 0;
    handler_callers_.push_back(self);
  }
  const int result = handler(event, param);
  // Told under the lock: the waiter may destroy this object as soon as it
  // sees the call gone.
  std::lock_guard<std::mutex> lock(handler_lock_);
  handler_callers_.erase(std::find(handler_callers_.begin(), handler_callers_.end(), self));
  handler_returned_.notify_all();
  return result;
}

void scanner::set_progress_notify(progress_event_callback notify) {
  progress_event_callback old;
  {
    std::lock_guard<std::mutex> lock(progress_lock_);
    old.swap(progress_notify_);
    progress_notify_ = std::move(notify);
  }
}

bool scanner::notify_progress(int event, void* data, int value) {
  progress_event_callback notify;
  {
    std::lock_guard<std::mutex> lock(progress_lock_);
    notify = progress_notify_;
  }
  if (!notify) return false;
  notify(event, data, value);
  return true;
}

host_window_handle scanner::find_host_window() { return fallback_dialog_maker()->find_host_window(); }

void scanner::show_message(host_window_handle owner, int code, const std::string& text_utf8,
                           const char* caption_default_language, int flags) {
  if (twain_ui().show_messagebox_ui) {
    twain_ui().show_messagebox_ui(owner, code, text_utf8.c_str(), flags);
    return;
  }
  const char* caption = from_default_language(caption_default_language, nullptr);
  twain_log::line(1, "%s: %s\r\n", caption, text_utf8.c_str());
  fallback_dialog_maker()->message_box(owner, text_utf8, caption, flags);
}
