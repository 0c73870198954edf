// The program end to end on a real X server: start in a fresh folder, scan over the whole road into the cache, export everything to one PDF, close with cached pages.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImageReader>
#include <QLineEdit>
#include <QMenuBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>

#include "config_file.h"
#include "end_to_end.h"
#include "file_dialog_steps.h"
#include "main_window_probe.h"
#include "progress_modal.h"

namespace {

using namespace endtoend;

constexpr int kScanLimitMs = 120000;

// A fresh folder in each language: the window's title and menus in that
// language, the language remembered, and the close question asked in it.
TEST_F(EndToEnd, StartsInAFreshHomeInEitherLanguage) {
  struct Row {
    const char* argument;
    const char* language;
    const char* title;
    const char* fileMenu;
    const char* question;
  };
  for (const Row& row : {Row{"-language=english", "english", "Dornell Scribant EX V1.0", "File", "Are you sure to close?"},
                         Row{"-language=xx", "chinese", "Dornell Scribant EX 扫描软件", "文件", nullptr}}) {
    SCOPED_TRACE(row.language);
    dialogtest::removeConfig();
    plug(1);
    Program program(row.argument);
    EXPECT_EQ(program.window().windowTitle(), row.title);
    const QList<QAction*> menus = program.window().menuBar()->actions();
    ASSERT_FALSE(menus.isEmpty());
    EXPECT_EQ(menus.first()->text().remove('&').section('(', 0, 0), row.fileMenu);
    for (QAction* menu : menus) EXPECT_FALSE(menu->text().startsWith("menu_")) << menu->text().toStdString();
    EXPECT_EQ(getConfigString("global", "language", ""), row.language);
    shoot(QString("idle_%1").arg(row.language));
    const QString question = row.question ? row.question : QCoreApplication::translate("MainWindow", "Are you sure to close?");
    apptest::answerNextMessageBox(QCoreApplication::translate("MainWindow", "tips"), question, QMessageBox::Yes);
    EXPECT_TRUE(program.close());
    EXPECT_TRUE(apptest::modalsAnswered());
  }
}

// Five duplex sheets over the whole road become ten cached pages and ten
// thumbnails; all of them exported as one PDF; closing asks about the unsaved
// pages, removes the cache and reports the close.
TEST_F(EndToEnd, ScanFiveDuplexSheetsExportOnePdfAndCloseWithCachedPages) {
  dialogtest::removeConfig();
  plug(5);
  Program program("-language=english");
  MainWindow& window = program.window();
  ASSERT_TRUE(MainWindowProbe::devUser(window)) << "the one source opens at start";

  // A screenshot while the pages come in.
  bool shotScanning = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!shotScanning && MainWindowProbe::scanning(window) && MainWindowProbe::pages(window).size() >= 2) {
      shotScanning = true;
      shoot("scanning_english");
    }
  });
  watch.start(20);
  apptest::answerNextMessageBox("Prompt", "This scan is complete. Do you want to continue scanning?", QMessageBox::No,
                                kScanLimitMs);
  QElapsedTimer scan;
  scan.start();
  program.trigger("act_acquire");
  ASSERT_TRUE(apptest::modalsAnswered(kScanLimitMs));
  // The figure bench/README.md keeps beside scanimage on the same scenario.
  std::printf("end to end: %d pages in %.1f s, %.0f pages per minute\n", int(MainWindowProbe::pages(window).size()),
              scan.elapsed() / 1000.0, MainWindowProbe::pages(window).size() * 60000.0 / scan.elapsed());
  watch.stop();
  EXPECT_FALSE(MainWindowProbe::scanning(window));
  EXPECT_TRUE(shotScanning);

  const QStringList pages = MainWindowProbe::pages(window);
  ASSERT_EQ(pages.size(), 10);
  const QString cache = getCachePath();
  const QStringList cached = QDir(cache).entryList({"*.jpg"}, QDir::Files);
  EXPECT_EQ(cached.size(), 10) << cache.toStdString();
  for (const QString& page : pages) {
    EXPECT_TRUE(page.startsWith(cache)) << page.toStdString();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}\\.jpg$").match(QFileInfo(page).fileName()).hasMatch()) << page.toStdString();
  }
  shoot("document_english");

  // Everything into one PDF.
  const QString out = dialogtest::freshFolder("export");
  apptest::onNextModal([&](QWidget* dialog) {
    dialogtest::chooseFilter(*dialog, 7);
    ASSERT_EQ(dialogtest::files(*dialog)->selectedNameFilter().right(6), "*.pdf)");
    dialog->findChild<QRadioButton*>("radio_allPages")->setChecked(true);
    dialog->findChild<QCheckBox*>("check_saveAsMulti")->setChecked(true);
    dialogtest::files(*dialog)->setDirectory(out);
    dialogtest::files(*dialog)->findChild<QLineEdit*>("exportNameEdit")->setText("all");
    apptest::clickButton(dialogtest::files(*dialog), QDialogButtonBox::AcceptRole);
  });
  exporttest::answerProgressThenBox("tip", "export succeed");
  program.trigger("act_Export");
  ASSERT_TRUE(apptest::modalsAnswered(60000));
  const QString pdf = out + "/all.pdf";
  int code = -1;
  const QString check = run("qpdf", {"--check", pdf}, &code);
  EXPECT_EQ(code, 0) << check.toStdString();
  EXPECT_TRUE(run("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+10\\n")));
  // pdfimages -list rows after two heading lines: page num type width height ...
  const QStringList rows = run("pdfimages", {"-list", pdf}).split('\n', Qt::SkipEmptyParts).mid(2);
  ASSERT_EQ(rows.size(), 10);
  for (int i = 0; i < rows.size(); ++i) {
    const QStringList columns = rows[i].simplified().split(' ');
    const QSize size = QImageReader(pages[i]).size();
    EXPECT_EQ(columns.value(3).toInt(), size.width()) << rows[i].toStdString();
    EXPECT_EQ(columns.value(4).toInt(), size.height()) << rows[i].toStdString();
  }

  apptest::answerNextMessageBox("Question", "There are pictures that have not been saved.\nAre you sure to close?",
                                QMessageBox::Yes);
  ASSERT_TRUE(program.close());
  EXPECT_TRUE(apptest::modalsAnswered());
  EXPECT_FALSE(QFileInfo::exists(cache)) << cache.toStdString();
  EXPECT_TRUE(QFileInfo::exists(pdf));
  expectCloseReported();
}

}  // namespace
