// Tests of the full-screen view: page and file navigation by buttons and keys, leaving, the fading controls.
#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cstdlib>

#include "image_files.h"
#include "qt_printers.h"
#include "views/Dialog_FullScreen.h"
#include "views/KxImgView.h"

namespace {

// Drives a real Dialog_FullScreen over a three-page TIFF and a one-page JPEG, written once for the
// whole suite. Each page has its own size, so shownSize() tells which file and page the view
// holds. A test calls open() before anything else, since dialog is null until then; after that it
// acts through key() or the buttons, and reads the result from the view, the buttons' enabled
// state, the exit signal or the opacity effects.
class FullScreen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = QString::fromLocal8Bit(std::getenv("KX_TEST_ROOT")) + "/full_screen/";
    QDir().mkpath(folder);
    // The sizes must stay different from each other and from the JPEG's 90 x 20, or a wrong page
    // could pass for the right one.
    ASSERT_TRUE(apptest::writeTiffPages(folder + "three.tif", {{30, 40}, {50, 60}, {70, 80}}));
    ASSERT_TRUE(apptest::writeJpeg(folder + "one.jpg", {90, 20}));
  }

  QPushButton* button(const char* name) { return dialog->findChild<QPushButton*>(name); }
  QSize shownSize() {
    // Stays null when the view holds no image; the result is then the invalid QSize(), which is
    // what the test of an unreadable file compares with.
    KxImage image = nullptr;
    dialog->findChild<KxImgView*>("view")->getImage(&image);
    if (!image) return {};
    KxImageInfo info{};
    KxBase_GetImageInfo(image, &info);
    return {int(info.width), int(info.height)};
  }
  void open(const QStringList& files, int index, int page) {
    dialog = std::make_unique<Dialog_FullScreen>(files, index, page);
    dialog->activateWindow();
    // Qt fires window shortcuts only in the active window, so this wait has to come before any
    // key.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
  }
  // A key of a button presses it for a moment (its animated click); wait
  // until every button is up again.
  void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(dialog->findChild<KxImgView*>("view"), Qt::Key(key), modifiers);
    const auto buttons = dialog->findChildren<QPushButton*>();
    // A key that presses no button, such as one for a disabled button, leaves nothing down, and
    // the wait ends at once.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::none_of(buttons.begin(), buttons.end(), [](QPushButton* b) { return b->isDown(); }); },
        2000));
  }

  static QString folder;
  std::unique_ptr<Dialog_FullScreen> dialog;
};

QString FullScreen::folder;

TEST_F(FullScreen, PagesAndFilesByKeys) {
  // The page index counts from zero, so page 1 is the 50 x 60 one.
  open({folder + "three.tif", folder + "one.jpg"}, 0, 1);
  EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(dialog->windowState() & Qt::WindowFullScreen);
  EXPECT_EQ(shownSize(), QSize(50, 60));
  // btn_pre and btn_next walk the pages of a file, btn_prePage and btn_nextPage walk the files.
  EXPECT_TRUE(button("btn_pre")->isEnabled());
  EXPECT_TRUE(button("btn_next")->isEnabled());
  EXPECT_FALSE(button("btn_prePage")->isEnabled());  // the first file
  EXPECT_TRUE(button("btn_nextPage")->isEnabled());

  key(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(shownSize(), QSize(70, 80));
  EXPECT_FALSE(button("btn_next")->isEnabled());
  key(Qt::Key_Right, Qt::ControlModifier);  // disabled: nothing
  EXPECT_EQ(shownSize(), QSize(70, 80));
  key(Qt::Key_Left);  // no previous file
  EXPECT_EQ(shownSize(), QSize(70, 80));

  key(Qt::Key_Right);  // the next file, at its first page
  EXPECT_EQ(shownSize(), QSize(90, 20));
  EXPECT_FALSE(button("btn_pre")->isEnabled());
  EXPECT_FALSE(button("btn_next")->isEnabled());
  EXPECT_FALSE(button("btn_nextPage")->isEnabled());
  key(Qt::Key_Right);  // the last file: nothing
  EXPECT_EQ(shownSize(), QSize(90, 20));

  key(Qt::Key_Left);  // back, at the first page again
  EXPECT_EQ(shownSize(), QSize(30, 40));
  // Page keys stay inside the file: at the first page Ctrl+Left changes nothing.
  key(Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(shownSize(), QSize(30, 40));
}

TEST_F(FullScreen, AFileThatCannotBeReadLeavesTheViewEmptyAndFilesWalkable) {
  open({folder + "missing.tif", folder + "one.jpg"}, 0, 0);
  EXPECT_EQ(shownSize(), QSize());
  EXPECT_FALSE(button("btn_pre")->isEnabled());
  EXPECT_FALSE(button("btn_next")->isEnabled());
  // click() acts at once, without the animation of a key, so no wait is needed. It does nothing on
  // a disabled button, so the new size also proves the button enabled.
  button("btn_nextPage")->click();
  EXPECT_EQ(shownSize(), QSize(90, 20));
}

TEST_F(FullScreen, EscapeAndTheExitButtonLeave) {
  open({folder + "one.jpg"}, 0, 0);
  QSignalSpy leave(dialog.get(), &Dialog_FullScreen::exitFullScreen);
  key(Qt::Key_Escape);
  EXPECT_EQ(leave.count(), 1);
  QTest::mouseClick(button("btn_exit"), Qt::LeftButton);
  EXPECT_EQ(leave.count(), 2);
}

// One second after the last movement the controls fade; a movement brings
// them back at once.
TEST_F(FullScreen, ControlsFadeAndComeBack) {
  open({folder + "one.jpg"}, 0, 0);
  auto* bar = qobject_cast<QGraphicsOpacityEffect*>(dialog->findChild<QWidget*>("contrlWidget")->graphicsEffect());
  auto* exit = qobject_cast<QGraphicsOpacityEffect*>(button("btn_exit")->graphicsEffect());
  ASSERT_TRUE(bar && exit);
  EXPECT_DOUBLE_EQ(bar->opacity(), 0.7);
  // The 3 seconds cover the idle second and the start of the fade; the test does not wait for its
  // end.
  EXPECT_TRUE(QTest::qWaitFor([&] { return bar->opacity() < 0.7 && exit->opacity() < 0.7; }, 3000));
  auto* view = dialog->findChild<KxImgView*>("view");
  QTest::mouseMove(view, view->rect().center());
  // Read without a wait after the movement, so a gradual return would fail here.
  EXPECT_DOUBLE_EQ(bar->opacity(), 0.7);
  EXPECT_DOUBLE_EQ(exit->opacity(), 0.7);
}

}  // namespace
