// The one Manager of the process: makes, shows and deletes every window of
// the library on its thread, holds the catalogues and relays the windows'
// results to the callers' callbacks.
//
// Threads: the Manager lives on the GUI thread (the private one, or the Qt
// host's); its on_ functions run only there, reached through call(). The
// callers' callbacks and the progress window pointer are shared with the
// exports' threads under caller_links' lock.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTranslator>

#include <functional>
#include <string>

#include "twain_ui_api.h"

class Dialog_progress_ui;
class QMessageBox;
class kx_settingdialog;

class Manager : public QObject {
  Q_OBJECT

 public:
  // qt: the host's Qt application is used; no private GUI thread runs.
  explicit Manager(bool qt);
  ~Manager() override;

  bool shares_host_qt() const { return qt_; }

  // Runs fn on the Manager's thread. wait: runs it at once when already
  // there, else waits for it; otherwise always queued, so a window is never
  // deleted inside its own handler.
  void call(std::function<void()> fn, bool wait);
  // Queues fn on the Manager's thread, whatever thread this is.
  void post(std::function<void()> fn);
  bool on_own_thread() const;

  // Picks the catalogues for the code page of the language library.
  void on_init();
  void on_languageChanged(int code_page);
  // The settings dialog for the device, or the open one shown again.
  void on_createSettingUi(SANE_Handle device, host_window_handle parent, const sane_api_table& api,
                          const std::string& name, bool with_scan);
  void on_createProgressUi(host_window_handle parent);
  void on_createMessageBoxUi(const QString& text);
  void on_deleteSettingUi();
  void on_deleteProgressUi();
  void on_deleteMessageBoxUi();

 protected:
  void customEvent(QEvent* event) override;

 private:
  void load_catalogues(int code_page);
  // The open windows this Manager made, not those of a newer one.
  void delete_own_windows();

  bool qt_;
  QTranslator own_catalogue_;
  QTranslator qt_catalogue_;
  int code_page_ = 0;
  bool installed_ = false;
  bool holds_language_notice_ = false;
  QPointer<QMessageBox> message_box_;
  QPointer<kx_settingdialog> setting_made_;
  QPointer<Dialog_progress_ui> progress_made_;
};
