// The custom area tool by itself: paper scale and sizes, unit conversions
// and their rounding, typed values, drags on the canvas and its drawing.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "cut_dialog.h"
#include "cut_paper_tool.h"
#include "gui_host.h"
#include "lang.h"
#include "qt_test_support.h"

namespace {

// The widgets are found by their object names in the form. A renamed one gives a null pointer here
// and a crash, not a failed expectation.
QString text_of(const CutPaperTool& tool, const char* edit) { return tool.findChild<QLineEdit*>(edit)->text(); }

// What the user types: textEdited with the whole text.
void type(CutPaperTool& tool, const char* edit, const QString& text) {
  // setText emits textChanged but not textEdited, so the signal is raised by hand. The direct
  // connection emits it before type returns, and the caller can check the result at once.
  auto* e = tool.findChild<QLineEdit*>(edit);
  e->setText(text);
  QMetaObject::invokeMethod(e, "textEdited", Qt::DirectConnection, Q_ARG(QString, text));
}

class area_tool : public ::testing::Test {
 protected:
  // The code page belongs to the whole process and some tests switch it to English, so each test
  // sets its own start.
  void SetUp() override { lang_set_code_page(LANG_CP_CHINESE); }
};

TEST_F(area_tool, a4_at_width_300_is_drawn_to_scale_with_the_whole_paper_chosen) {
  CutPaperTool tool(200, "A4", 300, 0, nullptr);
  tool.setCutRect(QRectF(0, 0, 210, 297));
  cutDialog* c = tool.canvas();
  EXPECT_EQ(QSize(304, 428), c->size());
  EXPECT_DOUBLE_EQ(0.7, c->mmPerUnit());
  EXPECT_EQ(QString("0"), text_of(tool, "startXEdt"));
  EXPECT_EQ(QString("0"), text_of(tool, "startYEdt"));
  EXPECT_EQ(QString("210"), text_of(tool, "rectWidth"));
  EXPECT_EQ(QString("297"), text_of(tool, "rectHeight"));
  EXPECT_EQ(QString("(210 * 297)"), tool.findChild<QLabel*>("sizeLabel")->text());
  EXPECT_EQ(QString("200"), tool.findChild<QLabel*>("dpiLab")->text());
  EXPECT_EQ(344, tool.width()) << "the canvas's width + 40";
  const QRectF mm = tool.cutRect();
  EXPECT_NEAR(210, mm.width(), 1e-9);
  EXPECT_NEAR(297, mm.height(), 1e-9);
}

// Inches are rounded to two places: 210 mm is 8.268 in, shown as 8.27. Pixels drop their fraction:
// at 200 dpi the same width is 1653.5 and shows 1653, and the height of 2338.6 shows 2338, not
// 2339.
TEST_F(area_tool, units_convert_with_their_rounding) {
  CutPaperTool tool(200, "A4", 300, 0, nullptr);
  tool.setCutRect(QRectF(0, 0, 210, 297));
  auto* unit = tool.findChild<QComboBox*>("comboBox_2");
  unit->setCurrentIndex(1);
  EXPECT_EQ(QString("8.27"), text_of(tool, "rectWidth"));
  EXPECT_EQ(QString("11.69"), text_of(tool, "rectHeight"));
  EXPECT_EQ(QString("(8.27 * 11.69)"), tool.findChild<QLabel*>("sizeLabel")->text());
  EXPECT_EQ(QString("in"), tool.findChild<QLabel*>("wLabel")->text());
  unit->setCurrentIndex(2);
  EXPECT_EQ(QString("1653"), text_of(tool, "rectWidth"));
  EXPECT_EQ(QString("2338"), text_of(tool, "rectHeight"));
  EXPECT_EQ(QString("(1653 * 2338)"), tool.findChild<QLabel*>("sizeLabel")->text());
  EXPECT_EQ(2, tool.unitIndex());

  // The unit handed to the constructor must reach the labels and the values without a change of
  // the box, and without setCutRect the whole paper's width is shown.
  CutPaperTool opened_in_inches(200, "A4", 300, 1, nullptr);
  EXPECT_EQ(QString("in"), opened_in_inches.findChild<QLabel*>("xLabel")->text());
  EXPECT_EQ(QString("8.27"), text_of(opened_in_inches, "rectWidth"));
}

TEST_F(area_tool, paper_names_set_shape_scale_and_tick_step) {
  struct row {
    const char* name;
    int tick;
  };
  for (const row& r : {row{"A3", 2}, row{"16开", 8}, row{"B6", 8}, row{"B5", 6}, row{"Letter", 4}, row{"A5横向", 6}}) {
    CutPaperTool tool(200, QString::fromUtf8(r.name), 300, 0, nullptr);
    EXPECT_EQ(r.tick, tool.canvas()->tickStep()) << r.name;
  }
  CutPaperTool landscape(200, QString::fromUtf8("A4横向"), 300, 0, nullptr);
  cutDialog* c = landscape.canvas();
  // A landscape sheet is not drawn 300 units wide. Its sides keep the paper's shape, 318.18 /
  // 224.98 = 297 / 210, and the scale follows from the drawn width.
  EXPECT_NEAR(318.1818, c->paperWidth(), 1e-3);
  EXPECT_NEAR(224.977, c->paperHeight(), 1e-3);
  EXPECT_DOUBLE_EQ(297.0 / c->paperWidth(), c->mmPerUnit());
  EXPECT_EQ(QString("297"), text_of(landscape, "rectWidth"));
}

// The paper's name comes in the window's language: in English too the
// shape is the paper's; an area stored for a larger paper is cut to it.
TEST_F(area_tool, papers_are_known_by_their_english_names_and_areas_stay_on_them) {
  // The language is switched before the tool is made, because the paper's name is given in English
  // here.
  lang_set_code_page(LANG_CP_ENGLISH);
  CutPaperTool letter(200, "Letter landscape", 300, 0, nullptr);
  EXPECT_NEAR(279.0 / letter.canvas()->paperWidth(), letter.canvas()->mmPerUnit(), 1e-9);
  EXPECT_LT(letter.canvas()->paperHeight(), letter.canvas()->paperWidth()) << "drawn as landscape";
  EXPECT_EQ(QString("(279 * 216)"), letter.findChild<QLabel*>("sizeLabel")->text());
  CutPaperTool a5(200, "A5 landscape", 300, 0, nullptr);
  EXPECT_EQ(6, a5.canvas()->tickStep());
  lang_set_code_page(LANG_CP_CHINESE);

  // Letter measures 216 by 279 mm here. The stored width of 210 fits and is kept, while the height
  // of 297 is cut to the page, with the half unit that vertical lengths carry allowed for.
  CutPaperTool portrait(200, "Letter", 300, 0, nullptr);
  portrait.setCutRect(QRectF(0, 0, 210, 297));
  const QRectF mm = portrait.cutRect();
  EXPECT_NEAR(210, mm.width(), 1e-6);
  EXPECT_LE(mm.height(), 279.5) << "no taller than the page";
  EXPECT_LE(portrait.canvas()->selection().bottom(), portrait.canvas()->paperHeight() + 0.5);
}

TEST_F(area_tool, an_unknown_paper_is_drawn_as_a4_under_its_own_name) {
  for (const char* name : {"Postcard", "匹配原始尺寸"}) {
    CutPaperTool tool(123, QString::fromUtf8(name), 300, 0, nullptr);
    EXPECT_EQ(QString::fromUtf8(name), tool.findChild<QLabel*>("paperLab")->text());
    EXPECT_DOUBLE_EQ(0.7, tool.canvas()->mmPerUnit()) << name;
    EXPECT_EQ(QString("(210 * 297)"), tool.findChild<QLabel*>("sizeLabel")->text());
    EXPECT_FALSE(tool.canvas()->grab().isNull());
  }
  // The same name gave A4's 0.7 at 123 dpi above. At 300 dpi and the same width the expected scale
  // is far smaller, about 0.00156 mm per unit.
  CutPaperTool original(300, QString::fromUtf8("匹配原始尺寸"), 300, 0, nullptr);
  EXPECT_NEAR(140.457759 / 300 / 300, original.canvas()->mmPerUnit(), 1e-12);
  // Zero width and zero resolution are both possible divisors in the scale and the unit
  // conversions, so this only asks that a picture still comes out.
  CutPaperTool no_room(0, "A4", 0, 2, nullptr);
  EXPECT_FALSE(no_room.canvas()->grab().isNull()) << "no width and no resolution still draw";
}

TEST_F(area_tool, typed_values_are_checked_against_the_room_left) {
  CutPaperTool tool(200, "A4", 300, 0, nullptr);
  // The area starts at 100 on a page 210 wide, which leaves 110 mm. So 120 is refused and the
  // width stays 50, while 110, exactly the limit, is taken. A start of 211 lies off the page and
  // leaves x at 100.
  tool.setCutRect(QRectF(100, 0, 50, 297));
  type(tool, "rectWidth", "120");
  EXPECT_NEAR(50, tool.cutRect().width(), 1e-9) << "110 mm of room to the right";
  type(tool, "rectWidth", "110");
  EXPECT_NEAR(110, tool.cutRect().width(), 1e-9);
  type(tool, "startXEdt", "211");
  EXPECT_NEAR(100, tool.cutRect().x(), 1e-9) << "beyond the right edge";

  // In pixels a fraction is not refused like a value out of range: it moves the start to 0. The
  // whole number 40 at 200 dpi is 40 / 7.874, about 5.08 mm.
  tool.findChild<QComboBox*>("comboBox_2")->setCurrentIndex(2);
  type(tool, "startXEdt", "12.5");
  EXPECT_EQ(0.0, tool.cutRect().x()) << "a fraction of a pixel applies 0";
  type(tool, "startYEdt", "40");
  EXPECT_NEAR(40 / (200 * 0.03937), tool.cutRect().y(), 0.01);
}

class area_canvas : public ::testing::Test {
 protected:
  void SetUp() override {
    lang_set_code_page(LANG_CP_CHINESE);
    // At 0.7 mm per unit, 70 mm is 100 units and 140 mm is 200. The pixel positions in the tests
    // below rely on this area.
    tool.setCutRect(QRectF(70, 70, 70, 140));  // canvas units 100..200 across, 100..300 down
    tool.show();
    ASSERT_TRUE(uitest::wait_until([this] { return tool.canvas()->isVisible(); }));
  }
  // The event is built by hand because QTest::mouseMove takes no held buttons, and a drag needs
  // the left one reported during the move. sendEvent delivers it before returning.
  void move(QPoint p, Qt::MouseButtons held) {
    QMouseEvent e(QEvent::MouseMove, p, Qt::NoButton, held, Qt::NoModifier);
    QApplication::sendEvent(tool.canvas(), &e);
  }
  // Hover to choose the drag, then press, drag through the points, release.
  void drag(QPoint from, std::initializer_list<QPoint> path) {
    move(from, Qt::NoButton);
    QTest::mousePress(tool.canvas(), Qt::LeftButton, Qt::NoModifier, from);
    QPoint last = from;
    for (QPoint p : path) move(last = p, Qt::LeftButton);
    QTest::mouseRelease(tool.canvas(), Qt::LeftButton, Qt::NoModifier, last);
  }

  // Members are built before SetUp runs, so the tool takes the language in force at that moment.
  // The tests on this fixture therefore check geometry and colours, not texts.
  CutPaperTool tool{200, "A4", 300, 0, nullptr};
};

TEST_F(area_canvas, drags_stay_on_the_paper_and_keep_the_minimum_size) {
  cutDialog* c = tool.canvas();
  const QRectF start = c->selection();
  EXPECT_NEAR(100, start.x(), 1e-9);
  EXPECT_NEAR(100, start.width(), 1e-9);
  // Vertical lengths carry the paper's extra half unit.
  EXPECT_NEAR(200 * (c->paperHeight() + 0.5) / c->paperHeight(), start.height(), 1e-9);
  // The left edge is taken at x 100. Moving it to 195 would leave 5 units before the right edge at
  // 200, less than the minimum of 10, so the edge goes back to 100 instead of stopping at 190.
  drag(QPoint(100, 10), {QPoint(195, 10)});
  EXPECT_NEAR(100, c->selection().x(), 1e-9) << "within 10 units of the right edge: undone";
  // The pointer leaves the canvas at -40. A resize is clamped, so the edge ends at 0 while the
  // right edge keeps its 200.
  drag(QPoint(100, 150), {QPoint(150, 150), QPoint(-40, 150)});
  EXPECT_EQ(0, c->selection().x()) << "the left edge stops at the paper";
  EXPECT_NEAR(200, c->selection().right(), 1e-9);
  drag(QPoint(200, 300), {QPoint(500, 600)});
  EXPECT_NEAR(c->paperWidth(), c->selection().right(), 1e-9) << "the corner stops at the paper's corner";
  EXPECT_NEAR(c->paperHeight() + 0.5, c->selection().bottom(), 1e-9);
  // The area is put back first, since the drags above changed it. The first step moves it by -20
  // to x 80. The second would leave the paper and is ignored as a whole, so x stays 80 and is not
  // clamped to 0 as in a resize.
  tool.setCutRect(QRectF(70, 70, 70, 140));
  drag(QPoint(150, 200), {QPoint(130, 180), QPoint(-300, -300)});
  EXPECT_NEAR(80, c->selection().x(), 1e-9) << "a move that would leave the paper stops";
  EXPECT_NEAR(100, c->selection().width(), 1e-9);
  EXPECT_NEAR(start.height(), c->selection().height(), 1e-9);
  EXPECT_NEAR(80 * 0.7, tool.cutRect().x(), 1e-9);
}

TEST_F(area_canvas, the_drawing_shows_veil_outline_and_handles) {
  // The area covers 100 to 200 across and 100 to 300 down: (160, 200) lies within it, clear of
  // edges and handles, and (50, 200) lies to its left under the veil.
  const QImage shot = tool.canvas()->grab().toImage();
  const QRgb inside = shot.pixel(160, 200);
  const QRgb veiled = shot.pixel(50, 200);
  EXPECT_LT(qGray(veiled) + 40, qGray(inside)) << "gray veil outside the choice";
  EXPECT_NEAR(qRed(veiled), qBlue(veiled), 8) << "the veil is gray";
  // The 1-unit outline lies on one of the two columns at the left edge.
  int greenest = -255;
  // Green minus red is compared, not green alone, since white paper is bright in green too. The
  // search starts from -255, the lowest difference possible.
  for (int x : {99, 100}) greenest = std::max(greenest, qGreen(shot.pixel(x, 160)) - qRed(shot.pixel(x, 160)));
  EXPECT_GT(greenest, 100) << "green outline";
  const QRgb handle = shot.pixel(101, 101);
  EXPECT_GT(qRed(handle), 200);
  EXPECT_LT(qGreen(handle), 60);
  // 150 is halfway between the corners at 100 and 200, so this is the handle on the top edge.
  const QRgb middle_handle = shot.pixel(150, 101);
  EXPECT_GT(qRed(middle_handle), 200);
}

}  // namespace

namespace {

TEST(area_tool_languages, texts_follow_the_catalogue_and_both_are_photographed) {
  // The catalogues come with the library's GUI.
  ASSERT_NE(nullptr, twainui::start_gui());
  for (int cp : {LANG_CP_CHINESE, LANG_CP_ENGLISH}) {
    lang_set_code_page(cp);
    const bool english = cp == LANG_CP_ENGLISH;
    const QString title = english ? QString("Custom scan area") : QString("自定义扫描区域");
    // The language notice is posted to the Manager, so the catalogue changes some time after
    // lang_set_code_page returns. A tool made before the translation has switched could still show
    // the old texts.
    ASSERT_TRUE(uitest::wait_until([&] { return QCoreApplication::translate("CutPaperTool", "自定义扫描区域") == title; }));
    CutPaperTool tool(300, "A4", 300, 0, nullptr);
    tool.setCutRect(QRectF(20, 30, 150, 200));
    EXPECT_EQ(title, tool.windowTitle());
    EXPECT_EQ(english ? QString("Initialize selected area") : QString("初始化选择区域"),
              tool.findChild<QPushButton*>("pbtn_init")->text());
    EXPECT_EQ(english ? QString("Millimeter(mm)") : QString("毫米（mm）"), tool.findChild<QComboBox*>("comboBox_2")->currentText());
    // The layout has its final sizes only once the window is shown, so the checks for clipped
    // texts and the screenshot come after the wait.
    tool.show();
    ASSERT_TRUE(uitest::wait_until([&] { return tool.isVisible(); }));
    uitest::expect_standard_buttons(&tool, english);
    uitest::expect_unclipped(&tool);
    uitest::screenshot(&tool, english ? "area_tool_en" : "area_tool_zh");
  }
  // Put back because the code page outlives this test.
  lang_set_code_page(LANG_CP_CHINESE);
}

}  // namespace
