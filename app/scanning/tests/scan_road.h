// The main window's scans over the real road in tests: an emulated scanner plugged per test, commands triggered, the pass's questions answered.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>

#include "KxImgFmt.h"
#include "mainwindow/MainWindow.h"
#include "modal_driver.h"
#include "page_images.h"
#include "scanning/scan_checks.h"
#include "scheme_paths.h"
#include "twain_session.h"

namespace scanroad {

constexpr int kScanLimitMs = 240000;
inline const QString kContinue = "This scan is complete. Do you want to continue scanning?";

// Every page of a multi-page file, as top-down RGB rows.
inline std::vector<ds_test::page> loadPages(const QString& file) {
  std::vector<ds_test::page> pages;
  KxImgFmtReader reader = nullptr;
  if (KxImgFmt_OpenImageReader(file.toUtf8().constData(), 0, &reader)) return pages;
  uint32_t count = 0;
  KxImgFmt_GetImagePageCount(reader, &count);
  for (uint32_t i = 0; i < count; ++i) {
    KxImage image = nullptr;
    if (KxImgFmt_LoadImageFromReader(reader, i, nullptr, KXBASE_IMGTYPE_RGB, KXBASE_IMGORIGIN_TOP, &image)) break;
    KxImageInfo info{};
    uint8_t* data = nullptr;
    KxBase_GetImageInfo(image, &info);
    KxBase_GetImageData(image, &data);
    const std::vector<uint8_t> rows(data, data + static_cast<size_t>(info.widthStep) * info.height);
    pages.push_back(ds_test::from_rows(rows, static_cast<int>(info.width), static_cast<int>(info.height), 3,
                                       info.widthStep));
    KxBase_DestroyImage(image);
  }
  KxImgFmt_CloseImageReader(reader);
  return pages;
}

inline void trigger(MainWindow& window, const char* action) {
  QAction* a = window.findChild<QAction*>(action);
  ASSERT_TRUE(a) << action;
  a->setEnabled(true);
  a->trigger();
}

// The end of a scan pass: the continue question, in the language of the
// installed catalogue. (The source's progress window comes and closes
// itself; the tests leave it alone.)
inline void armPass(QMessageBox::StandardButton continueAnswer) {
  apptest::answerNextMessageBox(QCoreApplication::translate("MainWindow", "Prompt"),
                                QCoreApplication::translate("MainWindow", kContinue.toUtf8().constData()),
                                continueAnswer, kScanLimitMs);
}

// The source's progress window while it is shown.
inline QWidget* progressWindow() {
  for (QWidget* w : QApplication::allWidgets())
    if (w->isVisible() && QLatin1String(w->metaObject()->className()) == QLatin1String("Dialog_progress_ui")) return w;
  return nullptr;
}

// Waits until every armed answer was used. A scan that ended by a fault
// leaves the source's progress window open with the fault's text until the
// user closes it (only then does the scan end): that is done here.
inline bool scansAnswered() {
  QElapsedTimer waited;
  waited.start();
  bool answered = false;
  while (!(answered = apptest::modalsAnswered(20)) && waited.elapsed() < kScanLimitMs) {
    QWidget* progress = progressWindow();
    QPushButton* close = progress ? progress->findChild<QPushButton*>("pbtn_close") : nullptr;
    if (!close || !close->isVisible()) continue;
    close->click();
  }
  return answered;
}

// Every test opens a fresh window over a freshly plugged emulated scanner.
class ScanRoad : public ::testing::Test {
 protected:
  void plug(const nlohmann::json& device) {
    ds_test::prepare_environment("");
    kxsim::reset();
    ASSERT_TRUE(kxsim::plug(device));
  }
  void TearDown() override {
    setFreeSpaceProbe([](const QString&) { return qint64(2) << 30; });
    kxsim::reset();
    flushDeferredDeletes();
    // The devices' saved schemes a test wrote: the next test's device starts from its defaults.
    QDir(QString::fromStdString(gb::scheme_config_folder())).removeRecursively();
  }
  // The settings library lets its window manager go with a deferred delete
  // when the source closes; in the program the event loop runs it at once.
  // Left pending, it would take the next window's progress window with it.
  static void flushDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  void SetUp() override {
    apptest::ignoreModalClass("Dialog_progress_ui");
    // The test machine's own disk may be short of 1 GiB.
    setFreeSpaceProbe([](const QString&) { return qint64(2) << 30; });
  }
};

}  // namespace scanroad
