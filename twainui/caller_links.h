// What the exports' threads and the GUI thread share: the callers'
// callbacks, the caller's progress notify target and the progress window.
//
// Threads: every field is guarded by lock, which is never held while a
// callback or a window runs; take it before any window's own lock.
#pragma once

#include <mutex>

#include "twain_ui_api.h"

class Dialog_progress_ui;
class kx_settingdialog;

struct caller_links {
  std::mutex lock;
  Dialog_progress_ui* progress = nullptr;  // set and cleared on the GUI thread
  ui_result_callback progress_result;
  progress_event_callback* progress_notify = nullptr;
  kx_settingdialog* setting = nullptr;  // set and cleared on the GUI thread
  ui_result_callback setting_result;
};

caller_links& links();

// What the progress window reports, forwarded to the caller's callback;
// after UI_RESULT_CLOSE_INDICATOR the callback is dropped. Any thread.
void progress_relay(ui_result result);

// What the settings dialog reports: the dialog is forgotten unless the
// value is UI_RESULT_SCAN, then the caller's callback gets it. GUI thread.
void setting_relay(ui_result result);

// The function behind the progress_event_callback that show_progress_ui
// fills: 8 scanning, 10 one image, 12 finished; others are ignored.
void progress_ui_event(int event, void* data, int value);
