// Tests of the strip's pointer, keys and drag and drop: selection tables, rubber band, auto-scroll, insert positions, drag-out data.
#include <gtest/gtest.h>

#include <QDir>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <functional>
#include <memory>

#include "mainwindow/MainWindow.h"
#include "qt_printers.h"
#include "thumb_probe.h"

namespace {

using P = KxImgThumbProbe;
using thumbtest::waitFor;

// Drives the strip with synthetic mouse, key and drag events and compares selection, current item,
// anchor, scroll position and insert marker with tables of expected values. The fixture writes
// twenty pages, and its show lists some of them afresh in a chosen layout, so that each table row
// starts from the same state. Selection is read through the public getters, the rest through the
// probe. Expected positions follow from the default sizes: a cell is 120 wide and 120 + 20 = 140
// high, with gaps of 10. The last test goes through the main window, to see dropped files listed
// and loaded.
constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;

// Owns one strip for a whole test. Tests call show again to change the layout, size or item count,
// and that also drops the earlier selection, current item and anchor.
class Input : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a folder named after itself, so TearDown can delete it without touching
    // another test's pages.
    folder = QDir::tempPath() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    pages = thumbtest::writePages(folder, 20);
    ASSERT_EQ(pages.size(), 20);
    thumb.move(0, 0);
    show(1, {200, 950}, 6);
  }
  void TearDown() override { QDir(folder).removeRecursively(); }
  // n items in a widget of size s, none selected, no current item or anchor.
  void show(int layout, QSize s, int n) {
    // The list is emptied before the layout changes, and the items are added only once the window
    // is exposed at its final size.
    thumb.removeAllItems(0);
    thumb.setLayoutType(layout);
    thumb.resize(s);
    thumb.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&thumb));
    if (n > 0) {
      ASSERT_EQ(thumb.addItems(pages.mid(0, n), false), 0);
    }
    click(empty(), kNone);  // deselects everything
  }
  QPoint centre(int i) const { return P::cell(thumb, i).center(); }
  // A point 5 above and left of the first cell, in the middle of the 10 wide gap, hits no item.
  QPoint empty() const { return P::cell(thumb, 0).topLeft() - QPoint(5, 5); }
  void click(QPoint at, Qt::KeyboardModifiers keys, Qt::MouseButton button = Qt::LeftButton) {
    // The release belongs to the click: some selection changes wait for it, and until it comes the
    // strip counts as busy.
    QTest::mousePress(&thumb, button, keys, at);
    QTest::mouseRelease(&thumb, button, keys, at);
  }
  void move(QPoint at, Qt::MouseButtons buttons = Qt::LeftButton) {
    // A move event names no button of its own; the held ones go in the buttons argument. The event
    // is sent straight to the strip, so positions outside the widget arrive as given and the
    // effect can be checked as soon as the call returns.
    QMouseEvent event(QEvent::MouseMove, at, thumb.mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&thumb, &event);
  }
  std::vector<int> selected() const {
    std::vector<int> indexes;
    int n = 0;
    thumb.getItemCount(&n);
    for (int i = 0; i < n; ++i) {
      bool on = false;
      thumb.getItemSelecting(i, &on);
      if (on) indexes.push_back(i);
    }
    return indexes;
  }
  QString folder;
  QStringList pages;
  KxImgThumb thumb;
};

// Plain, Ctrl and right clicks on an item move the anchor, while Shift selects from the anchor and
// leaves it. In "shift twice" the anchor 2 gives 2 to 5 and then 0 to 2, which replaces the first
// range. Clearing through empty space, or toggling an item off, leaves current item and anchor
// standing on an unselected item.
TEST_F(Input, ClickCtrlAndShiftTable) {
  struct Step {
    int item;  // -1: empty space
    Qt::KeyboardModifiers keys;
    Qt::MouseButton button;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<int> selected;
    int current, anchor;
  } cases[] = {
      {"click", {{2, kNone, Qt::LeftButton}}, {2}, 2, 2},
      {"ctrl adds", {{1, kNone, Qt::LeftButton}, {3, kCtrl, Qt::LeftButton}}, {1, 3}, 3, 3},
      {"ctrl toggles off", {{1, kNone, Qt::LeftButton}, {1, kCtrl, Qt::LeftButton}}, {}, 1, 1},
      {"shift down", {{1, kNone, Qt::LeftButton}, {4, kShift, Qt::LeftButton}}, {1, 2, 3, 4}, 4, 1},
      {"shift up", {{4, kNone, Qt::LeftButton}, {1, kShift, Qt::LeftButton}}, {1, 2, 3, 4}, 1, 4},
      {"shift twice keeps the anchor",
       {{2, kNone, Qt::LeftButton}, {5, kShift, Qt::LeftButton}, {0, kShift, Qt::LeftButton}},
       {0, 1, 2},
       0,
       2},
      {"group member alone", {{1, kNone, Qt::LeftButton}, {3, kShift, Qt::LeftButton}, {2, kNone, Qt::LeftButton}},
       {2}, 2, 2},
      {"empty space clears", {{1, kNone, Qt::LeftButton}, {-1, kNone, Qt::LeftButton}}, {}, 1, 1},
      {"right on unselected", {{1, kNone, Qt::LeftButton}, {2, kShift, Qt::LeftButton}, {5, kNone, Qt::RightButton}},
       {5}, 5, 5},
      {"right on a member keeps the group",
       {{1, kNone, Qt::LeftButton}, {3, kShift, Qt::LeftButton}, {2, kNone, Qt::RightButton}},
       {1, 2, 3},
       2,
       2},
      {"right with ctrl changes nothing", {{1, kNone, Qt::LeftButton}, {4, kCtrl, Qt::RightButton}}, {1}, 1, 1},
      {"right on empty space clears", {{1, kNone, Qt::LeftButton}, {-1, kNone, Qt::RightButton}}, {}, 1, 1},
  };
  for (const Case& c : cases) {
    // Listing anew for each case keeps the selection and anchor of one case out of the next.
    show(1, {200, 950}, 6);
    for (const Step& step : c.steps) click(step.item < 0 ? empty() : centre(step.item), step.keys, step.button);
    EXPECT_EQ(selected(), c.selected) << c.name;
    EXPECT_EQ(P::current(thumb), c.current) << c.name;
    EXPECT_EQ(P::anchor(thumb), c.anchor) << c.name;
    EXPECT_FALSE(P::busy(thumb)) << c.name;
  }
}

TEST_F(Input, ClickSignalsAndAFreshShiftClick) {
  show(1, {200, 950}, 6);
  // Listing the items again without the deselecting click of show gives the starting state this
  // test needs.
  thumb.removeAllItems(0);
  ASSERT_EQ(thumb.addItems(pages.mid(0, 6), false), 0);  // no anchor yet, all six selected
  QSignalSpy current(&thumb, &KxImgThumb::currItemChanged);
  QSignalSpy selection(&thumb, &KxImgThumb::itemSelectingChanged);
  click(centre(2), kShift);  // without an anchor: the item alone
  EXPECT_EQ(selected(), (std::vector<int>{2}));
  EXPECT_EQ(P::anchor(thumb), -1);
  ASSERT_EQ(current.count(), 1);
  EXPECT_EQ(current.at(0).at(0).toInt(), 2);
  // Five items lose their selection together, and one signal reports it.
  EXPECT_EQ(selection.count(), 1);
  // Ctrl shows the pressed item darkened until the release selects it.
  QTest::mousePress(&thumb, Qt::LeftButton, kCtrl, centre(4));
  // grab() paints the strip at once, so the picture shows the state between press and release.
  const QImage pressed = thumb.grab().toImage();
  EXPECT_NEAR(pressed.pixelColor(P::cell(thumb, 4).topLeft() + QPoint(2, 125)).red(), 156, 3);  // alpha 96
  QTest::mouseRelease(&thumb, Qt::LeftButton, kCtrl, centre(4));
  EXPECT_EQ(selected(), (std::vector<int>{2, 4}));
  QSignalSpy doubles(&thumb, &KxImgThumb::itemDoubleClicked);
  QTest::mouseDClick(&thumb, Qt::LeftButton, kNone, empty());
  QTest::mouseDClick(&thumb, Qt::LeftButton, kNone, centre(3));
  ASSERT_EQ(doubles.count(), 2);
  // A double click on empty space is reported too, with -1 as the index.
  EXPECT_EQ(doubles.at(0).at(0).toInt(), -1);
  EXPECT_EQ(doubles.at(1).at(0).toInt(), 3);
}

// The seven items stand in rows 0 to 2, 3 to 5 and 6. The band selects each cell it touches and
// deselects the others on every move, so item 5, clicked before, drops out and item 2 goes again
// when the pointer moves back to the left.
TEST_F(Input, RubberBandOverThreeCellsSelectsExactlyThem) {
  show(2, {420, 600}, 7);  // three columns
  click(centre(5), kNone);
  // The press has to land in the gap, because a press on an item does not start a band.
  QTest::mousePress(&thumb, Qt::LeftButton, kNone, QPoint(5, 5));
  move(QPoint(30, 30));
  EXPECT_TRUE(P::busy(thumb));
  move(centre(2));
  EXPECT_EQ(selected(), (std::vector<int>{0, 1, 2}));
  // Three pixels inside cell 4 are enough: the band covers parts of columns 0 and 1 in the first
  // two rows, hence 0, 1, 3 and 4.
  move(P::cell(thumb, 4).topLeft() + QPoint(3, 3));
  EXPECT_EQ(selected(), (std::vector<int>{0, 1, 3, 4}));
  QTest::mouseRelease(&thumb, Qt::LeftButton, kNone, P::cell(thumb, 4).topLeft() + QPoint(3, 3));
  EXPECT_FALSE(P::busy(thumb));
  EXPECT_EQ(selected(), (std::vector<int>{0, 1, 3, 4}));
  EXPECT_EQ(P::current(thumb), 5);  // the band leaves the current item
}

// Every move event below the widget scrolls by its distance from the lower edge, even if the
// pointer has not moved since the last one. With a height of 400 the moves to 450, 450 and 470 add
// 50 + 50 + 70 = 170.
TEST_F(Input, TheBandScrollsByTheOvershootWhileThePointerIsBelowTheWidget) {
  show(1, {200, 400}, 20);
  thumb.setCurrentItem(0);
  const double top = P::extent(thumb).top();
  // The expected values below count from an unscrolled strip.
  ASSERT_EQ(top, 0);
  QTest::mousePress(&thumb, Qt::LeftButton, kNone, QPoint(5, 100));
  move(QPoint(5, 150));
  move(QPoint(5, 450));  // 50 below
  EXPECT_EQ(P::extent(thumb).top(), -50);
  move(QPoint(5, 450));
  move(QPoint(5, 470));
  EXPECT_EQ(P::extent(thumb).top(), -170);
  QTest::mouseRelease(&thumb, Qt::LeftButton, kNone, QPoint(5, 470));
  // Wound to the end, it stops there.
  QTest::mousePress(&thumb, Qt::LeftButton, kNone, QPoint(5, 100));
  for (int i = 0; i < 100; ++i) move(QPoint(5, 1400));
  // Twenty cells make the content 10 + 20 * 150 = 3010 high, so 2610 can be scrolled. Moves of
  // 1000 each would run far past that; at the end the content's lower edge meets the widget's, at
  // 400.
  EXPECT_EQ(P::extent(thumb).bottom(), 400);
}

// Arrows act only along the strip's own direction, and in the grid Up and Down step by a row of
// three. A step past the end stops at the last item: Down from 4 would give 7 and gives 6. Shift
// selects the index range from the anchor, not a rectangle, so Up from 4 takes 1 to 4. Ctrl turns
// the arrows and End off, and Ctrl+A selects everything without moving the current item.
TEST_F(Input, KeyTablePerLayout) {
  struct Case {
    int layout;
    int start;  // clicked first
    int key;
    Qt::KeyboardModifiers keys;
    int current;
    std::vector<int> selected;
  } cases[] = {
      {1, 2, Qt::Key_Left, kNone, 2, {2}},  // ignored in the vertical strip
      {1, 2, Qt::Key_Right, kNone, 2, {2}},
      {1, 2, Qt::Key_Down, kNone, 3, {3}},
      {1, 2, Qt::Key_Up, kNone, 1, {1}},
      {1, 0, Qt::Key_Up, kNone, 0, {0}},
      {1, 2, Qt::Key_Down, kShift, 3, {2, 3}},
      {1, 2, Qt::Key_End, kShift, 6, {2, 3, 4, 5, 6}},
      {1, 2, Qt::Key_Home, kNone, 0, {0}},
      {1, 2, Qt::Key_End, kCtrl, 2, {2}},
      {1, 2, Qt::Key_A, kCtrl, 2, {0, 1, 2, 3, 4, 5, 6}},
      {0, 2, Qt::Key_Up, kNone, 2, {2}},  // ignored in the horizontal strip
      {0, 2, Qt::Key_Down, kNone, 2, {2}},
      {0, 2, Qt::Key_Right, kNone, 3, {3}},
      {0, 2, Qt::Key_Left, kShift, 1, {1, 2}},
      {0, 6, Qt::Key_Right, kNone, 6, {6}},
      {2, 1, Qt::Key_Down, kNone, 4, {4}},  // three columns
      {2, 4, Qt::Key_Down, kNone, 6, {6}},  // the last row is short
      {2, 6, Qt::Key_Down, kNone, 6, {6}},
      {2, 4, Qt::Key_Up, kNone, 1, {1}},
      {2, 4, Qt::Key_Up, kShift, 1, {1, 2, 3, 4}},
      {2, 4, Qt::Key_Left, kNone, 3, {3}},
      {2, 4, Qt::Key_Right, kCtrl, 4, {4}},
  };
  for (const Case& c : cases) {
    // Each size holds all seven items without a scroll bar, for instance 10 + 7 * 150 = 1060 of
    // 1200 in the vertical strip, so every start cell can be clicked.
    show(c.layout, c.layout == 0 ? QSize(1200, 200) : c.layout == 1 ? QSize(200, 1200) : QSize(420, 600), 7);
    click(centre(c.start), kNone);
    QTest::keyClick(&thumb, Qt::Key(c.key), c.keys);
    const std::string at = std::to_string(c.layout) + " " + std::to_string(c.start) + " " + std::to_string(c.key);
    EXPECT_EQ(P::current(thumb), c.current) << at;
    EXPECT_EQ(selected(), c.selected) << at;
    EXPECT_EQ(P::anchor(thumb), c.start) << at;  // keys never move the anchor
  }
  QSignalSpy deletes(&thumb, &KxImgThumb::keyDeleteDown);
  QTest::keyClick(&thumb, Qt::Key_Delete, kShift);
  EXPECT_EQ(deletes.count(), 1);
}

// Sends a drag of the files over the strip to at and drops it there.
struct DragResult {
  bool accepted;
  int pos;
  bool marker;
  QLine line;
  QStringList files;
};

// Sends the events in the order Qt delivers them: enter, move, then leave or drop. A refused enter
// ends it there, as no further drag events would follow.
DragResult dragTo(KxImgThumb& thumb, QPoint at, const QStringList& files, bool drop) {
  QMimeData mime;
  QList<QUrl> urls;
  for (const QString& file : files) urls << QUrl::fromLocalFile(file);
  if (!files.isEmpty()) mime.setUrls(urls);
  else mime.setText("text only");
  // The position starts at -2, which the strip does not report, so a missing drop signal differs
  // from -1, a drop over a scroll bar.
  DragResult result{false, -2, false, {}, {}};
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&thumb, &enter);
  result.accepted = enter.isAccepted();
  if (!result.accepted) return result;
  QDragMoveEvent moveEvent(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&thumb, &moveEvent);
  // The marker is read here because both the leave and the drop clear it.
  result.marker = P::markerValid(thumb);
  result.line = P::marker(thumb);
  if (!drop) {
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&thumb, &leave);
    return result;
  }
  // The connection ends with context when the function returns, so the lambda cannot run later on
  // a dead result, and repeated calls do not add up connections.
  QObject context;
  QObject::connect(&thumb, &KxImgThumb::drop, &context,
                   [&](const QObject*, const QStringList& names, int pos) {
                     result.pos = pos;
                     result.files = names;
                   });
  QDropEvent dropEvent(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&thumb, &dropEvent);
  return result;
}

// The marker stands in the middle of a gap: cell 0 ends at 130 and cell 1 starts at 140, so the
// line is at 135. Right of a row's last cell it stays at the end of that row, at 390 + 5 = 395,
// although position 3 is the first item of the next row. Below all rows the position is the item
// count. Over a bar and in an empty strip there is no marker, yet the drop is still reported.
TEST_F(Input, DropMarkerAndInsertPositions) {
  const QStringList files{pages[10], pages[11]};
  struct Case {
    const char* name;
    int layout;
    QSize size;
    int items;
    std::function<QPoint(KxImgThumb&)> at;
    int pos;
    bool marker;
    std::function<QLine(KxImgThumb&)> line;  // in content coordinates
  } cases[] = {
      {"grid between cells 0 and 1", 2, {420, 600}, 5, [](KxImgThumb& t) { return P::cell(t, 1).topLeft() + QPoint(-3, 40); },
       1, true, [](KxImgThumb&) { return QLine(135, 10, 135, 150); }},
      {"grid right half of the row's last cell", 2, {420, 600}, 5,
       [](KxImgThumb& t) { return P::cell(t, 2).center() + QPoint(20, 0); }, 3, true,
       [](KxImgThumb&) { return QLine(395, 10, 395, 150); }},
      {"grid second row after its last item", 2, {420, 600}, 5,
       [](KxImgThumb& t) { return P::cell(t, 4).center() + QPoint(80, 0); }, 5, true,
       [](KxImgThumb&) { return QLine(265, 160, 265, 300); }},
      {"grid below every row", 2, {420, 600}, 5, [](KxImgThumb&) { return QPoint(50, 500); }, 5, true,
       [](KxImgThumb&) { return QLine(265, 160, 265, 300); }},
      {"vertical upper half of item 2", 1, {200, 950}, 5, [](KxImgThumb& t) { return P::cell(t, 2).center() - QPoint(0, 20); },
       2, true, [](KxImgThumb&) { return QLine(10, 305, 130, 305); }},
      {"horizontal right half of item 0", 0, {900, 200}, 5,
       [](KxImgThumb& t) { return P::cell(t, 0).center() + QPoint(10, 0); }, 1, true,
       [](KxImgThumb&) { return QLine(135, 10, 135, 150); }},
      {"over the vertical bar", 1, {200, 400}, 8, [](KxImgThumb&) { return QPoint(195, 200); }, -1, false, nullptr},
      {"empty strip", 2, {420, 600}, 0, [](KxImgThumb&) { return QPoint(100, 100); }, 0, false, nullptr},
  };
  for (const Case& c : cases) {
    show(c.layout, c.size, c.items);
    const QPoint at = c.at(thumb);
    // The first pass leaves without dropping, to show that the marker is set during the move and
    // that leaving frees the strip. The second pass drops at the same point.
    const DragResult over = dragTo(thumb, at, files, false);
    EXPECT_TRUE(over.accepted) << c.name;
    EXPECT_EQ(over.marker, c.marker) << c.name;
    // Cases without a marker carry no line function, and their line is not compared.
    if (c.line) {
      EXPECT_EQ(over.line, c.line(thumb)) << c.name;
    }
    EXPECT_FALSE(P::busy(thumb)) << c.name;  // the leave ended the drag
    const DragResult dropped = dragTo(thumb, at, files, true);
    EXPECT_EQ(dropped.pos, c.pos) << c.name;
    EXPECT_EQ(dropped.files, files) << c.name;
    EXPECT_FALSE(P::markerValid(thumb)) << c.name;
  }
  EXPECT_FALSE(dragTo(thumb, QPoint(50, 50), {}, false).accepted);  // no URLs, no drag
}

// Clicked in the order 4, 1, 3, the files still come out as 1, 3, 4.
TEST_F(Input, DraggedOutDataListsTheSelectedFilesInListOrder) {
  show(1, {200, 950}, 6);
  click(centre(4), kNone);
  click(centre(1), kCtrl);
  click(centre(3), kCtrl);
  // The caller owns the returned data, since no drag takes it over here.
  std::unique_ptr<QMimeData> mime(P::dragMimeData(thumb));
  EXPECT_EQ(mime->urls(), (QList<QUrl>{QUrl::fromLocalFile(pages[1]), QUrl::fromLocalFile(pages[3]),
                                       QUrl::fromLocalFile(pages[4])}));
}

// Follows the drop signal through the main window's own connections. Both folders hold the same
// page names, so only full paths tell the files apart, and the dropped pages measure 90 x 40
// against 60 x 80 for the listed ones, so the sizes prove whose pictures were loaded.
TEST(InputInWindow, DroppedFilesFromAFolderGoInAtTheMarkerAndLoad) {
  const QString folder = QDir::tempPath() + "/window";
  const QStringList listed = thumbtest::writePages(folder, 4);
  const QString other = QDir::tempPath() + "/elsewhere";
  const QStringList dropped = thumbtest::writePages(other, 2, 90, 40);
  MainWindow window("english");
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto* thumb = window.findChild<KxImgThumb*>(QStringLiteral("m_thumb"));
  ASSERT_NE(thumb, nullptr);
  ASSERT_EQ(thumb->addItems(listed, true), 0);
  // Below the middle of item 1: the marker stands before item 2.
  const DragResult result = dragTo(*thumb, P::cell(*thumb, 1).center() + QPoint(0, 30), dropped, true);
  EXPECT_EQ(result.pos, 2);
  const QStringList names = P::names(*thumb);
  ASSERT_EQ(names.size(), 6);
  EXPECT_EQ(names.mid(2, 2), dropped);
  // The last inserted item becomes current: 2 + 2 - 1 = 3.
  EXPECT_EQ(P::current(*thumb), 3);
  // Loading runs on the strip's own thread, so the sizes appear some time after the drop.
  ASSERT_TRUE(waitFor([&] { return P::loaded(*thumb, 2) == QSize(90, 40) && P::loaded(*thumb, 3) == QSize(90, 40); }));
}

}  // namespace
