// The intake of scanned pages on the transfer thread.
#include "scanning/ScanIntake.h"

#include "KxImgProc.h"
#include "config/app_config.h"

namespace {

// Writes scanned pages to disk as they arrive, one file per page or several pages through one open
// writer. takePage() takes the cache or the scheme path by the run's mode and queues the name of a
// finished file for the GUI thread to collect. beginRun(), and beginScheme() for a scheme, must
// come before the pages, and closeOpenFile() after the last one. The start index in the intake's
// own copy of the scheme moves on with the numbered files, so param() tells where numbering
// continues.
uint32_t compressionOf(int32_t choice, uint32_t second) {
  if (choice == 1) return 5;  // LZW
  if (choice == 2) return second;
  return 1;
}

}  // namespace

ScanIntake::~ScanIntake() {
  if (m_writer) KxImgFmt_CloseImageWriter(m_writer);
}

void ScanIntake::beginRun(const IntakeRun& run) { m_run = run; }

void ScanIntake::beginScheme(const AquireIntoParam& param) {
  m_param = param;
  // Pending from the start, so the first page that is not blank opens batch 1.
  m_batchPending = true;
  m_batchIndex = 0;
  m_imageCount = 0;
  m_writerPages = 0;
}

KxImgFmtSaveInfo ScanIntake::schemeSaveInfo(const AquireIntoParam& param, uint32_t imageType) {
  // An OCR document starts as an uncompressed TIFF stream the OCR queue reads.
  if (param.ocr) return {100, 1, 100};
  // Choice 2 gives 4 for a binary page and 7 for any other; choice 1 gives 5 for both, and other
  // choices give 1.
  const uint32_t compression = imageType == KXBASE_IMGTYPE_BINARY ? compressionOf(param.tiffCompBW, 4)
                                                                  : compressionOf(param.tiffCompClr, 7);
  return {static_cast<uint32_t>(param.jpegQuality), compression, static_cast<uint32_t>(param.tiffQuality)};
}

void ScanIntake::takePage(KxImage image) {
  // Written before the lock is taken, so the GUI thread collecting names does not wait for the
  // disk.
  const QString name = writePage(image);
  // Taken after every page, a file finished or not: it hands the state the
  // page changed over to the GUI thread.
  const std::lock_guard<std::mutex> lock(m_handOverLock);
  if (!name.isEmpty()) m_finishedFiles << name;
}

QStringList ScanIntake::takeFinishedFiles() {
  const std::lock_guard<std::mutex> lock(m_handOverLock);
  QStringList files;
  // The swap empties the member under the same lock, so each name is delivered once.
  files.swap(m_finishedFiles);
  return files;
}

QString ScanIntake::writePage(KxImage image) {
  KxImageInfo info{};
  KxBase_GetImageInfo(image, &info);
  if (m_run.scanMode == 1 || m_run.scanMode == 2) return takeCachePage(image, info.type);
  // Skipped pages count too, otherwise the alternation would break. The first page is number 1:
  // evenOdd 1 drops pages 2, 4, 6, and evenOdd 2 drops 1, 3, 5.
  const uint32_t n = ++m_imageCount;
  if ((m_param.evenOdd == 1 && n % 2 == 0) || (m_param.evenOdd == 2 && n % 2 == 1)) return {};
  return m_param.multiFile ? takeMultiPage(image, info.type) : takeSinglePage(image, info.type);
}

QString ScanIntake::takeCachePage(KxImage image, uint32_t imageType) {
  const QString name = cacheFileName(m_run.cacheFolder, imageType);
  const KxImgFmtSaveInfo save{100, 5, 0};
  const int rc = KxImgFmt_SaveImage(image, 0, &save, toLocalStdString(name).c_str());
  if (rc != 0) {
    pageFailed("page not written", name, rc);
    return {};
  }
  return name;
}

QString ScanIntake::nextName(const QString& folder) {
  if (m_run.insertMode) return standardiseFileName(insertTempName(m_param.aquireIntoPath, m_param.suffix));
  // startIndex goes in by reference and is moved past names already taken: from 3, with 3 and 4 on
  // disk, it becomes 5.
  return standardiseFileName(
      nextFreeNumberedName(folder, m_param.namePrefix, m_param.startIndex, m_param.digit, m_param.suffix));
}

QString ScanIntake::takeMultiPage(KxImage image, uint32_t imageType) {
  // The file is opened by the first page that passes the filter, so a pass without such a page
  // creates none.
  if (!m_writer) {
    KxBase_CreateDir(toLocalStdString(m_param.aquireIntoPath).c_str());
    const QString name = nextName(m_param.aquireIntoPath);
    const int rc = KxImgFmt_OpenImageWriter(toLocalStdString(name).c_str(), m_param.ocr ? 4 : 0, &m_writer);
    if (rc != 0) {
      m_writer = nullptr;
      pageFailed("file not opened", name, rc);
      return {};
    }
    m_outputFile = name;
  }
  // Worked out for each page, because binary and colour pages can share one file.
  const KxImgFmtSaveInfo save = schemeSaveInfo(m_param, imageType);
  const int rc = KxImgFmt_SaveImageToWriter(m_writer, image, &save);
  if (rc != 0) {
    pageFailed("page not added", m_outputFile, rc);
    return {};
  }
  ++m_writerPages;
  // With multiPages 3 the third page closes the file and the fourth opens the next. Without the
  // custom limit the file stays open until closeOpenFile().
  if (m_param.multiCustom == 1 && m_writerPages >= m_param.multiPages) return finishFile();
  return {};
}

QString ScanIntake::finishFile() {
  const int rc = KxImgFmt_CloseImageWriter(m_writer);
  // The writer, name and page count are reset before the result is checked, so the next page
  // starts a new file even after a failure.
  m_writer = nullptr;
  QString name;
  name.swap(m_outputFile);
  const int pages = m_writerPages;
  m_writerPages = 0;
  // A document that could not be finished leaves no file under its name.
  if (rc != 0) {
    // The whole file is lost, so all the pages added to it count as failed.
    pageFailed("file not finished", name, rc, pages);
    return {};
  }
  if (!m_run.insertMode) ++m_param.startIndex;
  return name;
}

QString ScanIntake::takeSinglePage(KxImage image, uint32_t imageType) {
  QString folder = m_param.aquireIntoPath;
  if (m_param.subFolderByBlank) {
    // A blank page ends its batch; the next page that is not blank opens the next.
    int blank = 0;
    KxImgProc_ImageBlankCheck(image, nullptr, &blank);
    if (!blank) {
      // Pages A, B, blank, blank, C go to batches 1, 1, 1, 1, 2: a blank page stays in the batch
      // it ends, and several in a row open only one new batch. Blank pages ahead of the first
      // other page go to batch 0.
      if (m_batchPending) ++m_batchIndex;
      m_batchPending = false;
    } else {
      m_batchPending = true;
    }
    folder = standardiseFileName(folder + batchFolderName(m_batchIndex) + QLatin1Char('/'));
  }
  if (m_param.subFolderByColor)
    folder = standardiseFileName(folder + m_run.colourFolders.forType(imageType) + QLatin1Char('/'));
  KxBase_CreateDir(toLocalStdString(folder).c_str());
  const QString name = nextName(folder);
  const KxImgFmtSaveInfo save = schemeSaveInfo(m_param, imageType);
  const int rc = KxImgFmt_SaveImage(image, m_param.ocr ? 4 : 0, &save, toLocalStdString(name).c_str());
  if (rc != 0) {
    pageFailed("page not written", name, rc);
    return {};
  }
  if (!m_run.insertMode) ++m_param.startIndex;
  return name;
}

QString ScanIntake::closeOpenFile() {
  // What the last page wrote is handed over here.
  const std::lock_guard<std::mutex> lock(m_handOverLock);
  return m_writer ? finishFile() : QString();
}

void ScanIntake::pageFailed(const char* what, const QString& name, int code, int pages) {
  m_failedPages += pages;
  KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "intake: %s: %s (code 0x%x)", what, name.toUtf8().constData(),
                   static_cast<unsigned>(code));
}
