// The plain settings and progress windows that stand in for the settings
// interface library when it, or one of its exports, is missing. The driver
// object talks to them only through these interfaces; no implementation is
// built yet, so the object runs without them (its pointers stay null).
//
// Every call only queues work for the window's own thread and returns at
// once: the driver object calls some of them on the driver's event thread
// while holding the route lock, and a window thread that closes a driver
// object waits for that lock.
#pragma once

#include <string>

#include "sane_invoker.h"

class scanner;

// Event function of a window: (event code, context). The codes are
// SCANNER_EVENT_UI_*; the context is the driver object.
typedef int (*fallback_dialog_event)(int event, scanner* context);

class fallback_progress_window {
 public:
  virtual ~fallback_progress_window() = default;
  virtual void set_event_function(fallback_dialog_event fn, scanner* context) = 0;
  virtual void scanning_started() = 0;
  virtual void image_transferred() = 0;
  virtual void image_received() = 0;
  // False when the end could not be queued (the window is going away).
  virtual bool scan_finished(const std::string& text, bool failed) = 0;
};

class fallback_setting_window {
 public:
  virtual ~fallback_setting_window() = default;
  virtual void set_event_function(fallback_dialog_event fn, scanner* context) = 0;
  virtual host_window_handle window() const = 0;
  virtual bool visible() const = 0;
};
