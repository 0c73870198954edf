// What the exports' threads and the GUI thread share: the callers'
// callbacks, the caller's progress notify target and the progress window.
//
// Threads: every field is guarded by lock, which is never held while a
// callback or a window runs; take it before any window's own lock.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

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
  // Counts the settings requests and closes: a report made for an earlier
  // one is dropped.
  unsigned setting_request = 0;
  // The threads inside setting_result now; close_ui waits for them.
  std::vector<std::thread::id> setting_callers;
  std::condition_variable setting_returned;
};

caller_links& links();

// What the progress window reports, forwarded to the caller's callback;
// after UI_RESULT_CLOSE_INDICATOR the callback is dropped. Any thread.
void progress_relay(ui_result result);

// What the settings dialog reports: the dialog is forgotten unless the
// value is UI_RESULT_SCAN, then the caller's callback gets it. GUI thread.
void setting_relay(ui_result result);

// The settings request the caller just made (its callback in setting_result)
// and its number.
unsigned begin_setting_request(ui_result_callback on_result);
// False once the request was closed or replaced: its window is not made.
bool setting_request_current(unsigned request);
// Without a display: the request's window counts as closed at once. Given
// to the caller unless its window was closed or replaced since. Any thread.
void report_setting_closed(unsigned request);
// close_ui of the settings window: its reports stop, and any still running
// on another thread has returned when this does; the caller may let go of
// whatever its callback uses. A call from inside the callback waits for none.
void end_setting_reports();

// The function behind the progress_event_callback that show_progress_ui
// fills: 8 scanning, 10 one image, 12 finished; others are ignored.
void progress_ui_event(int event, void* data, int value);
