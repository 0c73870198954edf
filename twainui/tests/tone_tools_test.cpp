// The tone-curve canvas and tool by themselves: the tables of the preset
// curves, point editing with the mouse and the edits, the drawing, and the
// tool's presets, channel rules and table copies.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTest>

#include <stdexcept>
#include <vector>

#include "lang.h"
#include "gui_host.h"
#include "qt_test_support.h"
#include "set_pic_clr_tool.h"
#include "tone_canvas.h"

namespace {

using points = QList<QPoint>;

// A pixel of the canvas whose pointer levels are exactly (x, y).
QPoint pixel_of(const Widget& canvas, int x, int y) {
  // Going from levels to a pixel rounds, so the way back can land on a neighbouring level. The
  // search widens from the guess to 3 pixels around it and takes the first pixel that reads back
  // exactly. If there is none, the guess is returned.
  const QPoint guess = canvas.canvasPosition(x, y);
  for (int r = 0; r <= 3; ++r)
    for (int dx = -r; dx <= r; ++dx)
      for (int dy = -r; dy <= r; ++dy)
        if (canvas.curveCoordinates(guess + QPoint(dx, dy)) == QPoint(x, y)) return guess + QPoint(dx, dy);
  return guess;
}

class tone_canvas : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each of the 256 levels needs a pixel of its own in both directions, or the exact search in
    // pixel_of() could not succeed.
    canvas.resize(556, 484);
    canvas.show();
    ASSERT_TRUE(uitest::wait_until([this] { return canvas.isVisible(); }));
    QCoreApplication::processEvents();
  }
  // Mouse input at curve levels, through the canvas's own pointer formula.
  QPoint at(int x, int y) { return pixel_of(canvas, x, y); }
  // The levels are turned into a pixel at the time of the call. For a press that should pick a
  // point or the curve, call paint() first whenever the curve has changed.
  void press(Qt::MouseButton button, int x, int y) {
    QTest::mousePress(&canvas, button, Qt::NoModifier, at(x, y));
  }
  void drag_to(int x, int y) {
    // In a move event the first button is NoButton, and the buttons held down come separately. The
    // left button given there is what makes this move a drag. sendEvent delivers it before
    // returning.
    QMouseEvent move(QEvent::MouseMove, at(x, y), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &move);
  }
  // The position only matters as the place where the button goes up, so tests pass the level of
  // the last move.
  void release(int x, int y) { QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, at(x, y)); }
  // Hit tests use the samples of the last paint.
  void paint() { canvas.grab(); }

  Widget canvas;
};

TEST_F(tone_canvas, the_pointer_formula_finds_the_levels_painted_there) {
  for (int level : {0, 37, 128, 255}) {
    // at() may fall back to its rounded guess, so the levels are checked here before other tests
    // rely on it.
    const QPoint levels = canvas.curveCoordinates(at(level, level));
    EXPECT_EQ(level, levels.x());
    EXPECT_EQ(level, levels.y());
  }
}

TEST_F(tone_canvas, point_lists_give_the_tables_of_the_presets) {
  struct row {
    const char* what;
    points list;
    std::vector<std::pair<int, int>> expected;  // (k, table[k])
  };
  // In each list the two end points come first and the interior point last, not sorted by input
  // level. In the darker preset the point is (130, 101), and the curve passes through 98 at level
  // 128.
  const row rows[] = {
      {"identity", {{0, 0}, {255, 255}}, {{0, 0}, {1, 1}, {128, 128}, {255, 255}}},
      {"negative", {{0, 255}, {255, 0}}, {{0, 255}, {1, 254}, {128, 127}, {255, 0}}},
      {"colour negative red", {{33, 255}, {185, 0}, {119, 127}}, {{0, 255}, {33, 255}, {119, 127}, {185, 0}, {255, 0}}},
      {"darker", {{0, 0}, {255, 255}, {130, 101}}, {{1, 0}, {128, 98}, {255, 255}}},
      {"brighter", {{0, 0}, {255, 255}, {103, 125}}, {{128, 150}, {255, 255}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    canvas.setRgbPoints(r.list);
    const QVector<int> table = canvas.rgbTable();
    ASSERT_EQ(256, table.size());
    for (const auto& e : r.expected) EXPECT_EQ(e.second, table[e.first]) << "k=" << e.first;
  }
  canvas.setRedPoints({{33, 255}, {185, 0}, {119, 127}});
  const QVector<int> red = canvas.redTable();
  // Outside its end points the curve is flat. The left end is (33, 255), so levels 0 to 33 all
  // give 255, and from 185 on the table stays at 0.
  for (int k = 0; k <= 33; ++k) EXPECT_EQ(255, red[k]) << k;
  for (int k = 185; k < 256; ++k) EXPECT_EQ(0, red[k]) << k;
}

TEST_F(tone_canvas, lists_of_more_than_four_points_are_ignored) {
  canvas.setGrayPoints({{0, 10}, {255, 240}});
  // Five points are refused as a whole. Had the list been cut to four, the first table entry would
  // now be 0 and not 10.
  canvas.setGrayPoints({{0, 0}, {255, 255}, {50, 60}, {100, 120}, {150, 140}});
  EXPECT_EQ((points{{0, 10}, {255, 240}}), canvas.grayPoints());
  EXPECT_EQ(10, canvas.grayTable()[0]);
}

TEST_F(tone_canvas, a_left_press_on_the_curve_adds_a_fourth_point_but_no_fifth) {
  // All three points lie on the diagonal, so (64, 64) is expected on the curve and far from a
  // point.
  canvas.setRgbPoints({{0, 0}, {255, 255}, {128, 128}});
  paint();
  QList<bool> picked;
  QObject::connect(&canvas, &Widget::dragPointChecked, [&picked](bool b) { picked.append(b); });
  press(Qt::LeftButton, 64, 64);
  release(64, 64);
  ASSERT_EQ(4, canvas.workingPoints().size());
  // The new point is appended at index 3 although its input level lies between the first and the
  // third point.
  EXPECT_EQ(3, canvas.selectedPoint());
  EXPECT_NEAR(64, canvas.workingPoints()[3].x(), 1);
  EXPECT_TRUE(picked.contains(true));
  // The added point may have changed the curve, so the samples for the next hit test are
  // refreshed.
  paint();
  press(Qt::LeftButton, 192, 192);
  release(192, 192);
  EXPECT_EQ(4, canvas.workingPoints().size()) << "four points at most";
  // A press that hits the curve but no point, with no room for another, also clears the selection.
  EXPECT_EQ(-1, canvas.selectedPoint());
}

TEST_F(tone_canvas, a_point_at_an_existing_input_level_is_not_added) {
  canvas.setRgbPoints({{0, 0}, {255, 255}, {100, 100}});
  paint();
  // Near the curve, 8 below the point at x 100: too far to pick it.
  press(Qt::LeftButton, 100, 92);
  release(100, 92);
  EXPECT_EQ(3, canvas.workingPoints().size());
  // Two points with the same input level would give one input two outputs and leave the slope
  // between them undefined, so the table is checked for values out of range.
  for (int v : canvas.rgbTable()) ASSERT_TRUE(v >= 0 && v <= 255);
  EXPECT_EQ(100, canvas.rgbTable()[100]);
}

TEST_F(tone_canvas, a_right_press_removes_interior_points_only_and_shifts_the_selection) {
  canvas.setRgbPoints({{0, 0}, {255, 255}, {60, 60}, {190, 190}});
  paint();
  press(Qt::LeftButton, 190, 190);
  release(190, 190);
  // Selects the last point in the list, so that removing an earlier one has to move the index.
  ASSERT_EQ(3, canvas.selectedPoint());
  press(Qt::RightButton, 0, 0);
  EXPECT_EQ(4, canvas.workingPoints().size()) << "an end point stays";
  press(Qt::RightButton, 60, 60);
  EXPECT_EQ(3, canvas.workingPoints().size());
  // Removing index 2 moves (190, 190) from index 3 to 2. An unchanged index would point past the
  // end of the three remaining points.
  EXPECT_EQ(2, canvas.selectedPoint()) << "the selection follows its point";
  EXPECT_EQ(QPoint(190, 190), canvas.workingPoints()[2]);
  press(Qt::RightButton, 190, 190);
  EXPECT_EQ(2, canvas.workingPoints().size());
  // When the selected point itself is removed, nothing is selected.
  EXPECT_EQ(-1, canvas.selectedPoint());
}

TEST_F(tone_canvas, drags_and_typed_levels_keep_the_points_in_order) {
  canvas.setRgbPoints({{0, 0}, {255, 255}, {100, 100}});
  paint();
  int changes = 0;
  QObject::connect(&canvas, &Widget::lineChangeSig, [&changes] { ++changes; });
  press(Qt::LeftButton, 0, 0);
  ASSERT_EQ(0, canvas.selectedPoint());
  // Aims past the point at 100. The left end has to stop at 99, so that input levels stay distinct
  // and in order.
  drag_to(200, 0);
  release(200, 0);
  EXPECT_EQ(QPoint(99, 0), canvas.workingPoints()[0]) << "one short of the nearest other point";
  // Press, move and release together report one change.
  EXPECT_EQ(1, changes);
  paint();
  press(Qt::LeftButton, 100, 100);
  ASSERT_EQ(2, canvas.selectedPoint());
  drag_to(255, 120);
  release(255, 120);
  EXPECT_EQ(QPoint(254, 120), canvas.workingPoints()[2]) << "one inside the right end point";
  // After the first drag the left end sits at 99, so this level is taken. The value is dropped,
  // not moved to the nearest free one.
  canvas.setSelectedInput(99);
  EXPECT_EQ(254, canvas.workingPoints()[2].x()) << "the left end point's level is refused";
  canvas.setSelectedInput(150);
  canvas.setSelectedOutput(30);
  EXPECT_EQ(QPoint(150, 30), canvas.workingPoints()[2]);
  // One report for each of the two drags and none for the three typed levels.
  EXPECT_EQ(1 + 1, changes) << "typed levels are no drag";
}

TEST_F(tone_canvas, the_curve_is_drawn_where_its_levels_are) {
  canvas.setRgbPoints({{0, 0}, {255, 255}});
  const QImage shot = canvas.grab().toImage();
  // Looks at the 3 by 3 pixels around a position, because rounding can put the line one pixel to
  // the side.
  auto brightest_near = [&shot](QPoint p) {
    int best = 0;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) best = std::max(best, qGray(shot.pixel(p.x() + dx, p.y() + dy)));
    return best;
  };
  EXPECT_GE(brightest_near(canvas.canvasPosition(128, 128)), 200) << "white curve at (128, 128)";
  // The identity passes level 128 at 128, so a position at output 40 lies well off the curve and
  // shows the background.
  const QRgb background = shot.pixel(canvas.canvasPosition(128, 40));
  EXPECT_NEAR(79, qRed(background), 3);
  EXPECT_NEAR(79, qGreen(background), 3);
  EXPECT_NEAR(79, qBlue(background), 3);
  canvas.setRgbPoints({{0, 255}, {255, 0}});
  const QImage negative = canvas.grab().toImage();
  // A single pixel is read here, not the brightest of nine, and the required brightness is lower
  // to match.
  EXPECT_GE(qGray(negative.pixel(canvas.canvasPosition(128, 127))), 150);
}

class tone_tool : public ::testing::Test {
 protected:
  void SetUp() override { lang_set_code_page(LANG_CP_CHINESE); }
  static QComboBox* presets(setPicClrTool& t) { return t.findChild<QComboBox*>("comboBox"); }
  static QComboBox* channels(setPicClrTool& t) { return t.findChild<QComboBox*>("colorSetCmb"); }
  // A default QComboBox keeps its items in a QStandardItemModel, where each one can be disabled. A
  // disabled item keeps its index, so the preset and channel numbers are the same in gray and
  // colour mode.
  static bool item_enabled(QComboBox* box, int i) {
    return qobject_cast<QStandardItemModel*>(box->model())->item(i)->isEnabled();
  }
};

TEST_F(tone_tool, presets_give_their_tables_and_indexes) {
  setPicClrTool tool(false);
  // Four tables of 256 bytes one after another: RGB at 0, red at 256, green at 512 and blue at
  // 768.
  std::vector<uint8_t> tables(1024);
  presets(tool)->setCurrentIndex(1);
  tool.copyColourTables(tables.data(), tables.size());
  for (int k = 0; k < 256; ++k) ASSERT_EQ(255 - k, tables[k]) << "RGB " << k;
  // This preset inverts the RGB curve alone, and the red table remains the identity.
  for (int k = 0; k < 256; ++k) ASSERT_EQ(k, tables[256 + k]) << "red " << k;
  EXPECT_EQ((QList<int>{1, 0}), tool.curveIndexes());
  presets(tool)->setCurrentIndex(3);
  EXPECT_EQ((points{{0, 0}, {255, 255}, {130, 101}}), tool.colourCurves()[0]);
  tool.copyColourTables(tables.data(), tables.size());
  EXPECT_EQ(98, tables[128]);
  presets(tool)->setCurrentIndex(2);
  tool.copyColourTables(tables.data(), tables.size());
  // Index 119 is the input level of the red curve's middle point (119, 127). Green and blue reach
  // 127 at other levels.
  EXPECT_EQ(127, tables[256 + 119]) << "red";
  EXPECT_EQ(127, tables[512 + 77]) << "green";
  EXPECT_EQ(127, tables[768 + 60]) << "blue";
  // The preset before this one had set 98 here. The colour negative works through the three
  // channel curves, so the RGB curve must be reset.
  EXPECT_EQ(128, tables[128]) << "RGB back to the identity";
}

TEST_F(tone_tool, table_copies_refuse_a_wrong_length) {
  setPicClrTool tool(false);
  std::vector<uint8_t> buffer(1024);
  EXPECT_THROW(tool.copyGrayTable(buffer.data(), 255), std::length_error);
  // 256 is the right length for the gray copy but not for the colour copy, which needs all 1024
  // bytes.
  EXPECT_THROW(tool.copyColourTables(buffer.data(), 256), std::length_error);
  EXPECT_NO_THROW(tool.copyGrayTable(buffer.data(), 256));
}

TEST_F(tone_tool, gray_mode_keeps_the_gray_channel) {
  setPicClrTool tool(true);
  EXPECT_EQ(1, channels(tool)->currentIndex());
  for (int i : {0, 2, 3, 4}) EXPECT_FALSE(item_enabled(channels(tool), i)) << i;
  EXPECT_FALSE(item_enabled(presets(tool), 2)) << "no colour negative for gray";
  // Preset 2 and channel 3 are refused independently, and both indexes keep their values.
  tool.setCurveIndexes(2, 3);
  EXPECT_EQ((QList<int>{0, 1}), tool.curveIndexes()) << "neither the colour preset nor a channel applies";
  // Preset 4 is allowed for gray and is taken, although the channel 0 passed with it is not.
  tool.setCurveIndexes(4, 0);
  EXPECT_EQ((QList<int>{4, 1}), tool.curveIndexes());

  setPicClrTool colour(false);
  EXPECT_EQ(0, channels(colour)->currentIndex());
  EXPECT_FALSE(item_enabled(channels(colour), 1));
}

TEST_F(tone_tool, a_drag_after_a_preset_turns_the_box_to_custom_and_starts_afresh) {
  setPicClrTool tool(false);
  tool.resize(300, 400);
  tool.show();
  Widget* canvas = tool.canvas();
  // The layout gives the canvas its size after show(), and pixel positions worked out earlier
  // would not fit.
  ASSERT_TRUE(uitest::wait_until([canvas] { return canvas->isVisible() && canvas->width() > 50; }));
  presets(tool)->setCurrentIndex(4);
  canvas->grab();
  auto* input = tool.findChild<QLineEdit*>("inputEdt");
  EXPECT_FALSE(input->isEnabled());
  // (103, 125) is the interior point of preset 4, so the press picks an existing point.
  const QPoint on_point = pixel_of(*canvas, 103, 125);
  QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, on_point);
  EXPECT_TRUE(input->isEnabled()) << "a picked point enables the edits";
  QMouseEvent move(QEvent::MouseMove, pixel_of(*canvas, 110, 140), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(canvas, &move);
  QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, pixel_of(*canvas, 110, 140));
  // Index 0 is the custom entry.
  EXPECT_EQ(0, presets(tool)->currentIndex());
  // The stored curve is neither the preset nor the dragged shape. Changing to custom puts the
  // two-point identity back.
  EXPECT_EQ((points{{0, 0}, {255, 255}}), tool.colourCurves()[0]);
  tool.hide();
}

}  // namespace

namespace {

TEST(tone_tool_languages, texts_follow_the_catalogue_and_both_are_photographed) {
  // The catalogues come with the library's GUI.
  ASSERT_NE(nullptr, twainui::start_gui());
  for (int cp : {LANG_CP_CHINESE, LANG_CP_ENGLISH}) {
    lang_set_code_page(cp);
    const bool english = cp == LANG_CP_ENGLISH;
    const QString title = english ? QString("Custom tone curve") : QString("自定义色调曲线");
    // The translated title serves as the sign that the catalogue for this language is in use. A
    // tool built earlier could still carry the old texts.
    ASSERT_TRUE(uitest::wait_until([&] { return QCoreApplication::translate("setPicClrTool", "自定义色调曲线") == title; }));
    setPicClrTool tool(false);
    EXPECT_EQ(title, tool.windowTitle());
    QComboBox* presets = tool.findChild<QComboBox*>("comboBox");
    EXPECT_EQ(english ? QString("Color negative(RGB)") : QString("彩色负片（RGB）"), presets->itemText(2));
    // The Chinese run needs preset 3 for its point at (130, 101), which is pressed below. The
    // English run shows the colour negative.
    presets->setCurrentIndex(english ? 2 : 3);
    tool.resize(360, 440);
    tool.show();
    ASSERT_TRUE(uitest::wait_until([&] { return tool.isVisible(); }));
    Widget* canvas = tool.canvas();
    // The press below is tested against the painted curve, so the canvas has to be drawn once
    // first.
    canvas->grab();
    if (!english) {
      // A picked point: the edits show its levels.
      const QPoint point = pixel_of(*canvas, 130, 101);
      QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, point);
      QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, point);
      EXPECT_EQ(QString("130"), tool.findChild<QLineEdit*>("inputEdt")->text());
    }
    uitest::expect_standard_buttons(&tool, english);
    uitest::expect_unclipped(&tool);
    uitest::screenshot(&tool, english ? "tone_tool_en" : "tone_tool_zh");
  }
  // Later tests in this process expect Chinese texts.
  lang_set_code_page(LANG_CP_CHINESE);
}

}  // namespace
