// The state shared by the exports' threads and the GUI thread, and the two
// functions of the progress window that callers' threads run.
#include "caller_links.h"

#include <QString>

#include <algorithm>

#include "dialog_progress_ui.h"
#include "gui_host.h"
#include "library_owned.h"
#include "manager.h"

caller_links& links() {
  // Kept to the end while report threads or the GUI thread may use it.
  static twainui::library_owned<caller_links> shared;
  return shared.get();
}

void progress_relay(ui_result result) {
  ui_result_callback callback;
  {
    std::lock_guard<std::mutex> guard(links().lock);
    callback = links().progress_result;
    if (result == UI_RESULT_CLOSE_INDICATOR) links().progress_result = nullptr;
  }
  if (callback) callback(result);
}

namespace {

bool among(const std::vector<std::thread::id>& callers, std::thread::id id) {
  return std::find(callers.begin(), callers.end(), id) != callers.end();
}

// Calls the caller's settings callback taken under the lock (with this
// thread counted among its callers); the copy goes before the count does,
// since its code belongs to the caller.
void call_setting_result(std::unique_lock<std::mutex>& guard, ui_result result) {
  ui_result_callback callback = links().setting_result;
  if (!callback) return;
  const std::thread::id self = std::this_thread::get_id();
  links().setting_callers.push_back(self);
  guard.unlock();
  struct returned {
    ui_result_callback& callback;
    std::thread::id self;
    ~returned() {
      callback = nullptr;
      std::lock_guard<std::mutex> relock(links().lock);
      auto& callers = links().setting_callers;
      callers.erase(std::find(callers.begin(), callers.end(), self));
      links().setting_returned.notify_all();
    }
  } done{callback, self};
  callback(result);
}

}  // namespace

void setting_relay(ui_result result) {
  std::unique_lock<std::mutex> guard(links().lock);
  if (result != UI_RESULT_SCAN) links().setting = nullptr;
  call_setting_result(guard, result);
}

unsigned begin_setting_request(ui_result_callback on_result) {
  std::lock_guard<std::mutex> guard(links().lock);
  links().setting_result = std::move(on_result);
  return ++links().setting_request;
}

bool setting_request_current(unsigned request) {
  std::lock_guard<std::mutex> guard(links().lock);
  return links().setting_request == request;
}

void report_setting_closed(unsigned request) {
  std::unique_lock<std::mutex> guard(links().lock);
  if (links().setting_request == request) call_setting_result(guard, UI_RESULT_CLOSE_SETTING);
}

void end_setting_reports() {
  ui_result_callback dropped;
  std::unique_lock<std::mutex> guard(links().lock);
  dropped.swap(links().setting_result);
  ++links().setting_request;
  const std::thread::id self = std::this_thread::get_id();
  // A close from inside the callback waits for none: two reports that each
  // close the window would otherwise wait for each other.
  if (among(links().setting_callers, self)) return;
  links().setting_returned.wait(guard, [] { return links().setting_callers.empty(); });
}

namespace {

// GUI thread: the event reaches the window it was meant for, if that one is
// still open.
void show_progress_event(Dialog_progress_ui* dialog, int event, const QString& text, bool has_text, int value) {
  {
    std::lock_guard<std::mutex> guard(links().lock);
    if (links().progress != dialog) return;
  }
  switch (event) {
    case 8:
      // An empty text: the window's own, in its language.
      emit dialog->scan_status(has_text ? text : QString(), true);
      break;
    case 10:
      emit dialog->image_recived();
      break;
    case 12:
      emit dialog->scan_finish(value, has_text ? text : QString());
      break;
    default:
      break;
  }
}

}  // namespace

void progress_ui_event(int event, void* data, int value) {
  if (event != 8 && event != 10 && event != 12) return;
  const char* raw = static_cast<const char*>(data);
  const bool has_text = raw != nullptr;
  const QString text = has_text ? QString::fromUtf8(raw) : QString();
  Dialog_progress_ui* dialog;
  {
    std::lock_guard<std::mutex> guard(links().lock);
    dialog = links().progress;
  }
  if (!dialog) return;
  Manager* manager = twainui::existing_manager();
  if (!manager) return;
  // From a scan's thread the event goes through the Manager's queue, in
  // order with the window's making and deleting.
  if (manager->on_own_thread())
    show_progress_event(dialog, event, text, has_text, value);
  else
    manager->post([=] { show_progress_event(dialog, event, text, has_text, value); });
}
