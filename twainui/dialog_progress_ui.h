// The window that follows one scan: status text, count of received images,
// Cancel Scan while it runs, Close and the total once it ended; it closes
// itself 1000 ms after a scan that succeeded or was cancelled.
//
// Threads: owned by the Manager; GUI thread only, except the three signals,
// which any thread may emit (their slots run queued on the GUI thread), and
// detach(). The close report runs on a report thread 500 ms after Close.
#pragma once

#include <QDialog>
#include <QTimer>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "twain_ui_api.h"
#include "ui_dialog_progress_ui.h"

class Manager;

class Dialog_progress_ui : public QDialog {
  Q_OBJECT

 public:
  // Fills *notify with the function that feeds this window.
  Dialog_progress_ui(Manager* manager, ui_result_callback relay, progress_event_callback* notify,
                     QWidget* parent);
  ~Dialog_progress_ui() override;

  // The owner is gone: from now on nothing is reported. Any thread.
  void detach();

  // Shown again for a new scan: a window whose scan ended (closed, or left
  // open after a failure) goes back to its starting state, so an old end
  // text and total never stand beside the new scan's failure.
  void restart();

 signals:
  void scan_status(QString finishInfo, bool isScanning);
  void scan_finish(int flag, QString finishInfo);
  void image_recived();

 private slots:
  void on_pbtn_cancelScan_clicked();
  void on_pbtn_close_clicked();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // What a pending close report shares with its thread, which may outlive
  // the window.
  struct report_gate {
    std::mutex lock;  // guards detached
    std::condition_variable changed;
    bool detached = false;
  };

  void on_scan_status(const QString& text, bool scanning);
  void on_scan_finish(int flag, const QString& text);
  void on_image_recived();
  // The status label's own texts are translated again on a language change;
  // the driver's texts are not.
  void set_status(const char* source, const QString& shown);
  void show_total();

  Ui::Dialog_progress_ui ui_;
  int received_ = 0;
  int total_ = -1;  // the total shown at the end of the last scan, -1 before
  const char* status_source_ = nullptr;
  Manager* manager_;
  ui_result_callback relay_;
  QTimer close_timer_;
  bool closing_ = false;
  bool ended_ = false;  // a scan's end was shown
  std::shared_ptr<report_gate> gate_;
};
