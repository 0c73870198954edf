// The plain settings and progress windows that stand in for the settings
// interface library when it, or one of its exports, is missing. The driver
// object reaches them only through these interfaces and the maker that a
// windows module registers; where no maker is registered the object shows no
// such window (ui_show_setting answers false, ui_supported false).
//
// Every call only queues work for the window's own thread and returns at
// once: the driver object calls some of them on the driver's event thread
// while holding the route lock, and a window thread that closes a driver
// object waits for that lock. A window calls its event function as the last
// thing it does for an event: the function may delete the window.
#pragma once

#include <sane/sane.h>

#include <memory>
#include <string>

#include "sane_invoker.h"

class scanner;
struct sane_api_table;
namespace gb {
class scanner_cfg;
class sane_config_schm;
}  // namespace gb

// Event function of a window: (event code, context). The codes are
// SCANNER_EVENT_UI_*; the context is the driver object.
typedef int (*fallback_dialog_event)(int event, scanner* context);

// Applies a scheme chosen in the settings window to the device (null: the
// defaults only).
typedef void (*fallback_scheme_function)(gb::sane_config_schm* scheme, scanner* context);

class fallback_progress_window {
 public:
  virtual ~fallback_progress_window() = default;
  virtual void set_event_function(fallback_dialog_event fn, scanner* context) = 0;
  virtual void show() = 0;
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
  // Binds the object's own scheme store and its file, the flag the window
  // raises when the device's options change, and how a chosen scheme is
  // applied.
  virtual void set_config(gb::scanner_cfg* store, const std::string& path, scanner* object,
                          unsigned char* options_changed, fallback_scheme_function apply) = 0;
  virtual void show() = 0;
  virtual host_window_handle window() const = 0;
  virtual bool visible() const = 0;
};

// Makes the windows; one per process, registered by the module that builds
// them.
class fallback_dialogs {
 public:
  virtual ~fallback_dialogs() = default;
  // device_name: the name before its first " - ".
  virtual std::unique_ptr<fallback_setting_window> make_setting(host_window_handle parent,
                                                                const sane_api_table* api,
                                                                SANE_Handle handle, bool with_scan,
                                                                const std::string& device_name) = 0;
  virtual std::unique_ptr<fallback_progress_window> make_progress(host_window_handle owner) = 0;
  virtual bool is_window(host_window_handle window) = 0;
  // A visible top-level window of this process, more than 50 pixels high and
  // wide; null when there is none.
  virtual host_window_handle find_host_window() = 0;
};

// The registered maker, or null.
fallback_dialogs* fallback_dialog_maker();
// Registers the maker (null: none). Only while no driver object exists.
void set_fallback_dialog_maker(fallback_dialogs* maker);
