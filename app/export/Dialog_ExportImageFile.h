// The export progress window: runs the export on a worker thread and tells its result.
#pragma once

#include <QDialog>

#include <atomic>
#include <memory>

#include "KxBase.h"
#include "export/export_worker.h"

namespace Ui {
class Dialog_ExportImageFile;
}

// Starts the worker in the constructor; the caller runs exec. "stop" ends
// the run between pages and waits for the worker; closing the window does
// not stop it (the destructor waits). When the worker ends, the window
// closes and a box titled "tip" says "export succeed" or "export failed: "
// with the code's text. GUI thread only, except the worker.
class Dialog_ExportImageFile : public QDialog {
  Q_OBJECT

 public:
  Dialog_ExportImageFile(const QString& savePath, const QString& saveName, const QString& saveExt, bool saveAsMulti,
                         int jpegQuality, int tiffCompBW, int tiffCompClr, int tiffQuality, bool ocr,
                         const QStringList& files, QWidget* parent = nullptr);
  ~Dialog_ExportImageFile() override;

 signals:
  void updateProgress(int value);
  void finish(int code);

 private slots:
  void on_updateProgress(int value);
  void on_pushButton_clicked();
  void on_finish(int code);

 private:
  static void threadFunc(KxThread thread, void* param);
  void joinWorker();

  std::unique_ptr<Ui::Dialog_ExportImageFile> ui;
  ExportJob m_job;
  std::atomic<int> m_stop{0};
  KxThread m_thread = nullptr;
};
