// The plain settings and progress windows and the message box that stand in
// for the settings interface library when it, or one of its exports, is
// missing. The driver object reaches them only through these interfaces and
// the process's maker: the one a test registered, else the one of the window
// library "libRySaneDialogs.so" beside this library, else (no such library,
// or no display) the headless maker, whose windows show nothing and report
// their end on a thread of their own.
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
  // A message with an OK button; flags as the settings interface's message
  // box takes them.
  virtual void message_box(host_window_handle owner, const std::string& text_utf8, const std::string& caption_utf8,
                           int flags) = 0;
};

// The window library's one export: starts its window thread and answers its
// maker, or null when no display can be opened. log writes one UTF-8 line to
// this library's log.
typedef fallback_dialogs* (*fallback_dialogs_entry)(void (*log)(const char* line_utf8));
#define FALLBACK_DIALOGS_ENTRY "rysane_fallback_dialogs"


// The process's maker, never null: the registered one, else the window
// library's (loaded at the first call), else the headless one.
fallback_dialogs* fallback_dialog_maker();
// Registers a maker (null: back to the window library's or the headless
// one). Only while no driver object exists.
void set_fallback_dialog_maker(fallback_dialogs* maker);
