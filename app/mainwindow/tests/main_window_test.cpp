// Tests of the main window in this process: its texts in both languages, its commands and its closing.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QImage>
#include <QWidgetAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QToolBar>

#include <cstdlib>
#include <map>

#include "config/app_config.h"
#include "mainwindow/KxLineEdit.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/command_states.h"
#include "main_window_probe.h"
#include "modal_driver.h"
#include "startup/language.h"
#include "views/KxImgView.h"

namespace {

using apptest::answerNextMessageBox;
using apptest::modalsAnswered;

// Matches a text that is still a raw identifier: anything starting with "act_" or "menu_", or
// exactly "menuRotate" or "default_setting". The last two are anchored at both ends, so a longer
// text that merely begins with them does not match.
const QRegularExpression kIdentifier(QStringLiteral("^(act|menu)_|^menuRotate$|^default_setting$"));

QStringList menuTitles(MainWindow& window) {
  QStringList titles;
  for (QAction* action : window.menuBar()->actions()) titles << action->text();
  return titles;
}

// Every text of an action or menu a user can meet in the window.
void expectNoIdentifierShown(MainWindow& window) {
  for (QAction* action : window.findChildren<QAction*>()) {
    // Actions without an object name, such as the menuAction of a submenu, are left out here; the
    // loop over the menus below looks at the same text through the menu's title.
    if (action->isSeparator() || action->objectName().isEmpty()) continue;
    SCOPED_TRACE(action->objectName().toStdString());
    EXPECT_FALSE(action->text().isEmpty());
    EXPECT_FALSE(kIdentifier.match(action->text()).hasMatch()) << action->text().toStdString();
  }
  for (QMenu* menu : window.findChildren<QMenu*>())
    EXPECT_FALSE(kIdentifier.match(menu->title()).hasMatch()) << menu->title().toStdString();
}

TEST(MainWindowTexts, EnglishMenusAndTitle) {
  // Declared before the window, so the catalogue is installed when the window sets its texts;
  // locals are destroyed in reverse order, so it also stays until the window is gone.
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
  // This entry stays in Chinese although the English catalogue is installed.
  EXPECT_EQ(window.findChild<QAction*>("act_simpCN")->text(), QStringLiteral("简体中文"));
  EXPECT_EQ(window.findChild<QLabel*>("lbl_devSts")->text(),
            "Please go to 'Menu Bar ->Scan' to select a device");
  EXPECT_EQ(window.findChild<QLabel*>("lbl_size")->text(), "Resolution");
  expectNoIdentifierShown(window);
}

TEST(MainWindowTexts, ChineseMenusTitleAndQtsOwnButtons) {
  const Translators translators("chinese");
  // The comparison is ordered: Qt's catalogue must be listed ahead of the program's own.
  EXPECT_EQ(translators.installed(), (QStringList{"qt_zh_CN.qm", "Scanner_zh_CN.qm"}));
  MainWindow window("chinese");
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Dornell Scribant EX 扫描软件"));
  EXPECT_EQ(menuTitles(window).first(), QStringLiteral("文件"));
  EXPECT_EQ(window.findChild<QAction*>("act_open")->text(), QStringLiteral("打开..."));
  EXPECT_TRUE(window.findChild<QAction*>("act_simpCN")->isChecked());
  expectNoIdentifierShown(window);

  // Qt's own texts come from its Chinese catalogue (and the one it names).
  QMessageBox box(QMessageBox::Question, "t", "x", QMessageBox::Yes | QMessageBox::No);
  // Looks for the word inside the text, because Qt's button texts can carry a mnemonic such as
  // "(&Y)" beside it.
  EXPECT_TRUE(box.button(QMessageBox::Yes)->text().contains(QStringLiteral("是")))
      << box.button(QMessageBox::Yes)->text().toStdString();
  EXPECT_TRUE(box.button(QMessageBox::No)->text().contains(QStringLiteral("否")));
}

TEST(MainWindowTexts, WithoutTheEnglishCatalogueTheMenusShowIdentifiers) {
  // No Translators object exists here, so the texts given in the source appear as they are. Those
  // are the identifiers that expectNoIdentifierShown looks for in the two tests above.
  MainWindow window("english");
  EXPECT_EQ(menuTitles(window).first(), "menu_file");
  EXPECT_EQ(window.windowTitle(), "DornellScan");
}

// Every action and menu the rule names follows it, an action only once its
// command is built; the page edit is shown by it and carries "page/count".
void expectWindowFollowsTheRule(MainWindow& window) {
  // The probe writes the window's members directly, so the widgets are brought in line with them
  // first. The expected values come from commandStates over that same state: this checks that the
  // window applies the rule, while the fixed expectations in the test below check what the rule
  // says.
  window.updateCommandStates();
  for (const CommandState& command : commandStates(MainWindowProbe::state(window))) {
    SCOPED_TRACE(command.name.toStdString());
    if (command.name.startsWith("menu_")) {
      auto* menu = window.findChild<QMenu*>(command.name);
      // A failed ASSERT leaves only this helper; the calling test goes on with its own checks.
      ASSERT_NE(menu, nullptr);
      EXPECT_EQ(menu->menuAction()->isEnabled(), command.on);
    } else if (auto* action = window.findChild<QAction*>(command.name)) {
      // A hidden action (the edition hides some) never reports enabled.
      EXPECT_EQ(action->isEnabled(), command.on && isCommandBuilt(command.name) && action->isVisible());
    } else if (command.name == "m_pageEdit") {
      EXPECT_EQ(MainWindowProbe::pageEditShown(window), command.on);
    } else if (command.name == "m_acquireIntoCfg") {
      EXPECT_EQ(window.findChild<QComboBox*>(command.name)->isEnabled(), command.on);
    } else if (command.name == "m_sideBar" || command.name == "m_pbtn_push") {
      // isHidden reads the widget's own flag, so it works in a window that was not shown yet;
      // isVisible would be false for each child until then.
      EXPECT_EQ(!window.findChild<QWidget*>(command.name)->isHidden(), command.on);
    } else {
      // A name that matched no branch above must be "thumbDrops". A new name in the rule that is
      // neither a menu nor an action found in the window fails here until it gets a branch of its
      // own, and so does a misspelt action name.
      EXPECT_EQ(command.name, "thumbDrops");
    }
  }
}

TEST(MainWindowCommands, EveryCommandFollowsTheRule) {
  MainWindow window("english");
  // Nothing shown, no list: only what needs neither is enabled.
  expectWindowFollowsTheRule(window);
  QStringList enabled;
  // Submenu actions and nameless ones are left out. Sorting makes the result independent of the
  // order in the object tree; it compares by character code, so "act_English" comes before
  // "act_about".
  for (QAction* action : window.findChildren<QAction*>())
    if (!action->objectName().isEmpty() && !action->menu() && action->isEnabled())
      enabled << action->objectName();
  enabled.sort();
  EXPECT_EQ(enabled, (QStringList{"act_English", "act_about", "act_autoSave", "act_colorInfo", "act_exit",
                                  "act_help", "act_insert", "act_open", "act_selectDevice", "act_signIn", "act_simpCN",
                                  "act_statusBar", "act_thumbGrid", "act_thumbnailBar", "act_toolBar"}));
  EXPECT_FALSE(window.findChild<QMenu*>("menu_multiPages")->menuAction()->isEnabled());
  for (const char* hidden : {"act_clearRoller", "actionact_update", "act_feedback", "act_consume"})
    EXPECT_FALSE(window.findChild<QAction*>(hidden)->isVisible()) << hidden;
  EXPECT_EQ(window.size(), QSize(800, 600));  // the offscreen screen is not above 1200 x 900

  // An image shown during a scan: zoom stays, the scan menu and scheme list go.
  KxImage page = nullptr;
  // The handle made here is released as soon as the view has been given it, so the checks below
  // rely on the view keeping the image by its own means.
  ASSERT_EQ(KxBase_CreateImage(40, 30, KXBASE_IMGTYPE_RGB, KXBASE_IMGORIGIN_TOP, &page), 0);
  window.findChild<KxImgView*>("m_view")->setImage(page);
  KxBase_DestroyImage(page);
  // Set through the probe, so no device is needed; the helper recomputes the command states before
  // it compares them.
  MainWindowProbe::scanning(window) = true;
  expectWindowFollowsTheRule(window);
  EXPECT_TRUE(window.findChild<QAction*>("act_zoomIn")->isEnabled());
  EXPECT_TRUE(window.findChild<QAction*>("act_fitWindowWidth")->isEnabled());
  EXPECT_TRUE(window.findChild<QMenu*>("menu_Auto_Image_Size")->menuAction()->isEnabled());
  EXPECT_FALSE(window.findChild<QMenu*>("menu_scan")->menuAction()->isEnabled());
  EXPECT_FALSE(window.findChild<QComboBox*>("m_acquireIntoCfg")->isEnabled());

  MainWindowProbe::scanning(window) = false;
  // File index 0, page 1 of 3. The page counts from 0 in the window's state and from 1 in the
  // edit, hence the "2/3" below.
  MainWindowProbe::page(window, 0, 1, 3);
  expectWindowFollowsTheRule(window);
  EXPECT_TRUE(MainWindowProbe::pageEditShown(window));
  EXPECT_EQ(window.findChild<KxLineEdit*>()->text(), "2/3");
  EXPECT_TRUE(window.findChild<QMenu*>("menu_multiPages")->menuAction()->isEnabled());
  // The same file index with a page count of 1: the edit, which the checks above found shown, must
  // hide again.
  MainWindowProbe::page(window, 0, 0, 1);
  expectWindowFollowsTheRule(window);
  EXPECT_FALSE(MainWindowProbe::pageEditShown(window));
}

// Turns a list of actions into names that can be compared: "|" for a separator, the menu's name
// for a submenu, the inner widget's name for a widget placed in a tool bar, otherwise the action's
// own name. A widget action passed in must have a default widget, as those made by
// QToolBar::addWidget do.
QStringList actionNames(const QList<QAction*>& actions) {
  QStringList names;
  for (QAction* action : actions) {
    if (action->isSeparator())
      names << "|";
    else if (action->menu())
      names << action->menu()->objectName();
    else if (auto* widgetAction = qobject_cast<QWidgetAction*>(action))
      names << widgetAction->defaultWidget()->objectName();
    else
      names << action->objectName();
  }
  return names;
}

TEST(MainWindowCommands, MenusToolBarAndContextMenuByObjectName) {
  MainWindow window("english");
  EXPECT_EQ(actionNames(window.menuBar()->actions()),
            (QStringList{"menu_file", "menu_scan", "menu_view", "menu_page", "menu_image", "menu_user", "menu_info"}));
  // Keyed by the menu's object name. The lists are compared whole and in order, so a command that
  // is added, dropped or moved shows up here. Hidden actions count too, since actions() also
  // returns those: "act_consume" and "act_clearRoller" stand in menu_user although the window
  // hides them.
  const std::map<QString, QStringList> menus = {
      {"menu_file", {"act_open", "act_insert", "|", "act_save", "act_saveAs", "act_Export", "|", "act_autoSave", "|",
                     "act_deleteFile", "act_closeFile", "act_closeAll", "|", "act_imageInfo", "|", "act_exit"}},
      {"menu_scan", {"act_selectDevice", "act_scannerSettings", "|", "act_acquire", "act_acquireSingle",
                     "act_acquireInto", "|", "act_insertFromScanner"}},
      {"menu_view", {"act_fullscreen", "menu_Auto_Image_Size", "|", "act_realSize", "act_zoomIn", "act_zoomOut", "|",
                     "act_toolBar", "act_statusBar", "act_thumbnailBar", "|", "act_colorInfo"}},
      {"menu_Auto_Image_Size", {"act_fitWindowSize", "act_fitWindowWidth"}},
      {"menu_page", {"act_previous", "act_next", "act_first", "act_last", "act_openPageNum", "|", "menu_multiPages",
                     "act_sortPages"}},
      {"menu_multiPages", {"act_previousPage", "act_nextPage", "act_firstPage", "act_lastPage"}},
      {"menu_image", {"act_adjust", "menu_Rotate", "act_autoCrop", "act_imageEdit"}},
      {"menu_Rotate", {"act_90Left", "act_90Right", "act_180", "act_multiRotate"}},
      {"menu_user", {"act_signIn", "act_passwordChange", "act_signOut", "|", "act_log", "act_device_log",
                     "act_driver_log", "|", "act_clrCache", "|", "act_consume", "act_clearRoller"}},
      {"menu_info", {"act_feedback", "actionact_update", "|", "act_help", "act_about", "menu_language"}},
      {"menu_language", {"act_simpCN", "act_English"}},
      {"m_thumbMenu", {"act_deleteFile", "act_closeFile", "act_closeAll", "act_Export", "|", "act_moveTo",
                       "m_insertMenu", "|", "act_thumbGrid"}},
      {"m_insertMenu", {"act_insert", "act_insertFromScanner"}},
  };
  for (const auto& [name, contents] : menus) {
    auto* menu = window.findChild<QMenu*>(name);
    ASSERT_NE(menu, nullptr) << name.toStdString();
    EXPECT_EQ(actionNames(menu->actions()), contents) << name.toStdString();
  }
  // The bar carries act_acquireInto2 where the scan menu has act_acquireInto, so these are two
  // actions. "m_acquireIntoCfg" and "m_pageEdit" are widgets, which actionNames reaches through
  // their widget actions.
  EXPECT_EQ(actionNames(window.findChild<QToolBar*>("toolBar")->actions()),
            (QStringList{"act_scannerSettings", "act_acquire", "act_acquireInto2", "|", "m_acquireIntoCfg",
                         "act_fitWindowWidth", "act_fitWindowSize", "act_zoomIn", "act_zoomOut", "act_realSize", "|",
                         "act_90Left", "act_90Right", "act_imageEdit", "|", "act_previous", "act_next",
                         "act_previousPage", "m_pageEdit", "act_nextPage", "act_sortPages", "|", "act_help"}));
  EXPECT_GE(window.findChild<QComboBox*>("m_acquireIntoCfg")->width(), 150);
  EXPECT_TRUE(window.findChild<QAction*>("act_thumbGrid")->isCheckable());
  EXPECT_FALSE(window.findChild<QAction*>("act_thumbGrid")->isChecked());
}

// Each picture a command names is in the program's resources.
TEST(MainWindowCommands, EveryIconResolves) {
  MainWindow window("english");
  int withIcon = 0;
  for (QAction* action : window.findChildren<QAction*>()) {
    // A QIcon made from a file name is not null even when the file does not exist, so only asking
    // for a pixmap, as below, shows that the picture can be loaded.
    if (action->icon().isNull()) continue;
    ++withIcon;
    EXPECT_FALSE(action->icon().pixmap(24, 24).isNull()) << action->objectName().toStdString();
  }
  // Actions without an icon are skipped above, so one that lost its picture altogether is noticed
  // only through this count. It has to change along with the icons.
  EXPECT_EQ(withIcon, 28);  // 27 of the form and the second acquire-into action
  for (const char* name : {"open", "save", "saveAs", "close", "settings", "scan", "scanInto", "fullscreen",
                           "zoom-fitscreen", "zoom-fitwidth", "zoom-origin", "zoom-in", "zoom-out", "previousfile",
                           "nextfile", "previouspage", "nextpage", "contrast", "rotate-anticlockwise",
                           "rotate-clockwise", "cut", "admin", "imageEdit", "sortpages"}) {
    const QString path = QStringLiteral(":/images/image_rsc/actions/%1.png").arg(name);
    // Two checks, so that a failure tells a path missing from the resources from one that is there
    // but does not load as an image.
    EXPECT_TRUE(QFile::exists(path)) << name;
    EXPECT_FALSE(QImage(path).isNull()) << name;
  }
  // This picture lies under "action", unlike the others under "actions".
  EXPECT_FALSE(QImage(":/images/image_rsc/action/btnHelp.png").isNull());
  // Written without the slash after the colon; this form of the path must resolve as well.
  EXPECT_FALSE(QImage(":images/image_rsc/actions/open.png").isNull());
}

TEST(MainWindowCommands, ViewSwitchesShowAndTellTheStatusPanel) {
  const Translators translators("english");
  MainWindow window("english");
  // Needed for the isVisible checks below, which are false for each part of a window that is not
  // shown.
  window.show();
  auto* status = window.findChild<QLabel*>("lbl_devSts");
  const struct {
    const char* action;
    // Null where the command has no part of the window to show or hide, as for act_colorInfo; then
    // only its message is checked.
    QWidget* part;
    const char* shown;
    const char* hidden;
  } rows[] = {
      {"act_toolBar", window.findChild<QToolBar*>("toolBar"), "Toolbar shown", "Toolbar hidden"},
      {"act_statusBar", window.statusBar(), "Status bar shown", "Status bar hidden"},
      {"act_thumbnailBar", window.findChild<QDockWidget*>("dockWidget"), "Thumbnail bar shown",
       "Thumbnail bar hidden"},
      {"act_colorInfo", nullptr, "Color information on", "Color information off"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.action);
    QAction* action = window.findChild<QAction*>(row.action);
    // The starting state is read, not assumed. The first trigger must report the opposite state
    // and the second the starting one: a tool bar that starts checked gives "Toolbar hidden", then
    // "Toolbar shown".
    const bool wasChecked = action->isChecked();
    action->trigger();
    EXPECT_EQ(status->text(), wasChecked ? row.hidden : row.shown);
    if (row.part) {
      EXPECT_EQ(row.part->isVisible(), !wasChecked);
    }
    action->trigger();
    EXPECT_EQ(status->text(), wasChecked ? row.shown : row.hidden);
    if (row.part) {
      EXPECT_EQ(row.part->isVisible(), wasChecked);
    }
  }
}

// The scheme list: the default first; an empty name anywhere leaves only it;
// otherwise the stored current scheme is current.
TEST(MainWindowCommands, SchemeList) {
  const Translators translators("english");
  const struct {
    const char* list;
    const char* current;
    QStringList entries;
    int currentIndex;
  } rows[] = {
      {"", "aquire", {"Default scheme"}, 0},
      {"a,,b", "b", {"Default scheme"}, 0},
      {"a,b", "b", {"Default scheme", "a", "b"}, 2},
      {"a,b", "c", {"Default scheme", "a", "b"}, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.list);
    // Stored before the window is built, because the list is read right after construction with
    // nothing in between that would fill it again.
    setConfigString("aquire", "cfgNameList", row.list);
    setConfigString("aquire", "currentKeyName", row.current);
    MainWindow window("english");
    auto* list = window.findChild<QComboBox*>("m_acquireIntoCfg");
    QStringList entries;
    for (int i = 0; i < list->count(); ++i) entries << list->itemText(i);
    EXPECT_EQ(entries, row.entries);
    // The default takes index 0, so "b" in "a,b" is at 2. In "a,,b" the empty name drops the whole
    // list, and "b" is no longer there to select; "c" was never in its list. Both fall back to 0.
    EXPECT_EQ(list->currentIndex(), row.currentIndex);
    // Filling a combo box makes it emit changes of its current index. If these were written back,
    // an unknown name such as "c" would be replaced in the settings just by opening the window.
    EXPECT_EQ(getConfigString("aquire", "currentKeyName", ""), row.current);  // filling stores nothing
  }
  // On the tool bar each name reads whole beside the list's arrow, a long one too.
  const QString longName = "Signed contracts of the second quarter";
  setConfigString("aquire", "cfgNameList", longName);
  for (const char* language : {"english", "chinese"}) {
    SCOPED_TRACE(language);
    // Both languages are tried because the first entry is a translated text, so its width differs
    // between them.
    const Translators translators(language);
    MainWindow window(language);
    window.show();
    // The list gets its place on the tool bar when the window is laid out, so its size is measured
    // only after the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* list = window.findChild<QComboBox*>("m_acquireIntoCfg");
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.rect = list->rect();
    // Frame and arrow take a share of the width that only the style knows. The names are therefore
    // held against the edit field the style reports, not against the width of the whole widget.
    const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
    for (int i = 0; i < list->count(); ++i)
      EXPECT_GE(field.width(), list->fontMetrics().horizontalAdvance(list->itemText(i))) << list->itemText(i).toStdString();
  }
  // The settings outlive the windows, so the long name is taken out again for windows built later.
  setConfigString("aquire", "cfgNameList", "");
}

TEST(MainWindowViews, TheViewerFillsTheCentreAndTellsTheStatusPanelItsScaleAndPointer) {
  MainWindow window("english");
  auto* view = window.findChild<KxImgView*>("m_view");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->parentWidget(), window.centralWidget());
  // The signals are emitted by hand, so what is tested is the path from the viewer's signals to
  // the labels and the wording there, not how the viewer works out its scale or pointer position.
  emit view->scaleChanged(0.756);
  emit view->mousePos(12, 34);
  QStringList texts;
  // Gathers the texts of all labels, so the test does not depend on which label shows which value.
  for (QLabel* label : window.findChildren<QLabel*>()) texts << label->text();
  // The scale 0.756 must read 75%, not 76%: the percentage is cut off, not rounded.
  EXPECT_TRUE(texts.contains("75%")) << texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains("X:12, Y:34")) << texts.join('|').toStdString();
}

TEST(MainWindowCommands, AutoSaveFollowsTheStoredSetting) {
  // Stored before the window is built, as the check mark is looked at without any command in
  // between.
  setConfigBool("save", "autoSave", true);
  MainWindow window("english");
  EXPECT_TRUE(window.findChild<QAction*>("act_autoSave")->isChecked());
  // Set to false again so that windows built later in the run do not start with auto-save on.
  setConfigBool("save", "autoSave", false);
}

// Closing: the questions are answered through the real message boxes.
class Closing : public ::testing::Test {
 protected:
  void SetUp() override {
    // Ends in a slash because makeCache appends the folder names directly.
    root = QString::fromLocal8Bit(std::getenv("KX_TEST_ROOT")) + "/closing/";
    // Clears what an earlier run left behind, since these tests judge by which files and folders
    // exist.
    QDir(root).removeRecursively();
    window.show();
  }
  // A cache folder holding one scanned page.
  QString makeCache(const QString& name) {
    const QString folder = root + name + "/";
    QDir().mkpath(folder);
    // Opening the file for writing creates it and nothing is written, so it can pass for a scanned
    // page only by its name of 32 hexadecimal digits and ".jpg".
    QFile page(folder + "0123456789abcdef0123456789abcdef.jpg");
    EXPECT_TRUE(page.open(QIODevice::WriteOnly));
    // The fixture's window already exists when this is stored, so closing has to read the cache
    // path at that time and not rely on one from construction.
    setConfigString("save", "cachePath", folder);
    return folder;
  }

  QString root;
  // Members are built in the order of declaration, so the translators must stay above the window;
  // the other way round it would be built with no catalogue installed.
  const Translators translators{"english"};
  MainWindow window{"english"};
};

TEST_F(Closing, DuringAScanTheWindowWarnsAndStays) {
  MainWindowProbe::scanning(window) = true;
  // Switched off first, so that the check after the refused close can see that it was switched on
  // again.
  MainWindowProbe::askOnClose(window) = false;
  // Has to be arranged before close() is called: the message box is modal, and close() returns
  // only once it has been answered.
  answerNextMessageBox("Warning", "Device is Running!\nPlease finish scanning first.",
                       QMessageBox::Ok);
  EXPECT_FALSE(window.close());
  // close() also returns false in the silent case tested next, so this is what proves that the
  // warning really appeared.
  EXPECT_TRUE(modalsAnswered());
  EXPECT_TRUE(MainWindowProbe::askOnClose(window));
  EXPECT_TRUE(window.isVisible());
}

TEST_F(Closing, WhileASourceIsChosenTheWindowStaysSilently) {
  // No answer is arranged here, because no message box may come up; one that did would have nobody
  // to answer it.
  MainWindowProbe::canClose(window) = false;
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
}

TEST_F(Closing, NoKeepsTheWindowAndTheCache) {
  const QString cache = makeCache("Cache");
  // The window is not marked as modified, so the plain question is expected; the next test gets
  // the longer one about unsaved pictures.
  answerNextMessageBox("Tips", "Are you sure to close?", QMessageBox::No);
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(modalsAnswered());
  EXPECT_TRUE(QFileInfo::exists(cache));
}

TEST_F(Closing, YesToTheUnsavedQuestionRemovesTheCacheFolder) {
  // The nested path shows how far the removal reaches: "Cache" must go, while its parent
  // "DornellScan2" must stay.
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
  // The last part of the path is "my scans" where the other tests have "Cache". After the same
  // answer, Yes, the page in it must still be there.
  const QString cache = makeCache("my scans");
  answerNextMessageBox("Tips", "Are you sure to close?", QMessageBox::Yes);
  EXPECT_TRUE(window.close());
  EXPECT_TRUE(modalsAnswered());
  EXPECT_TRUE(QFileInfo::exists(cache + "0123456789abcdef0123456789abcdef.jpg"));
}

TEST_F(Closing, WithoutAskingOnCloseNoQuestionComes) {
  const QString cache = makeCache("Cache");
  // Covers both questions at once: the window is also marked as modified, and still neither text
  // may appear. The cache is removed all the same, so the clean-up does not hang on a question
  // having been answered.
  MainWindowProbe::askOnClose(window) = false;
  MainWindowProbe::modified(window) = true;
  EXPECT_TRUE(window.close());
  EXPECT_FALSE(QFileInfo::exists(cache));
}

}  // namespace
