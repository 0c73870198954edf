// The tests' view of the thumbnail strip's inner state, and files for it to list.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>

#include "KxImgFmt.h"
#include "thumbnails/KxImgThumb.h"
#include "thumbnails/kx_lock_guard.h"

// Opens the strip's private state to the tests and supplies the JPEG files and the waiting they
// need. The probe's functions read the strip directly, apart from scrollBy, which moves it. What
// the loader thread also touches is read under the lock that guards it, the rest without one, so
// the probe belongs on the GUI thread. A test typically lists the files from writePages and then
// polls loaded inside waitFor until the loader has stored its pictures.
struct KxImgThumbProbe {
  static int current(const KxImgThumb& t) { return t.m_current; }
  static int anchor(const KxImgThumb& t) { return t.m_anchor; }
  static int hot(const KxImgThumb& t) { return t.m_hot; }
  static int itemSize(const KxImgThumb& t) { return t.m_itemSize; }
  static int columns(const KxImgThumb& t) { return t.getColumnCount(); }
  static int rows(const KxImgThumb& t) { return t.getRowCount(); }
  static bool hBar(const KxImgThumb& t) { return t.m_bars.hShown; }
  static bool vBar(const KxImgThumb& t) { return t.m_bars.vShown; }
  static bool layoutValid(const KxImgThumb& t) { return t.m_layoutValid; }
  static QRectF extent(const KxImgThumb& t) { return QRectF(QPointF(t.m_x0, t.m_y0), QPointF(t.m_x1, t.m_y1)); }
  static QRect cell(const KxImgThumb& t, int i) { return t.itemCell(i); }
  static bool busy(const KxImgThumb& t) { return t.busy(); }
  static bool markerValid(const KxImgThumb& t) { return t.m_markerValid; }
  static QLine marker(const KxImgThumb& t) { return QLine(t.m_marker[0], t.m_marker[1]); }
  static QMimeData* dragMimeData(const KxImgThumb& t) { return t.dragMimeData(); }
  static void scrollBy(KxImgThumb& t, double dx, double dy) {
    t.moveExtent(dx, dy);
    t.clampScroll();
  }
  // Width and height the loader stored, (0, 0) without a thumbnail.
  static QSize loaded(const KxImgThumb& t, int i) {
    // The loader writes width, height and thumbnail under this lock, so the three are read as one
    // consistent set.
    KxLockGuard guard(t.m_itemLock);
    const auto& item = *t.m_items[size_t(i)];
    return item.thumbnail ? QSize(item.width, item.height) : QSize(0, 0);
  }
  static QSize thumbnailSize(const KxImgThumb& t, int i) {
    KxLockGuard guard(t.m_itemLock);
    const auto& item = *t.m_items[size_t(i)];
    return item.thumbnail ? item.thumbnail->size() : QSize(0, 0);
  }
  static int queued(const KxImgThumb& t) {
    KxLockGuard guard(t.m_queueLock);
    return int(t.m_queue.size());
  }
  // Needs no lock: file names and the vector itself change only on the GUI thread, where the tests
  // run.
  static QStringList names(const KxImgThumb& t) {
    QStringList names;
    for (const auto& item : t.m_items) names << item->fileName;
    return names;
  }
};

namespace thumbtest {

// Processes events until done() holds; false after the limit.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
  QElapsedTimer timer;
  timer.start();
  // The condition is tested before any event is processed, so one that already holds returns at
  // once. Processing events in between lets the loader's queued updateItem reach the strip.
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// A w x h RGB JPEG of one colour, written by the image-format library.
inline bool writeJpeg(const QString& path, int w, int h, uint8_t red = 200, int quality = 80) {
  KxImage image = nullptr;
  if (KxBase_CreateImage(w, h, KXBASE_IMGTYPE_RGB, KXBASE_IMGORIGIN_TOP, &image) != 0) return false;
  KxImageInfo info{};
  uint8_t* data = nullptr;
  KxBase_GetImageInfo(image, &info);
  KxBase_GetImageData(image, &data);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Rows are found through widthStep, since a row may take more bytes than 3 * w. Green grows
      // with x and blue with y: at w = 60 the last column gets 59 * 255 / 60 = 250.
      uint8_t* p = data + size_t(y) * info.widthStep + 3 * x;
      p[0] = red;
      p[1] = uint8_t(x * 255 / w);
      p[2] = uint8_t(y * 255 / h);
    }
  KxImgFmtSaveInfo save{};
  save.jpegQuality = uint32_t(quality);
  const int rc = KxImgFmt_SaveImage(image, 1, &save, QFile::encodeName(path).constData());
  // Released before the result is looked at, so a failed save does not leak the image.
  KxBase_DestroyImage(image);
  return rc == 0;
}

// n JPEG files "page-NNN.jpg" in folder (copies of one page of w x h).
inline QStringList writePages(const QString& folder, int n, int w = 60, int h = 80) {
  QDir().mkpath(folder);
  QStringList names;
  const QString first = folder + "/page-000.jpg";
  if (!writeJpeg(first, w, h)) return {};
  names << first;
  for (int i = 1; i < n; ++i) {
    const QString name = QStringLiteral("%1/page-%2.jpg").arg(folder).arg(i, 3, 10, QChar('0'));
    // QFile::copy refuses to overwrite, so a page left by an earlier run has to go first. Any
    // failure gives an empty list, which callers can tell by its size.
    QFile::remove(name);
    if (!QFile::copy(first, name)) return {};
    names << name;
  }
  return names;
}

}  // namespace thumbtest
