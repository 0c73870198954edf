// The state shared by the exports' threads and the GUI thread, and the two
// functions of the progress window that callers' threads run.
#include "caller_links.h"

#include <QString>

#include "dialog_progress_ui.h"

caller_links& links() {
  // Never destroyed: report threads may still use it while the process ends.
  static caller_links* shared = new caller_links;
  return *shared;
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

void setting_relay(ui_result result) {
  ui_result_callback callback;
  {
    std::lock_guard<std::mutex> guard(links().lock);
    if (result != UI_RESULT_SCAN) links().setting = nullptr;
    callback = links().setting_result;
  }
  if (callback) callback(result);
}

void progress_ui_event(int event, void* data, int value) {
  const char* text = static_cast<const char*>(data);
  // The lock keeps the window from being deleted while a signal is queued.
  std::lock_guard<std::mutex> guard(links().lock);
  Dialog_progress_ui* dialog = links().progress;
  if (!dialog) return;
  switch (event) {
    case 8:
      emit dialog->scan_status(text ? QString::fromUtf8(text) : Dialog_progress_ui::tr("Start scan..."), true);
      break;
    case 10:
      emit dialog->image_recived();
      break;
    case 12:
      emit dialog->scan_finish(value, text ? QString::fromUtf8(text) : Dialog_progress_ui::tr("Scan completed"));
      break;
    default:
      break;
  }
}
