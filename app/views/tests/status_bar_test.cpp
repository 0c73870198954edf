// Tests of the status bar panel: its formats, the message colour and the double click.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include "views/Widget_StatusBar.h"

namespace {

// Checks Widget_StatusBar through what a user would see: values go in by its setters, and the
// texts and colours are read back from its child labels, found by object name, or by place for the
// zoom text. The fixture builds a new panel for each test, so the starting words are there until a
// setter replaces them.
class StatusBar : public ::testing::Test {
 protected:
  QStatusBar bar;
  QAction zoomIn{"in", nullptr};
  QAction zoomOut{"out", nullptr};
  // Declared last because it is given the addresses of the members above: they are built before it
  // and destroyed after it.
  Widget_StatusBar panel{&zoomIn, &zoomOut, &bar};

  QString label(const char* name) {
    auto* found = panel.findChild<QLabel*>(name);
    // A missing label gives a text that fails the comparison and names it, instead of a crash on
    // null.
    return found ? found->text() : QStringLiteral("(no %1)").arg(name);
  }
  QString zoomText() { return panel.findChild<QToolBar*>()->findChild<QLabel*>()->text(); }
};

TEST_F(StatusBar, StartsWithTheWordsOfItsValues) {
  EXPECT_EQ(label("lbl_page"), "page");
  EXPECT_EQ(label("lbl_size"), "size");
  EXPECT_EQ(label("lbl_mousePos"), "mousePos");
  EXPECT_EQ(zoomText(), "zoom");
  const auto actions = panel.findChild<QToolBar*>()->actions();
  // The third action, in the middle, is not one of the two passed in, so only the outer two are
  // compared.
  ASSERT_EQ(actions.size(), 3);
  EXPECT_EQ(actions[0], &zoomIn);
  EXPECT_EQ(actions[2], &zoomOut);
}

TEST_F(StatusBar, ShowsEachValueInItsFormat) {
  // The page index counts from zero and is shown plus one: (5, 0) gives 1/5, and no pages with
  // index -1 give 0/0. The zoom is cut, not rounded: 0.756 gives 75%. A null label stands for the
  // zoom text.
  const struct {
    std::function<void()> set;
    const char* label;
    const char* shown;
  } rows[] = {
      {[&] { panel.setPageInfo(5, 0); }, "lbl_page", "1/5"},
      {[&] { panel.setPageInfo(0, -1); }, "lbl_page", "0/0"},
      {[&] { panel.setImageSize(2480, 3508, 24); }, "lbl_size", "2480*3508*24"},
      {[&] { panel.setImageSize(0, 0, 0); }, "lbl_size", "0*0*0"},
      {[&] { panel.setMousePos(-3, 120); }, "lbl_mousePos", "X:-3, Y:120"},
      {[&] { panel.setZoom(0.756); }, nullptr, "75%"},
      {[&] { panel.setZoom(2.0); }, nullptr, "200%"},
      {[&] { panel.setZoom(0.01); }, nullptr, "1%"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.shown);
    row.set();
    EXPECT_EQ(row.label ? label(row.label) : zoomText(), row.shown);
  }
}

TEST_F(StatusBar, ErrorsAreRedAndThePlainMessageAfterThemBlack) {
  auto* message = panel.findChild<QLabel*>("lbl_devSts");
  panel.setStatusText("Device is offline", true);
  EXPECT_EQ(message->text(), "Device is offline");
  // Qt picks the colour group by the state of the widget and its window, so a colour set for one
  // group alone would vanish when the window loses focus.
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    EXPECT_EQ(message->palette().color(group, QPalette::WindowText), QColor(Qt::red));
  panel.setStatusText("Device DS-500 is open", false);
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    EXPECT_EQ(message->palette().color(group, QPalette::WindowText), QColor(Qt::black));
}

TEST_F(StatusBar, ADoubleClickOnTheMessageIsReportedOnce) {
  QSignalSpy spy(&panel, &Widget_StatusBar::statusInfoDblClick);
  auto* message = panel.findChild<QLabel*>("lbl_devSts");
  QTest::mouseClick(message, Qt::LeftButton);
  EXPECT_EQ(spy.count(), 0);
  // A double click is a whole series of presses and releases, yet it must be reported once.
  QTest::mouseDClick(message, Qt::LeftButton);
  EXPECT_EQ(spy.count(), 1);
  QTest::mouseDClick(panel.findChild<QLabel*>("lbl_page"), Qt::LeftButton);
  EXPECT_EQ(spy.count(), 1);
}

}  // namespace
