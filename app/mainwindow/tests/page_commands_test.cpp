// Tests of the main window's image list and page commands over the real strip, viewer and image files.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <cstdlib>

#include "image_files.h"
#include "main_window_probe.h"
#include "mainwindow/KxLineEdit.h"
#include "mainwindow/MainWindow.h"
#include "modal_driver.h"
#include "qt_printers.h"
#include "startup/language.h"
#include "thumbnails/KxImgThumb.h"
#include "thumbnails/tests/thumb_probe.h"
#include "views/Dialog_FullScreen.h"
#include "views/KxImgView.h"

namespace {

using apptest::answerNextMessageBox;
using apptest::modalsAnswered;
using apptest::onNextModal;

// Each test starts with a freshly written folder, holding one three-page TIFF and two single-page
// JPEGs, and a shown English window. Files enter through the strip or the file dialog and commands
// run through the window's actions; results are read back from the viewer, the page edit, the
// status labels and the probe. Each picture has a size of its own, so shownSize tells which file
// and which page is on view.
class PageCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = QString::fromLocal8Bit(std::getenv("KX_TEST_ROOT")) + "/pages/";
    // The tests delete and reorder files, so the folder is emptied and written again for each of
    // them.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    ASSERT_TRUE(apptest::writeTiffPages(folder + "three.tif", {{30, 40}, {50, 60}, {70, 80}}));
    ASSERT_TRUE(apptest::writeJpeg(folder + "a.jpg", {90, 20}));
    ASSERT_TRUE(apptest::writeJpeg(folder + "b.jpg", {20, 90}));
    window.show();
    thumb = window.findChild<KxImgThumb*>("m_thumb");
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the pointer
    // unchecked. The strip belongs to the window.
    ASSERT_NE(thumb, nullptr);
  }

  QAction* action(const char* name) { return window.findChild<QAction*>(name); }
  // Triggers an action as the user would: only while it is enabled.
  void trigger(const char* name) {
    // The ASSERT leaves only this helper: a disabled action is not triggered, and the test goes on
    // to its next check.
    ASSERT_TRUE(action(name)->isEnabled()) << name;
    action(name)->trigger();
  }
  QLineEdit* pageEdit() { return window.findChild<KxLineEdit*>("m_pageEdit"); }
  QSize shownSize() {
    // Starts as null, so an empty viewer is recognised below. The default QSize returned then is
    // (-1, -1) and equals the QSize() a test compares with.
    KxImage image = nullptr;
    window.findChild<KxImgView*>("m_view")->getImage(&image);
    if (!image) return {};
    KxImageInfo info{};
    KxBase_GetImageInfo(image, &info);
    return {int(info.width), int(info.height)};
  }
  QString statusText(const char* label) { return window.findChild<QLabel*>(label)->text(); }
  void typePage(const QString& text) {
    // setText does not emit editingFinished, which Qt sends on Enter or when the focus leaves, so
    // the signal is emitted by hand to make the window read the text.
    pageEdit()->setText(text);
    emit pageEdit()->editingFinished();
  }
  int count() {
    int n = 0;
    thumb->getItemCount(&n);
    return n;
  }

  // Must stay above the window: members are built in this order and destroyed in reverse, so the
  // catalogue is there for the window's whole life.
  const Translators translators{"english"};
  QString folder;
  MainWindow window{"english"};
  KxImgThumb* thumb = nullptr;
};

TEST_F(PageCommands, AThreePageTiffIsWalkedPageByPage) {
  // With true the last file added becomes current, here index 1; with false, as in
  // ThumbnailCommandsFromNoneCurrent, none does.
  ASSERT_EQ(thumb->addItems({folder + "a.jpg", folder + "three.tif"}, true), 0);
  EXPECT_EQ(MainWindowProbe::state(window).currentIndex, 1);
  EXPECT_EQ(shownSize(), QSize(30, 40));
  EXPECT_TRUE(MainWindowProbe::pageEditShown(window));
  EXPECT_EQ(pageEdit()->text(), "1/3");
  EXPECT_FALSE(action("act_previousPage")->isEnabled());
  EXPECT_FALSE(action("act_firstPage")->isEnabled());

  // Commands with "Page" in their names step through the pages of the current file; those without,
  // such as act_previous further down, step through the files of the strip.
  trigger("act_nextPage");
  EXPECT_EQ(shownSize(), QSize(50, 60));
  EXPECT_EQ(pageEdit()->text(), "2/3");
  trigger("act_lastPage");
  EXPECT_EQ(shownSize(), QSize(70, 80));
  EXPECT_EQ(pageEdit()->text(), "3/3");
  EXPECT_FALSE(action("act_nextPage")->isEnabled());
  EXPECT_FALSE(action("act_lastPage")->isEnabled());
  trigger("act_previousPage");
  EXPECT_EQ(pageEdit()->text(), "2/3");
  trigger("act_firstPage");
  EXPECT_EQ(shownSize(), QSize(30, 40));
  EXPECT_EQ(statusText("lbl_size"), "30*40*24");

  // A single-page file hides the edit; its page commands are off.
  trigger("act_previous");
  EXPECT_EQ(shownSize(), QSize(90, 20));
  EXPECT_FALSE(MainWindowProbe::pageEditShown(window));
  EXPECT_FALSE(window.findChild<QMenu*>("menu_multiPages")->menuAction()->isEnabled());
}

TEST_F(PageCommands, ThePageEditTakesANumberAndRestoresItsTextOtherwise) {
  ASSERT_EQ(thumb->addItems({folder + "three.tif"}, true), 0);
  // Page 2 is the starting point because a refused text must bring back exactly this page; from
  // page 1, staying could not be told from a jump to the start.
  trigger("act_nextPage");
  // The file has pages 1 to 3, so 0, 9 and -1 are out of range; "ab" and the empty text are no
  // numbers.
  for (const char* refused : {"0", "9", "ab", "-1", ""}) {
    SCOPED_TRACE(refused);
    typePage(refused);
    EXPECT_EQ(pageEdit()->text(), "2/3");
    EXPECT_EQ(shownSize(), QSize(50, 60));
  }
  typePage("3");
  EXPECT_EQ(pageEdit()->text(), "3/3");
  EXPECT_EQ(shownSize(), QSize(70, 80));
}

TEST_F(PageCommands, ThumbnailCommandsFromNoneCurrent) {
  ASSERT_EQ(thumb->addItems({folder + "a.jpg", folder + "b.jpg", folder + "three.tif"}, false), 0);
  // An index of -1 means that no file is current.
  EXPECT_EQ(MainWindowProbe::state(window).currentIndex, -1);
  EXPECT_FALSE(action("act_fullscreen")->isEnabled());
  trigger("act_next");
  EXPECT_EQ(MainWindowProbe::state(window).currentIndex, 0);
  EXPECT_EQ(shownSize(), QSize(90, 20));
  EXPECT_FALSE(action("act_previous")->isEnabled());
  EXPECT_FALSE(action("act_first")->isEnabled());
  trigger("act_last");
  EXPECT_EQ(MainWindowProbe::state(window).currentIndex, 2);
  EXPECT_FALSE(action("act_next")->isEnabled());
  trigger("act_first");
  EXPECT_EQ(shownSize(), QSize(90, 20));
  // This label counts files where the page edit counts pages: a.jpg is the first of three files
  // and has a single page itself.
  EXPECT_EQ(statusText("lbl_page"), "1/3");
}

// Jump to and move to take their index from the small input dialogs.
TEST_F(PageCommands, JumpToAndMoveToThroughTheirDialogs) {
  // The paths are cleaned because file names are compared as strings later on, and "x//y" would
  // differ from "x/y".
  const QString a = QDir::cleanPath(folder + "a.jpg"), b = QDir::cleanPath(folder + "b.jpg");
  const QString tif = QDir::cleanPath(folder + "three.tif");
  ASSERT_EQ(thumb->addItems({a, b, tif}, false), 0);
  // Arranges the answer for the next dialog and must be called before the trigger, which returns
  // only when the modal dialog is closed. The inner lambda runs after this call has returned, so
  // it holds its own copy of the value.
  auto answer = [](int value) {
    onNextModal([value](QWidget* modal) {
      modal->findChild<QSpinBox*>("spinBox")->setValue(value);
      apptest::clickButton(modal, QDialogButtonBox::AcceptRole);
    });
  };
  // The dialogs count files from 1, so 3 means index 2 here, and 1 in the second dialog means the
  // front of the strip.
  answer(3);
  trigger("act_openPageNum");
  ASSERT_TRUE(modalsAnswered());
  EXPECT_EQ(MainWindowProbe::state(window).currentIndex, 2);
  EXPECT_EQ(pageEdit()->text(), "1/3");

  // The selected (current) three-page file moves to the front.
  answer(1);
  trigger("act_moveTo");
  ASSERT_TRUE(modalsAnswered());
  QString first;
  thumb->getItemFileName(0, &first);
  EXPECT_EQ(first, tif);
  // The current index follows the moved file from 2 to 0 and does not stay with the old position.
  EXPECT_EQ(MainWindowProbe::state(window).currentIndex, 0);
}

TEST_F(PageCommands, AFileDeletedBehindTheProgramsBackIsOfferedForRemoval) {
  ASSERT_EQ(thumb->addItems({folder + "a.jpg", folder + "b.jpg"}, false), 0);
  trigger("act_first");
  ASSERT_TRUE(QFile::remove(folder + "b.jpg"));
  answerNextMessageBox("Question", "The file is missing. Remove it from the list?", QMessageBox::No);
  trigger("act_next");
  ASSERT_TRUE(modalsAnswered());
  EXPECT_EQ(count(), 2);
  // No keeps the entry in the strip, but there is nothing to show for it: the viewer must be
  // empty, not still showing a.jpg.
  EXPECT_EQ(shownSize(), QSize());

  // Back to a.jpg, so that the next step runs into the missing file a second time.
  trigger("act_first");
  answerNextMessageBox("Question", "The file is missing. Remove it from the list?", QMessageBox::Yes);
  trigger("act_next");
  ASSERT_TRUE(modalsAnswered());
  EXPECT_EQ(count(), 1);
  // After the removal no file is current; the window does not fall back to the remaining a.jpg.
  EXPECT_EQ(MainWindowProbe::state(window).currentIndex, -1);
}

TEST_F(PageCommands, DeleteAsksThenRemovesTheFilesAndTheirSchemeNames) {
  const QString a = QDir::cleanPath(folder + "a.jpg"), b = QDir::cleanPath(folder + "b.jpg");
  ASSERT_EQ(thumb->addItems({a, b, folder + "three.tif"}, true), 0);
  // Filled through the probe with the same cleaned paths the strip was given, so that a deleted
  // file can be found here by its name.
  MainWindowProbe::schemeFiles(window) = QStringList{a, b};
  // addItems with true left three.tif current; the deletion is meant for a.jpg.
  ASSERT_EQ(thumb->setCurrentItem(0), 0);
  answerNextMessageBox("Tips", "Are you sure to delete the selected file?", QMessageBox::No);
  trigger("act_deleteFile");
  ASSERT_TRUE(modalsAnswered());
  EXPECT_TRUE(QFile::exists(a));
  EXPECT_EQ(count(), 3);

  answerNextMessageBox("Tips", "Are you sure to delete the selected file?", QMessageBox::Yes);
  // Enters through the strip's signal instead of the menu action, and must lead to the same
  // question and the same deletion.
  emit thumb->keyDeleteDown();  // the strip's Delete key
  ASSERT_TRUE(modalsAnswered());
  EXPECT_FALSE(QFile::exists(a));
  EXPECT_EQ(count(), 2);
  EXPECT_EQ(MainWindowProbe::schemeFiles(window), QStringList{b});

  // Closing keeps the files.
  trigger("act_closeAll");
  EXPECT_EQ(count(), 0);
  EXPECT_TRUE(QFile::exists(b));
  EXPECT_TRUE(MainWindowProbe::schemeFiles(window).isEmpty());
  EXPECT_FALSE(action("act_closeAll")->isEnabled());
}

TEST_F(PageCommands, OpenGoesThroughTheFileDialogAndADoubleClickOpensIt) {
  // Capturing by reference is enough because the lambda runs inside the trigger below, while the
  // test's objects are alive.
  onNextModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Open images");
    EXPECT_EQ(dialog->nameFilters().join(";"), "(*.jpg *.jpeg *.png *.bmp *.ppm *.pgm *.pbm *.pdf *.tif *.tiff *.ofd *.gif)");
    dialog->selectFile(folder + "three.tif");
    apptest::clickButton(dialog, QDialogButtonBox::AcceptRole);
  });
  trigger("act_open");
  ASSERT_TRUE(modalsAnswered());
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(pageEdit()->text(), "1/3");

  // A double click on a thumbnail asks for files to open; the clicked one stays.
  onNextModal([](QWidget* modal) {
    EXPECT_EQ(modal->windowTitle(), "Open images");
    qobject_cast<QDialog*>(modal)->reject();
  });
  emit thumb->itemDoubleClicked(0);
  ASSERT_TRUE(modalsAnswered());
  EXPECT_EQ(count(), 1);
}

TEST_F(PageCommands, FullScreenOnPageTwoAndBack) {
  ASSERT_EQ(thumb->addItems({folder + "three.tif", folder + "a.jpg"}, false), 0);
  trigger("act_first");
  trigger("act_nextPage");
  trigger("act_fullscreen");
  auto* full = window.findChild<Dialog_FullScreen*>();
  // findChild searches only below the window, so null shows that the view is not its child; it is
  // looked for among the top-level widgets instead.
  EXPECT_EQ(full, nullptr);  // a window of its own
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* found = qobject_cast<Dialog_FullScreen*>(top)) full = found;
  ASSERT_NE(full, nullptr);
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(full->isVisible());
  // Enabled although three.tif is the first file of the strip: from page 2 there is still a page
  // to go back to.
  EXPECT_TRUE(full->findChild<QPushButton*>("btn_pre")->isEnabled());
  EXPECT_TRUE(full->findChild<QPushButton*>("btn_next")->isEnabled());
  // A QPointer becomes null when its object is destroyed, so it can still be asked after Escape,
  // when the plain pointer may dangle. The deletion may need the event loop, hence the wait at the
  // end.
  QPointer<Dialog_FullScreen> watch(full);
  // The key goes to the viewer inside the full-screen window, so Escape has to take effect from
  // there too.
  QTest::keyClick(full->findChild<KxImgView*>("view"), Qt::Key_Escape);
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(QTest::qWaitFor([&] { return watch.isNull(); }, 2000));
}

TEST_F(PageCommands, GridSwitchesTheStripsLayout) {
  QAction* grid = window.findChild<QAction*>("act_thumbGrid");
  trigger("act_thumbGrid");
  EXPECT_TRUE(grid->isChecked());
  trigger("act_thumbGrid");
  EXPECT_FALSE(grid->isChecked());
}

// Pictures for a person to look at, in <build>/screenshots/app/ (named after
// the platform, offscreen or xcb): the window with a document open at its
// second page, and the full-screen view of it, in both languages.
TEST(PageScreens, TheWindowWithADocumentAndTheFullScreenView) {
  const char* folder = std::getenv("KX_SCREENSHOT_DIR");
  ASSERT_NE(folder, nullptr);
  QDir().mkpath(folder);
  // Kept apart from the "pages" folder, which PageCommands empties before each of its tests.
  const QString files = QString::fromLocal8Bit(std::getenv("KX_TEST_ROOT")) + "/screens/";
  QDir().mkpath(files);
  ASSERT_TRUE(apptest::writeTiffPages(files + "report.tif", {{620, 877}, {620, 877}, {877, 620}}));
  ASSERT_TRUE(apptest::writeJpeg(files + "photo.jpg", {800, 600}));
  for (const char* language : {"english", "chinese"}) {
    SCOPED_TRACE(language);
    const Translators translators(language);
    MainWindow window(language);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* thumb = window.findChild<KxImgThumb*>("m_thumb");
    ASSERT_EQ(thumb->addItems({files + "report.tif", files + "photo.jpg"}, false), 0);
    // The files were added with none current, so the report has to be picked before its page can
    // be turned.
    window.findChild<QAction*>("act_first")->trigger();
    window.findChild<QAction*>("act_nextPage")->trigger();
    EXPECT_EQ(window.findChild<KxLineEdit*>("m_pageEdit")->text(), "2/3");
    // Platform and language are part of the name, as in "main_window_document_offscreen_english",
    // so the pictures do not overwrite each other.
    const QString prefix = QString("%1/main_window_document_%2_%3").arg(folder, QGuiApplication::platformName(), language);
    // The thumbnails come from the strip's loader thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return KxImgThumbProbe::loaded(*thumb, 1).width() > 0; }, 10000));
    // The status bar's values may have changed in the last pass: laid out again before the picture.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_TRUE(window.grab().save(prefix + ".png"));

    window.findChild<QAction*>("act_fullscreen")->trigger();
    Dialog_FullScreen* full = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* found = qobject_cast<Dialog_FullScreen*>(top)) full = found;
    ASSERT_NE(full, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(full));
    EXPECT_TRUE(full->grab().save(QString("%1/full_screen_%2_%3.png").arg(folder, QGuiApplication::platformName(), language)));
    // Leaving by the button must bring the main window back, just as Escape does in
    // FullScreenOnPageTwoAndBack.
    full->findChild<QPushButton*>("btn_exit")->click();
    EXPECT_TRUE(window.isVisible());
  }
}

}  // namespace
