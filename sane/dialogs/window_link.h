// What a window object handed to the SANE library shares with its window on
// the UI thread: the event function and whether the object still exists.
#pragma once

#include <condition_variable>
#include <mutex>

#include "dlg_base.h"
#include "fallback_dialogs.h"

struct window_link {
  std::mutex lock;  // fn, context, alive and reporting
  std::condition_variable changed;
  fallback_dialog_event fn = nullptr;
  scanner* context = nullptr;
  bool alive = true;
  bool reporting = false;
  dlg_base* dialog = nullptr;  // UI thread only

  void set_target(fallback_dialog_event function, scanner* object);
  // The object goes away: no report reaches it afterwards. Off the UI thread
  // this waits for a report that is running just then.
  void forget(bool on_ui_thread);
  // The dialogs' event callback; user is the link.
  static void report(int event_code, dlg_base* dialog, void* user);
};
