// The intake of scanned pages: each page written to its file on the TWAIN library's transfer thread.
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "KxBase.h"
#include "KxImgFmt.h"
#include "dialogs/AquireIntoParam.h"
#include "scanning/intake_names.h"

// How one scan pass writes its pages, taken on the GUI thread when the scan
// command starts it.
struct IntakeRun {
  uint32_t scanMode = 1;    // 1, 2 into the cache; 3 acquire-into; 4 insert from the scanner
  bool insertMode = false;  // pages go in before a thumbnail: temporary names
  QString cacheFolder;
  ColourFolderNames colourFolders;
};

// The state of a scan's intake. The GUI thread sets it before the source is
// enabled and reads or closes it after the end of the scan was reported;
// between the two only the transfer thread touches it. Finished files go to
// the GUI thread through a list under a lock of its own, which the transfer
// thread takes after every page: the GUI thread takes it too before it reads
// the intake, so what the transfer thread wrote is handed over by that lock,
// not only by the order of Qt's event queue. Pages that could not be written
// are logged and counted.
class ScanIntake {
 public:
  ScanIntake() = default;
  ~ScanIntake();
  ScanIntake(const ScanIntake&) = delete;
  ScanIntake& operator=(const ScanIntake&) = delete;

  // GUI thread, no scan under way.
  void beginRun(const IntakeRun& run);
  // A new scheme run: the record, fresh batch state, page filter and writer count.
  void beginScheme(const AquireIntoParam& param);
  // Read after closeOpenFile() at the end of a pass.
  AquireIntoParam& param() { return m_param; }
  const IntakeRun& run() const { return m_run; }

  // Transfer thread: writes the page (lent for this call only). A file this
  // page finished is handed over to takeFinishedFiles().
  void takePage(KxImage image);
  // GUI thread, during a scan too: the files finished since the last call, in order.
  QStringList takeFinishedFiles();

  // GUI thread at the end of a pass: closes a multi-page file still open;
  // its name, or empty when none was open or it could not be finished.
  QString closeOpenFile();

  // The pages not written since the last call.
  int takeFailedPages() { return m_failedPages.exchange(0); }

  // What a scheme page is written with, by its pixel type.
  static KxImgFmtSaveInfo schemeSaveInfo(const AquireIntoParam& param, uint32_t imageType);

 private:
  QString writePage(KxImage image);
  QString takeCachePage(KxImage image, uint32_t imageType);
  QString takeMultiPage(KxImage image, uint32_t imageType);
  QString takeSinglePage(KxImage image, uint32_t imageType);
  QString finishFile();
  // The next file's name in `folder`: numbered, or temporary in insert mode.
  QString nextName(const QString& folder);
  void pageFailed(const char* what, const QString& name, int code, int pages = 1);

  IntakeRun m_run;
  AquireIntoParam m_param;
  bool m_batchPending = true;
  uint32_t m_batchIndex = 0;
  uint32_t m_imageCount = 0;
  int m_writerPages = 0;
  KxImgFmtWriter m_writer = nullptr;
  QString m_outputFile;
  std::atomic<int> m_failedPages{0};
  std::mutex m_handOverLock;
  QStringList m_finishedFiles;  // under m_handOverLock
};
