// The close of the main window is reported to the update server, and sent before the window has gone.
#include <gtest/gtest.h>

#include <QMessageBox>

#include <QElapsedTimer>

#include <chrono>
#include <memory>
#include <thread>

#include "mainwindow/MainWindow.h"
#include "mainwindow/tests/main_window_probe.h"
#include "modal_driver.h"
#include "startup/language.h"
#include "update_server_fixture.h"

namespace {

using CloseReport = kx::version::test::UpdateServer;

TEST_F(CloseReport, ClosingTheWindowReportsItBeforeTheWindowHasGone) {
  reply("/api/ver/setting",
        R"({"code":1,"data":{"collapse_switch":1,"report_switch":1,"device_info_switch":1}})");
  const Translators translators("english");
  auto window = std::make_unique<MainWindow>("english");
  window->show();
  // The update library reads its switches first; the reports need them.
  ASSERT_TRUE(MainWindowProbe::reportSwitchOn(*window));
  apptest::answerNextMessageBox("Tips", "Are you sure to close?", QMessageBox::Yes);
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(apptest::modalsAnswered());
  window.reset();

  const auto log = requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].path, "/api/behaviors");
  EXPECT_NE(log[1].body.find(R"("power_off":1)"), std::string::npos) << log[1].body;
}

}  // namespace
