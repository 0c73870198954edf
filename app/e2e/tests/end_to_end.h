// The program as its entry point starts it on a real X server, the local update server and the emulated scanner of the end-to-end flows.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <cstdio>
#include <memory>

#include "config/app_config.h"
#include "lang.h"
#include "mainwindow/MainWindow.h"
#include "modal_driver.h"
#include "scanning/scan_checks.h"
#include "startup/language.h"
#include "twain_session.h"
#include "update_server_fixture.h"

namespace endtoend {

inline QString run(const QString& program, const QStringList& arguments, int* code = nullptr) {
  QProcess p;
  p.start(program, arguments);
  p.waitForFinished(60000);
  if (code) *code = p.exitCode();
  return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// The screen as a person sees it, into the screenshot folder.
inline void shoot(const QString& name) {
  const QString folder = qEnvironmentVariable("KX_SCREENSHOT_DIR");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  QApplication::processEvents();
  EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/end_to_end_" + name + ".png"));
}

// A text of the main window as the installed catalogue shows it.
inline QString shown(const char* source) { return QCoreApplication::translate("MainWindow", source); }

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
  void plug(const nlohmann::json& device) {
    ds_test::prepare_environment("");
    // A user's machine has no debug.cfg: the stack speaks the program's language.
    std::remove((ds_test::data_folder() + "/config/debug.cfg").c_str());
    kxsim::reset();
    ASSERT_TRUE(kxsim::plug(device));
  }
  void plug(int sheets) { plug(ds_test::fremo_device(sheets, true)); }
  // The close is reported: one "/api/behaviors" with "power_off":1.
  void expectCloseReported() {
    int closes = 0;
    for (const auto& request : requests())
      if (request.path == "/api/behaviors" && request.body.find(R"("power_off":1)") != std::string::npos) ++closes;
    EXPECT_EQ(closes, 1);
  }
};

}  // namespace endtoend
