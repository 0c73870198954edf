// Tests of the image editor: tool buttons, colour, undo buttons, fit and zoom edges, and the picture it returns.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QColorDialog>
#include <QComboBox>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include "editor/Dialog_ImageEditor.h"
#include "editor/GraphicsScene.h"
#include "editor/GraphicsTextEdit.h"
#include "editor/editor_page.h"
#include "editor_test_util.h"
#include "modal_driver.h"

namespace {

using edittest::sendMouse;

QImage grayPage(int w, int h, int gray, int dpi) {
  QImage page(w, h, QImage::Format_Grayscale8);
  // An 8-bit image takes the lowest byte of the value, which is the gray level since all three
  // parts are equal.
  page.fill(qRgb(gray, gray, gray));
  // QImage stores dots per metre, so 300 dpi becomes 11811.
  page.setDotsPerMeterX(qRound(dpi / 0.0254));
  page.setDotsPerMeterY(qRound(dpi / 0.0254));
  return page;
}

class Editor : public ::testing::Test {
 protected:
  // The ASSERT leaves only this helper on failure, not the test that called it.
  void open(const QImage& page) {
    editor.setImage(page);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
  }
  // Returns null for an unknown name or a wrong type, so the names must match the dialog's object
  // names.
  template <typename T = QPushButton>
  T* child(const char* name) {
    return editor.findChild<T*>(name);
  }
  QGraphicsView* view() { return child<QGraphicsView>("graphicsView"); }
  // A left-button drag over the page, in page pixels.
  void drag(QPointF from, QPointF to) {
    // A graphics view takes its mouse input through the viewport. mapFromScene() rounds to whole
    // viewport pixels, so at other scales than 1:1 the shape can end slightly off the given page
    // position.
    QWidget* viewport = view()->viewport();
    sendMouse(viewport, QEvent::MouseButtonPress, view()->mapFromScene(from));
    sendMouse(viewport, QEvent::MouseMove, view()->mapFromScene(to));
    sendMouse(viewport, QEvent::MouseButtonRelease, view()->mapFromScene(to));
  }
  // The horizontal scale factor: 1.0 shows one page pixel per view pixel.
  double viewScale() { return view()->transform().m11(); }
  Dialog_ImageEditor editor;
};

TEST_F(Editor, StartsWithoutToolInRedWithTextSize36AndNothingToUndo) {
  open(grayPage(200, 100, 128, 300));
  EXPECT_EQ(editor.scene()->drawType(), GraphicsScene::None);
  EXPECT_FALSE(child("btn_undo")->isEnabled());
  EXPECT_FALSE(child("btn_redo")->isEnabled());
  EXPECT_EQ(child<QComboBox>("comboBox_textSize")->currentText(), "36");
  EXPECT_EQ(child<QComboBox>("comboBox_lineWidth")->currentText(), "1 pix");
  EXPECT_EQ(child("btn_color")->styleSheet(), "QPushButton{background-color:red;border:1px solid red;}");
  // Masking with all four flags checks in one step that three are set and the help button is not.
  EXPECT_EQ(editor.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                     Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint),
            Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
}

TEST_F(Editor, ToolButtonsActAsARadioGroupThatCanBeEmpty) {
  open(grayPage(200, 100, 128, 300));
  // The numbers are the drawType() values that the scene must report for each button.
  const struct {
    const char* button;
    int tool;
  } tools[] = {{"btn_mask", 1}, {"btn_rect", 2}, {"btn_ellipse", 3}, {"btn_line", 4},
               {"btn_text", 5}, {"btn_arrow", 6}, {"btn_pen", 7}};
  for (const auto& tool : tools) {
    SCOPED_TRACE(tool.button);
    QTest::mouseClick(child(tool.button), Qt::LeftButton);
    EXPECT_EQ(editor.scene()->drawType(), tool.tool);
    // Goes through the whole group for each click, so a button left checked from an earlier round
    // is caught.
    for (const auto& other : tools)
      EXPECT_EQ(child(other.button)->isChecked(), other.button == tool.button) << other.button;
  }
  // btn_pen is still checked from the last round, so this second click unchecks it and leaves no
  // tool. The drag that follows must then add nothing to the scene.
  QTest::mouseClick(child("btn_pen"), Qt::LeftButton);
  EXPECT_EQ(editor.scene()->drawType(), GraphicsScene::None);
  const int items = editor.scene()->items().size();
  drag(QPointF(10, 10), QPointF(50, 50));
  EXPECT_EQ(editor.scene()->items().size(), items);
}

TEST_F(Editor, UndoAndRedoButtonsFollowTheSceneAndAChosenColourDrawsInIt) {
  open(grayPage(300, 200, 255, 300));
  // Registered before the click, because the click does not return until the modal colour dialog
  // has been closed.
  apptest::onNextModal([](QWidget* modal) {
    auto* dialog = qobject_cast<QColorDialog*>(modal);
    ASSERT_TRUE(dialog);
    dialog->setCurrentColor(QColor(0x12, 0x34, 0x56));
    apptest::clickButton(dialog, QDialogButtonBox::AcceptRole);
  });
  QTest::mouseClick(child("btn_color"), Qt::LeftButton);
  EXPECT_TRUE(apptest::modalsAnswered());
  // The text is compared exactly: a chosen colour appears as its hex name, and there is no
  // semicolon before the closing brace, unlike in the initial sheet.
  EXPECT_EQ(child("btn_color")->styleSheet(),
            "QPushButton{background-color:#123456;border:1px solid #123456}");
  // The fourth entry stands for 8 pixels, as the pen width checked below shows.
  child<QComboBox>("comboBox_lineWidth")->setCurrentIndex(3);

  QTest::mouseClick(child("btn_line"), Qt::LeftButton);
  drag(QPointF(20, 20), QPointF(200, 20));
  EXPECT_TRUE(child("btn_undo")->isEnabled());
  EXPECT_FALSE(child("btn_redo")->isEnabled());
  // Descending order puts the topmost item first, which is the line just drawn. The cast gives
  // null for any other item type.
  auto* line = qgraphicsitem_cast<QGraphicsLineItem*>(editor.scene()->items(Qt::DescendingOrder).first());
  ASSERT_TRUE(line);
  EXPECT_EQ(line->pen().color(), QColor(0x12, 0x34, 0x56));
  EXPECT_EQ(line->pen().width(), 8);

  QTest::mouseClick(child("btn_undo"), Qt::LeftButton);
  EXPECT_FALSE(child("btn_undo")->isEnabled());
  EXPECT_TRUE(child("btn_redo")->isEnabled());
  QTest::mouseClick(child("btn_redo"), Qt::LeftButton);
  // The line is put back first so that there is something to clear. Clearing counts as a step that
  // can be undone, drops the redo steps and leaves a single item in the scene.
  QTest::mouseClick(child("btn_clear"), Qt::LeftButton);
  EXPECT_TRUE(child("btn_undo")->isEnabled());
  EXPECT_FALSE(child("btn_redo")->isEnabled());
  EXPECT_EQ(editor.scene()->items().size(), 1);
}

TEST_F(Editor, FitUsesTheSmallerRatioWithAFivepixelMarginAndFollowsResizesUntilAZoom) {
  open(grayPage(2000, 1000, 200, 300));
  // The 5 pixels come off both sides of the view before the ratios are taken; the smaller ratio
  // keeps the whole page visible.
  const QSize avail = view()->size() - QSize(5, 5);
  EXPECT_FLOAT_EQ(viewScale(), std::min(avail.width() / 2000.f, avail.height() / 1000.f));
  editor.resize(editor.width() + 200, editor.height() + 100);
  const QSize grown = view()->size() - QSize(5, 5);
  // If the view had not changed size, the next comparison would pass without any refit.
  EXPECT_NE(grown, avail);
  EXPECT_FLOAT_EQ(viewScale(), std::min(grown.width() / 2000.f, grown.height() / 1000.f));

  const int fitted = editor.zoomIndex();
  // One click moves up one step from the index of the fitted scale and ends fit mode, so the
  // resize below must leave the scale alone.
  QTest::mouseClick(child("btn_zoomIn"), Qt::LeftButton);
  EXPECT_FALSE(editor.fitMode());
  EXPECT_EQ(editor.zoomIndex(), fitted + 1);
  const double zoomed = viewScale();
  editor.resize(editor.width() - 300, editor.height() - 50);
  EXPECT_DOUBLE_EQ(viewScale(), zoomed);

  // 1:1 keeps the index: zoom out continues from it, not from 1.0.
  QTest::mouseClick(child("btn_zoom"), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(viewScale(), 1.0);
  // The index is still fitted + 1 although the view shows 1:1, so one step down lands on fitted.
  QTest::mouseClick(child("btn_zoomOut"), Qt::LeftButton);
  EXPECT_EQ(editor.zoomIndex(), fitted);
  QTest::mouseClick(child("btn_fit"), Qt::LeftButton);
  EXPECT_TRUE(editor.fitMode());
}

TEST_F(Editor, AFitBelowTheFirstStepGivesIndexZeroAndOneOfSixOrMoreIndexFourteen) {
  // 10000 pixels wide: the fit is below 0.1.
  open(grayPage(10000, 1, 0, 300));
  // The width decides, since the page is one pixel high: a view less than about 1000 pixels wide
  // gives a ratio under 0.1.
  EXPECT_LT(viewScale(), 0.1);
  EXPECT_EQ(editor.zoomIndex(), 0);
  EXPECT_FALSE(child("btn_zoomOut")->isEnabled());
  EXPECT_TRUE(child("btn_zoomIn")->isEnabled());
  QTest::mouseClick(child("btn_zoomIn"), Qt::LeftButton);
  // From index 0 the click goes to the second step, 0.2.
  EXPECT_FLOAT_EQ(viewScale(), 0.2f);

  Dialog_ImageEditor tiny;
  tiny.setImage(grayPage(8, 8, 0, 300));
  tiny.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tiny));
  auto* tinyView = tiny.findChild<QGraphicsView*>("graphicsView");
  // Eight page pixels at scale 6 need only 48 view pixels plus the margin of 5.
  EXPECT_GE(tinyView->transform().m11(), 6.0);
  EXPECT_EQ(tiny.zoomIndex(), 14);
  auto* zoomIn = tiny.findChild<QPushButton*>("btn_zoomIn");
  auto* zoomOut = tiny.findChild<QPushButton*>("btn_zoomOut");
  EXPECT_FALSE(zoomIn->isEnabled());
  EXPECT_TRUE(zoomOut->isEnabled());
  // Index 14 lies beyond the last real step, so zooming out leads to step 13 with scale 6.0. Zoom
  // in stays disabled there because no higher step follows.
  QTest::mouseClick(zoomOut, Qt::LeftButton);
  EXPECT_FLOAT_EQ(tinyView->transform().m11(), 6.0f);
  EXPECT_EQ(tiny.zoomIndex(), 13);
  EXPECT_FALSE(zoomIn->isEnabled());
}

TEST_F(Editor, AGrayPageComesBackAsColourOfTheSameSizeAndResolutionWithTheMaskInItsPixels) {
  open(grayPage(400, 300, 0, 300));
  QTest::mouseClick(child("btn_mask"), Qt::LeftButton);
  drag(QPointF(100, 50), QPointF(200, 150));
  QTest::mouseClick(child("btn_ok"), Qt::LeftButton);
  // The editor was opened with show() instead of exec(), so the outcome is read from result().
  EXPECT_EQ(editor.result(), QDialog::Accepted);
  const QImage result = editor.getImage();
  EXPECT_EQ(result.format(), QImage::Format_RGB888);
  EXPECT_EQ(result.size(), QSize(400, 300));
  EXPECT_EQ(result.dotsPerMeterX(), qRound(300 / 0.0254));
  EXPECT_EQ(result.dotsPerMeterY(), qRound(300 / 0.0254));
  // The page stays black around the mask, filled in the chosen colour (red
  // from the start); the view's scale does not blur the returned pixels.
  const QPoint inside[] = {{101, 51}, {150, 100}, {198, 148}};
  const QPoint outside[] = {{0, 0}, {98, 100}, {150, 48}, {202, 100}, {150, 152}, {399, 299}};
  for (QPoint p : inside) EXPECT_EQ(result.pixel(p), qRgb(255, 0, 0)) << p.x() << "," << p.y();
  for (QPoint p : outside) EXPECT_EQ(result.pixel(p), qRgb(0, 0, 0)) << p.x() << "," << p.y();
}

TEST_F(Editor, OkWithAnOpenTextBoxKeepsTheTypedText) {
  open(grayPage(600, 300, 255, 200));
  QTest::mouseClick(child("btn_text"), Qt::LeftButton);
  QWidget* viewport = view()->viewport();
  // A release alone is enough for the text tool to open its box at that point.
  sendMouse(viewport, QEvent::MouseButtonRelease, view()->mapFromScene(QPointF(40, 40)));
  ASSERT_TRUE(editor.scene()->textBox());
  // The keys go directly to the text box, so they do not depend on which window has the focus.
  QTest::keyClicks(editor.scene()->textBox(), "MARK");
  QTest::mouseClick(child("btn_ok"), Qt::LeftButton);
  EXPECT_EQ(editor.result(), QDialog::Accepted);
  // OK must close the box and turn its text into a drawn item, which is why there is now a step to
  // undo.
  EXPECT_FALSE(editor.scene()->textBox());
  EXPECT_TRUE(editor.scene()->canUndo());
  const QImage result = editor.getImage();
  int red = 0, other = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 600; ++x) {
      const QRgb p = result.pixel(x, y);
      if (p == qRgb(255, 255, 255)) continue;
      const bool inBox = x >= 40 && y >= 40 && x < 400 && y < 200;
      // Smoothed letter edges blend red into white: a pixel such as 255, 180, 180 inside the box
      // counts as neither. Anything with less red, or any pixel outside the box that is not white,
      // goes to other.
      if (qRed(p) > 200 && qGreen(p) < 100 && qBlue(p) < 100 && inBox)
        ++red;
      else if (qRed(p) <= 200 || !inBox)
        ++other;
    }
  EXPECT_GT(red, 100);  // the letters, red, where the box was
  EXPECT_EQ(other, 0);  // and no frame or anything else
}

// The box is left open on purpose: Cancel has to close it and reset the tool as well as reject.
TEST_F(Editor, CancelFinishesTheShapeAndRejects) {
  open(grayPage(100, 100, 255, 300));
  QTest::mouseClick(child("btn_text"), Qt::LeftButton);
  sendMouse(view()->viewport(), QEvent::MouseButtonRelease, view()->mapFromScene(QPointF(5, 5)));
  QTest::mouseClick(child("btn_cancel"), Qt::LeftButton);
  EXPECT_EQ(editor.result(), QDialog::Rejected);
  EXPECT_EQ(editor.scene()->drawType(), GraphicsScene::None);
  EXPECT_FALSE(editor.scene()->textBox());
}

TEST(EditorPage, AGrayPageComesBackAsAColourPageOfTheSameSizeAndResolution) {
  // A width of 321 is not a multiple of 4, so QImage pads the rows: 963 bytes of colour take 964.
  // Code that ignored the row step would shift the picture.
  edittest::ImagePtr gray = edittest::samplePage(321, 123, KXBASE_IMGTYPE_GRAY);
  // Different values for the two directions would reveal a swap.
  KxBase_SetImageDpi(gray.get(), 300, 200);
  const QImage picture = editorImageOfPage(gray.get());
  ASSERT_EQ(picture.format(), QImage::Format_Grayscale8);
  // Because the picture uses the page's own memory, the gray page must outlive it.
  EXPECT_EQ(picture.constBits(), edittest::dataOf(gray.get()));  // wrapped, not copied
  Dialog_ImageEditor editor;
  editor.setImage(picture);
  editor.findChild<QPushButton*>("btn_ok")->click();
  ASSERT_EQ(editor.result(), QDialog::Accepted);
  // The resolution is passed in separately, so it does not depend on the rounded dots per metre of
  // the picture.
  OwnedImage page = pageOfEditorImage(editor.getImage(), 300, 200);
  ASSERT_TRUE(page);
  const KxImageInfo info = edittest::infoOf(page.get());
  EXPECT_EQ(info.type, KXBASE_IMGTYPE_RGB);
  EXPECT_EQ(info.width, 321u);
  EXPECT_EQ(info.height, 123u);
  EXPECT_EQ(info.origin, KXBASE_IMGORIGIN_TOP);
  uint32_t x = 0, y = 0;
  KxBase_GetImageDpi(page.get(), &x, &y);
  EXPECT_EQ(x, 300u);
  EXPECT_EQ(y, 200u);
  // The gray levels come back in all three channels.
  const uint8_t* before = edittest::dataOf(gray.get());
  const uint8_t* after = edittest::dataOf(page.get());
  const KxImageInfo grayInfo = edittest::infoOf(gray.get());
  // Row 8 crosses the first bar of samplePage(), where these columns have level 30. The first and
  // third channels are compared, each at its own image's row step.
  for (int i : {0, 40, 200, 320}) {
    const uint8_t level = before[8 * grayInfo.widthStep + i];
    EXPECT_EQ(after[8 * info.widthStep + 3 * i], level) << i;
    EXPECT_EQ(after[8 * info.widthStep + 3 * i + 2], level) << i;
  }
}

// Both orders with blue first give an invalid format, meaning a null picture, while the matching
// orders with red first open.
TEST(EditorPage, OnlyBinaryGrayRgbAndRgbaPagesOpen) {
  const struct {
    uint32_t type;
    QImage::Format format;
  } rows[] = {{KXBASE_IMGTYPE_BINARY, QImage::Format_Mono},     {KXBASE_IMGTYPE_GRAY, QImage::Format_Grayscale8},
              {KXBASE_IMGTYPE_BGR, QImage::Format_Invalid},     {KXBASE_IMGTYPE_RGB, QImage::Format_RGB888},
              {KXBASE_IMGTYPE_BGRA, QImage::Format_Invalid},    {KXBASE_IMGTYPE_RGBA, QImage::Format_RGBA8888}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.type);
    edittest::ImagePtr page = edittest::makeImage(10, 10, row.type);
    EXPECT_EQ(editorImageOfPage(page.get()).format(), row.format);
  }
  // A set bit is white.
  edittest::ImagePtr binary = edittest::makeImage(8, 1, KXBASE_IMGTYPE_BINARY);
  // 0x80 sets only the highest bit, which belongs to the leftmost pixel; the other seven stay
  // black.
  edittest::dataOf(binary.get())[0] = 0x80;
  const QImage mono = editorImageOfPage(binary.get());
  EXPECT_EQ(mono.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(mono.pixel(1, 0), qRgb(0, 0, 0));
  // A picture in another format, or an empty one, gives no page.
  EXPECT_FALSE(pageOfEditorImage(QImage(4, 4, QImage::Format_ARGB32), 96, 96));
  EXPECT_FALSE(pageOfEditorImage(QImage(), 96, 96));
}

TEST(EditorScreens, InEachLanguage) {
  QImage page(1240, 1754, QImage::Format_RGB888);
  page.fill(Qt::white);
  {
    // The scope ends the painter before the page is handed to the editor.
    QPainter painter(&page);
    painter.setPen(QPen(Qt::darkGray, 6));
    // The right ends vary so that the lines resemble text: y = 200 leaves a remainder of 4 and
    // ends at 940.
    for (int y = 200; y < 1600; y += 60) painter.drawLine(120, y, 1100 - (y % 7) * 40, y);
  }
  for (const char* language : {"english", "chinese"})
    EXPECT_TRUE(edittest::screenshot("Dialog_ImageEditor", language, [&] {
      auto editor = std::make_unique<Dialog_ImageEditor>();
      editor->setImage(page);
      // The shapes are drawn through scene events in page pixels, so their place does not depend
      // on the view's size or scale. Pen width and tool are set before the press that starts a
      // shape.
      GraphicsScene* scene = editor->scene();
      scene->setPenWidth(8);
      scene->setDrawType(GraphicsScene::Rect);
      edittest::sendSceneMouse(scene, QEvent::GraphicsSceneMousePress, QPointF(100, 160));
      edittest::sendSceneMouse(scene, QEvent::GraphicsSceneMouseMove, QPointF(700, 520));
      edittest::sendSceneMouse(scene, QEvent::GraphicsSceneMouseRelease, QPointF(700, 520));
      scene->setDrawType(GraphicsScene::Arrow);
      edittest::sendSceneMouse(scene, QEvent::GraphicsSceneMousePress, QPointF(1100, 900));
      edittest::sendSceneMouse(scene, QEvent::GraphicsSceneMouseMove, QPointF(720, 540));
      edittest::sendSceneMouse(scene, QEvent::GraphicsSceneMouseRelease, QPointF(720, 540));
      // The tool was set on the scene directly, so the button is checked here to make the picture
      // show the same tool.
      editor->findChild<QPushButton*>("btn_arrow")->setChecked(true);
      return editor;
    }));
}

}  // namespace
