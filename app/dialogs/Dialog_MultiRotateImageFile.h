// The multiple rotation progress window: turns files on a worker thread and reports each one saved.
#pragma once

#include <QDialog>
#include <QStringList>

#include <atomic>
#include <memory>

#include "KxBase.h"

namespace Ui {
class Dialog_MultiRotateImageFile;
}

// Starts the worker in the constructor; the caller connects
// refreshImageFile and runs exec. "stop" ends the run before the next file
// (the window closes when the worker's result arrives); closing the window
// stops and waits at once. The result box titled "tip" says "operation
// success" or "multirotate operation failed: " with the code's text.
class Dialog_MultiRotateImageFile : public QDialog {
  Q_OBJECT

 public:
  Dialog_MultiRotateImageFile(const QStringList& files, int rotation, QWidget* parent = nullptr);
  ~Dialog_MultiRotateImageFile() override;

 signals:
  void updateProgress(int value);
  void updateImageFile(const QString& fileName);
  void finish(int result);
  // A file was turned and saved: its thumbnail is out of date.
  void refreshImageFile(const QString& fileName);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private slots:
  void on_updateProgress(int value);
  void on_updateImageFile(const QString& fileName);
  void on_finish(int result);
  void on_pushButton_clicked();

 private:
  static void threadFunc(KxThread thread, void* param);
  void stopWorker();

  std::unique_ptr<Ui::Dialog_MultiRotateImageFile> ui;
  QStringList fileList;
  int rotation = 0;
  std::atomic<bool> stopRequested{false};
  KxThread m_thread = nullptr;
};
