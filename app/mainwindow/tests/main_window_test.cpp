// Tests of the main window in this process: its texts in both languages, its commands and its closing.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <cstdlib>

#include "config/app_config.h"
#include "mainwindow/MainWindow.h"
#include "main_window_probe.h"
#include "modal_driver.h"
#include "startup/language.h"
#include "views/KxImgView.h"

namespace {

using apptest::answerNextMessageBox;
using apptest::modalsAnswered;

const QRegularExpression kIdentifier(QStringLiteral("^(act|menu)_|^menuRotate$|^default_setting$"));

QStringList menuTitles(MainWindow& window) {
  QStringList titles;
  for (QAction* action : window.menuBar()->actions()) titles << action->text();
  return titles;
}

// Every text of an action or menu a user can meet in the window.
void expectNoIdentifierShown(MainWindow& window) {
  for (QAction* action : window.findChildren<QAction*>()) {
    if (action->isSeparator() || action->objectName().isEmpty()) continue;
    SCOPED_TRACE(action->objectName().toStdString());
    EXPECT_FALSE(action->text().isEmpty());
    EXPECT_FALSE(kIdentifier.match(action->text()).hasMatch()) << action->text().toStdString();
  }
  for (QMenu* menu : window.findChildren<QMenu*>())
    EXPECT_FALSE(kIdentifier.match(menu->title()).hasMatch()) << menu->title().toStdString();
}

TEST(MainWindowTexts, EnglishMenusAndTitle) {
  const Translators translators("english");
  EXPECT_EQ(translators.installed(), QStringList{"Scanner_zh_EN.qm"});
  MainWindow window("english");
  EXPECT_EQ(window.windowTitle(), "Dornell Scribant EX V1.0");
  EXPECT_EQ(menuTitles(window),
            (QStringList{"File", "Scan", "View", "Page", "Image", "User", "Information"}));
  EXPECT_EQ(window.findChild<QAction*>("act_open")->text(), "Open...");
  EXPECT_EQ(window.findChild<QMenu*>("menu_language")->title(), "Language");
  EXPECT_TRUE(window.findChild<QAction*>("act_English")->isChecked());
  EXPECT_FALSE(window.findChild<QAction*>("act_simpCN")->isChecked());
  EXPECT_EQ(window.findChild<QAction*>("act_simpCN")->text(), QStringLiteral("简体中文"));
  EXPECT_EQ(window.findChild<QLabel*>("lbl_devSts")->text(),
            "Please go to 'Menu Bar ->Scan' to select a device");
  EXPECT_EQ(window.findChild<QLabel*>("lbl_size")->text(), "Resolution");
  expectNoIdentifierShown(window);
}

TEST(MainWindowTexts, ChineseMenusTitleAndQtsOwnButtons) {
  const Translators translators("chinese");
  EXPECT_EQ(translators.installed(), (QStringList{"qt_zh_CN.qm", "Scanner_zh_CN.qm"}));
  MainWindow window("chinese");
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Dornell Scribant EX 扫描软件"));
  EXPECT_EQ(menuTitles(window).first(), QStringLiteral("文件"));
  EXPECT_EQ(window.findChild<QAction*>("act_open")->text(), QStringLiteral("打开..."));
  EXPECT_TRUE(window.findChild<QAction*>("act_simpCN")->isChecked());
  expectNoIdentifierShown(window);

  // Qt's own texts come from its Chinese catalogue (and the one it names).
  QMessageBox box(QMessageBox::Question, "t", "x", QMessageBox::Yes | QMessageBox::No);
  EXPECT_TRUE(box.button(QMessageBox::Yes)->text().contains(QStringLiteral("是")))
      << box.button(QMessageBox::Yes)->text().toStdString();
  EXPECT_TRUE(box.button(QMessageBox::No)->text().contains(QStringLiteral("否")));
}

TEST(MainWindowTexts, WithoutTheEnglishCatalogueTheMenusShowIdentifiers) {
  MainWindow window("english");
  EXPECT_EQ(menuTitles(window).first(), "menu_file");
  EXPECT_EQ(window.windowTitle(), "DornellScan");
}

TEST(MainWindowCommands, OnlyCommandsThatWorkAreEnabled) {
  MainWindow window("english");
  QStringList enabled;
  for (QAction* action : window.findChildren<QAction*>())
    if (!action->objectName().isEmpty() && !action->menu() && action->isEnabled())
      enabled << action->objectName();
  EXPECT_EQ(enabled, QStringList{"act_exit"});
  for (const char* hidden : {"act_clearRoller", "actionact_update", "act_feedback", "act_consume"})
    EXPECT_FALSE(window.findChild<QAction*>(hidden)->isVisible()) << hidden;
  EXPECT_EQ(window.size(), QSize(800, 600));  // the offscreen screen is not above 1200 x 900
}

TEST(MainWindowViews, TheViewerFillsTheCentreAndTellsTheStatusPanelItsScaleAndPointer) {
  MainWindow window("english");
  auto* view = window.findChild<KxImgView*>("m_view");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->parentWidget(), window.centralWidget());
  emit view->scaleChanged(0.756);
  emit view->mousePos(12, 34);
  QStringList texts;
  for (QLabel* label : window.findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains("75%")) << texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains("X:12, Y:34")) << texts.join('|').toStdString();
}

TEST(MainWindowCommands, AutoSaveFollowsTheStoredSetting) {
  setConfigBool("save", "autoSave", true);
  MainWindow window("english");
  EXPECT_TRUE(window.findChild<QAction*>("act_autoSave")->isChecked());
  setConfigBool("save", "autoSave", false);
}

// Closing: the questions are answered through the real message boxes.
class Closing : public ::testing::Test {
 protected:
  void SetUp() override {
    root = QString::fromLocal8Bit(std::getenv("KX_TEST_ROOT")) + "/closing/";
    QDir(root).removeRecursively();
    window.show();
  }
  // A cache folder holding one scanned page.
  QString makeCache(const QString& name) {
    const QString folder = root + name + "/";
    QDir().mkpath(folder);
    QFile page(folder + "0123456789abcdef0123456789abcdef.jpg");
    EXPECT_TRUE(page.open(QIODevice::WriteOnly));
    setConfigString("save", "cachePath", folder);
    return folder;
  }

  QString root;
  const Translators translators{"english"};
  MainWindow window{"english"};
};

TEST_F(Closing, DuringAScanTheWindowWarnsAndStays) {
  MainWindowProbe::scanning(window) = true;
  MainWindowProbe::askOnClose(window) = false;
  answerNextMessageBox("Warning", "Device is Running!\nPlease finish scanning first.",
                       QMessageBox::Ok);
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(modalsAnswered());
  EXPECT_TRUE(MainWindowProbe::askOnClose(window));
  EXPECT_TRUE(window.isVisible());
}

TEST_F(Closing, WhileASourceIsChosenTheWindowStaysSilently) {
  MainWindowProbe::canClose(window) = false;
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
}

TEST_F(Closing, NoKeepsTheWindowAndTheCache) {
  const QString cache = makeCache("Cache");
  answerNextMessageBox("Tips", "Are you sure to close?", QMessageBox::No);
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(modalsAnswered());
  EXPECT_TRUE(QFileInfo::exists(cache));
}

TEST_F(Closing, YesToTheUnsavedQuestionRemovesTheCacheFolder) {
  const QString cache = makeCache("Documents/DornellScan2/Cache");
  MainWindowProbe::modified(window) = true;
  answerNextMessageBox("Question",
                       "There are pictures that have not been saved.\nAre you sure to close?",
                       QMessageBox::Yes);
  EXPECT_TRUE(window.close());
  EXPECT_TRUE(modalsAnswered());
  EXPECT_FALSE(QFileInfo::exists(cache));
  EXPECT_TRUE(QFileInfo::exists(root + "Documents/DornellScan2"));
}

TEST_F(Closing, AFolderTheUserNamedSurvives) {
  const QString cache = makeCache("my scans");
  answerNextMessageBox("Tips", "Are you sure to close?", QMessageBox::Yes);
  EXPECT_TRUE(window.close());
  EXPECT_TRUE(modalsAnswered());
  EXPECT_TRUE(QFileInfo::exists(cache + "0123456789abcdef0123456789abcdef.jpg"));
}

TEST_F(Closing, WithoutAskingOnCloseNoQuestionComes) {
  const QString cache = makeCache("Cache");
  MainWindowProbe::askOnClose(window) = false;
  MainWindowProbe::modified(window) = true;
  EXPECT_TRUE(window.close());
  EXPECT_FALSE(QFileInfo::exists(cache));
}

}  // namespace
