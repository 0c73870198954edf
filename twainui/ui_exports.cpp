// The exports that show or close windows: each hands its request to the
// Manager on the GUI thread; without a display they answer as cancelled.
#include <QCoreApplication>
#include <QString>

#include "KxBase.h"
#include "RyTwainUI.h"
#include "dialog_progress_ui.h"
#include "gui_host.h"
#include "manager.h"
#include "caller_links.h"

#define TWAINUI_EXPORT extern "C" __attribute__((visibility("default")))

TWAINUI_EXPORT int show_setting_ui(SANE_Handle device, host_window_handle parent, const sane_api_table* api,
                                   const char* device_name, bool with_scan, ui_result_callback on_result) {
  Manager* manager = twainui::start_gui();
  const unsigned request = begin_setting_request(std::move(on_result));
  if (!manager || !api) {
    // Reported as a closed dialog, from outside this call; close_ui drops
    // the report when it comes first.
    twainui::run_report_thread([request] { report_setting_closed(request); });
    return 0;
  }
  const sane_api_table table = *api;
  const std::string name = device_name ? device_name : "";
  manager->call(
      [=] {
        // Closed before it came up (the caller may have let the device go),
        // or the process is ending: the window is not made.
        if (setting_request_current(request) && twainui::existing_manager())
          manager->on_createSettingUi(device, parent, table, name, with_scan);
      },
      false);
  return 0;
}

TWAINUI_EXPORT int show_progress_ui(host_window_handle parent, ui_result_callback on_result,
                                    progress_event_callback* notify) {
  Manager* manager = twainui::start_gui();
  // Without a window the notify target stays empty: the scan's end then
  // reaches the caller directly.
  if (!manager) return 0;
  {
    std::lock_guard<std::mutex> guard(links().lock);
    links().progress_result = std::move(on_result);
    links().progress_notify = notify;
  }
  manager->call([manager, parent] { manager->on_createProgressUi(parent); }, true);
  return 0;
}

TWAINUI_EXPORT int show_messagebox_ui(host_window_handle, int, const char* text, int) {
  const QString shown = QString::fromUtf8(text ? text : "");
  Manager* manager = twainui::start_gui();
  if (!manager) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "RyTwainUI message: %s", text ? text : "");
    return 0;
  }
  manager->call([manager, shown] { manager->on_createMessageBoxUi(shown); }, true);
  return 0;
}

TWAINUI_EXPORT int close_ui(int flags) {
  // With windows or without: once this returns, the closed settings window
  // reports nothing more, and the caller may free what its callback uses.
  if (flags & UI_CLOSE_SETTING) end_setting_reports();
  if (Manager* manager = twainui::existing_manager()) {
    if (flags & UI_CLOSE_PROGRESS) manager->call([manager] { manager->on_deleteProgressUi(); }, false);
    // The settings window reads the caller's option descriptors and calls
    // its table: closed from another thread, it is gone when this returns,
    // since the caller may close the device and unload its library next. On
    // the GUI thread it goes after the handler that closed it. Our private
    // GUI thread never waits for a caller; a Qt host's thread may, so there
    // the close stays queued.
    const bool wait = !manager->on_own_thread() && twainui::current_mode() == twainui::gui_mode::private_thread;
    if (flags & UI_CLOSE_SETTING) manager->call([manager] { manager->on_deleteSettingUi(); }, wait);
    if (flags & UI_CLOSE_MESSAGE_BOX) manager->call([manager] { manager->on_deleteMessageBoxUi(); }, false);
  }
  if (flags == -1) {
    {
      // The caller's tie ends now, on its own thread: nothing reaches it later.
      std::lock_guard<std::mutex> guard(links().lock);
      links().progress_result = nullptr;
      links().progress_notify = nullptr;
      if (links().progress) links().progress->detach();
    }
    twainui::release_shared_manager();
    // The host unloads us next (the SANE library does at every uninitialize).
    twainui::end_report_threads();
  }
  return 0;
}

TWAINUI_EXPORT void pump_ui_message() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}
