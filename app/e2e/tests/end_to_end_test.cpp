// The program end to end on a real X server: start in a fresh folder, scan over the whole road into the cache, export everything to one PDF, close with cached pages.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImageReader>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "config/app_config.h"
#include "config_file.h"
#include "file_dialog_steps.h"
#include "lang.h"
#include "main_window_probe.h"
#include "mainwindow/MainWindow.h"
#include "modal_driver.h"
#include "progress_modal.h"
#include "scanning/scan_checks.h"
#include "startup/language.h"
#include "twain_session.h"
#include "update_server_fixture.h"

namespace {

constexpr int kScanLimitMs = 120000;

QString run(const QString& program, const QStringList& arguments, int* code = nullptr) {
  QProcess p;
  p.start(program, arguments);
  p.waitForFinished(60000);
  if (code) *code = p.exitCode();
  return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// The screen as a person sees it, into the screenshot folder.
void shoot(const QString& name) {
  const QString folder = qEnvironmentVariable("KX_SCREENSHOT_DIR");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  QApplication::processEvents();
  EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/end_to_end_" + name + ".png"));
}

// The program as its entry point starts it: language from the command line,
// remembered in "config.ini", catalogues and code page, the window shown.
class Program {
 public:
  explicit Program(const QString& argument)
      : language_(chooseLanguage(getConfigString("global", "language", "chinese"), {"DornellScan2", argument})),
        translators_((setConfigString("global", "language", language_), language_)) {
    lang_initialize(0);
    lang_set_code_page(codePageOf(language_));
    window_ = std::make_unique<MainWindow>(language_);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    window_->move((screen.width() - window_->width()) / 2, (screen.height() - window_->height()) / 2);
    window_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }
  MainWindow& window() { return *window_; }
  void trigger(const char* name) {
    QAction* action = window_->findChild<QAction*>(name);
    ASSERT_TRUE(action) << name;
    ASSERT_TRUE(action->isEnabled()) << name;
    action->trigger();
  }
  // Closes the window as the user does; false when it stayed open.
  bool close() {
    const bool closed = window_->close();
    if (closed) window_.reset();
    return closed;
  }

 private:
  QString language_;
  Translators translators_;
  std::unique_ptr<MainWindow> window_;
};

class EndToEnd : public kx::version::test::UpdateServer {
 protected:
  void SetUp() override {
    UpdateServer::SetUp();
    reply("/api/ver/setting",
          R"({"code":1,"data":{"collapse_switch":1,"report_switch":1,"device_info_switch":1}})");
    apptest::ignoreModalClass("Dialog_progress_ui");
    // The test machine's own disk may be short of the 1 GiB a scan asks for.
    setFreeSpaceProbe([](const QString&) { return qint64(2) << 30; });
  }
  void TearDown() override {
    kxsim::reset();
    UpdateServer::TearDown();
  }
  void plug(int sheets) {
    ds_test::prepare_environment("");
    kxsim::reset();
    ASSERT_TRUE(kxsim::plug(ds_test::fremo_device(sheets, true)));
  }
  // The close is reported: one "/api/behaviors" with "power_off":1.
  void expectCloseReported() {
    int closes = 0;
    for (const auto& request : requests())
      if (request.path == "/api/behaviors" && request.body.find(R"("power_off":1)") != std::string::npos) ++closes;
    EXPECT_EQ(closes, 1);
  }
};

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
