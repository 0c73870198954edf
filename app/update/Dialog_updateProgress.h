// The download dialog of an upgrade: the package fetched on a worker thread, with a progress bar and a stop button.
#pragma once

#include <QDialog>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

class VersionDll;

namespace Ui {
class Dialog_updateProgress;
}

// Downloads the package URL into the file, then its detached signature (the
// URL + ".sig") into the file + ".sig". Accepted when the worker finished,
// whether the download worked or not (the caller checks the files); closing
// it earlier in any way stops the download and rejects it. A failed or
// stopped download leaves no package behind (the files are written under
// other names and renamed into place only when whole). The worker touches the dialog only
// through the stop flag and the two queued signals; the destructor joins it.
class Dialog_updateProgress : public QDialog {
  Q_OBJECT

 public:
  // sizeLimit: the size the version list gave the package (0: unknown); a
  // download growing past it stops.
  Dialog_updateProgress(VersionDll* versionDll, const QString& url, const QString& fileName,
                        uint64_t sizeLimit, QWidget* parent = nullptr);
  ~Dialog_updateProgress() override;

  void reject() override;

 signals:
  void updateProgress(int value);
  void finish();

 private slots:
  void on_updateProgress(int value);
  void on_finish();
  void on_pushButton_clicked();

 private:
  void threadFunc();
  static int downloadProgressFunc(uint64_t total, uint64_t now, void* param);

  std::unique_ptr<Ui::Dialog_updateProgress> ui;
  VersionDll* m_versionDll;
  const QString m_url;
  const QString m_fileName;
  const uint64_t m_sizeLimit;
  std::atomic<bool> m_stop{false};
  std::thread m_worker;
};
