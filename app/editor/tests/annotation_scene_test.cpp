// Tests of the annotation scene: the history under undo, redo and clear, the tools' shapes, the arrow and the text box.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QGraphicsItem>
#include <QGraphicsProxyWidget>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

#include "editor/GraphicsScene.h"
#include "editor/GraphicsTextEdit.h"
#include "editor_test_util.h"

namespace {

using edittest::sendSceneMouse;

// A scene over a 400 x 300 page, as the editor sets it up.
class Scene : public ::testing::Test {
 protected:
  void SetUp() override {
    QPixmap page(400, 300);
    page.fill(Qt::white);
    scene.setSceneRect(scene.addPixmap(page)->boundingRect());
  }
  void drag(QPointF from, QPointF to) {
    sendSceneMouse(&scene, QEvent::GraphicsSceneMousePress, from);
    sendSceneMouse(&scene, QEvent::GraphicsSceneMouseMove, to);
    sendSceneMouse(&scene, QEvent::GraphicsSceneMouseRelease, to);
  }
  void release(QPointF at) { sendSceneMouse(&scene, QEvent::GraphicsSceneMouseRelease, at); }
  // The left edges of the rectangles on the scene, bottom-most first.
  QList<int> shownRects() const {
    QList<int> lefts;
    for (QGraphicsItem* item : scene.items(Qt::AscendingOrder))
      if (auto* rect = qgraphicsitem_cast<QGraphicsRectItem*>(item)) lefts << int(rect->rect().left());
    return lefts;
  }
  GraphicsScene scene;
};

TEST_F(Scene, UndoRedoAndClearFollowTheHistory) {
  scene.setDrawType(GraphicsScene::Rect);
  const struct {
    const char* step;
    QList<int> shown;
    bool canUndo, canRedo;
  } table[] = {
      {"undo", {}, false, false},          // nothing to undo
      {"redo", {}, false, false},          // nothing to redo
      {"clear", {}, false, false},         // an empty history is not cleared
      {"draw 10", {10}, true, false},
      {"draw 20", {10, 20}, true, false},
      {"redo", {10, 20}, true, false},     // at the last entry already
      {"undo", {10}, true, true},
      {"undo", {}, false, true},
      {"undo", {}, false, true},           // nothing in effect
      {"redo", {10}, true, true},
      {"redo", {10, 20}, true, false},
      {"clear", {}, true, false},
      {"clear", {}, true, false},          // a clear right after a clear
      {"undo", {10, 20}, true, true},      // the clear undone
      {"redo", {}, true, false},           // and done again
      {"draw 30", {30}, true, false},      // only what follows the clear
      {"undo", {}, true, true},
      {"undo", {10, 20}, true, true},
      {"draw 40", {10, 20, 40}, true, false},  // the undone clear and 30 are gone
      {"redo", {10, 20, 40}, true, false},
      {"undo", {10, 20}, true, true},
      {"undo", {10}, true, true},
      {"clear", {}, true, false},          // cuts 20 and 40
      {"undo", {10}, true, true},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.step);
    const QString step = row.step;
    if (step == "undo") scene.undo();
    if (step == "redo") scene.redo();
    if (step == "clear") scene.clear();
    if (step.startsWith("draw")) {
      const int x = step.mid(5).toInt();
      drag(QPointF(x, 50), QPointF(x + 5, 60));
    }
    EXPECT_EQ(shownRects(), row.shown);
    EXPECT_EQ(scene.canUndo(), row.canUndo);
    EXPECT_EQ(scene.canRedo(), row.canRedo);
  }
}

TEST_F(Scene, EachToolDrawsItsShapeAndAMoveOutsideThePageIsIgnored) {
  QSignalSpy changed(&scene, &GraphicsScene::itemChanged);
  scene.setPenWidth(5);
  scene.setColor(Qt::blue);

  scene.setDrawType(GraphicsScene::Mask);
  sendSceneMouse(&scene, QEvent::GraphicsSceneMousePress, QPointF(100, 100));
  sendSceneMouse(&scene, QEvent::GraphicsSceneMouseMove, QPointF(50, 80));
  sendSceneMouse(&scene, QEvent::GraphicsSceneMouseMove, QPointF(500, 80));  // off the page
  release(QPointF(500, 80));
  auto* mask = qgraphicsitem_cast<QGraphicsRectItem*>(scene.items(Qt::DescendingOrder).first());
  ASSERT_TRUE(mask);
  EXPECT_EQ(mask->rect(), QRectF(50, 80, 50, 20));
  EXPECT_EQ(mask->brush().color(), QColor(Qt::blue));
  EXPECT_EQ(mask->pen().width(), 1);
  EXPECT_EQ(changed.count(), 1);

  scene.setDrawType(GraphicsScene::Line);
  drag(QPointF(10, 10), QPointF(30, 40));
  auto* line = qgraphicsitem_cast<QGraphicsLineItem*>(scene.items(Qt::DescendingOrder).first());
  ASSERT_TRUE(line);
  EXPECT_EQ(line->line(), QLineF(10, 10, 30, 40));
  EXPECT_EQ(line->pen().width(), 5);

  scene.setDrawType(GraphicsScene::Pen);
  sendSceneMouse(&scene, QEvent::GraphicsSceneMousePress, QPointF(5, 5));
  sendSceneMouse(&scene, QEvent::GraphicsSceneMouseMove, QPointF(20, 5));
  sendSceneMouse(&scene, QEvent::GraphicsSceneMouseMove, QPointF(20, 30));
  release(QPointF(20, 30));
  auto* stroke = qgraphicsitem_cast<QGraphicsPathItem*>(scene.items(Qt::DescendingOrder).first());
  ASSERT_TRUE(stroke);
  EXPECT_EQ(stroke->path().elementCount(), 4);
  EXPECT_EQ(stroke->path().currentPosition(), QPointF(20, 30));

  scene.setDrawType(GraphicsScene::Ellipse);
  drag(QPointF(300, 200), QPointF(250, 150));
  auto* ellipse = qgraphicsitem_cast<QGraphicsEllipseItem*>(scene.items(Qt::DescendingOrder).first());
  ASSERT_TRUE(ellipse);
  EXPECT_EQ(ellipse->rect(), QRectF(250, 150, 50, 50));
  EXPECT_EQ(changed.count(), 4);

  // No tool: a press and release draw nothing.
  scene.setDrawType(9);
  EXPECT_EQ(scene.drawType(), GraphicsScene::None);
  const int items = scene.items().size();
  drag(QPointF(1, 1), QPointF(9, 9));
  EXPECT_EQ(scene.items().size(), items);
  EXPECT_EQ(changed.count(), 4);
}

TEST_F(Scene, APressWithTheArrowShowsAZeroLengthArrowPointingUp) {
  scene.setDrawType(GraphicsScene::Arrow);
  sendSceneMouse(&scene, QEvent::GraphicsSceneMousePress, QPointF(100, 100));
  auto* arrow = qgraphicsitem_cast<QGraphicsPathItem*>(scene.currentItem());
  ASSERT_TRUE(arrow);
  const QPolygonF outline = arrow->path().toFillPolygon();
  // Tip at the press, barbs 25 below it and 15 to either side.
  EXPECT_EQ(outline.value(0), QPointF(100, 100));
  EXPECT_EQ(outline.value(1), QPointF(85, 125));
  EXPECT_EQ(outline.value(5), QPointF(115, 125));
  EXPECT_EQ(arrow->brush().color(), QColor(Qt::red));
  release(QPointF(100, 100));
}

TEST(ArrowPath, BarbsSitTwentyFiveBehindTheTipAndFifteenAsideInEveryDirection) {
  const QPointF s(200, 200);
  // Tips 100 pixels away: right, down, left, up, and the four diagonals
  // (each branch of the angle).
  for (double degrees : {0.0, 90.0, 180.0, 270.0, 36.87, 143.13, 216.87, 323.13}) {
    SCOPED_TRACE(degrees);
    const double a = degrees * M_PI / 180;
    const QPointF tip = s + QPointF(100 * std::cos(a), 100 * std::sin(a));
    const QPainterPath path = GraphicsScene::arrowPath(s, tip);
    ASSERT_EQ(path.elementCount(), 7);
    const auto point = [&](int i) { return QPointF(path.elementAt(i).x, path.elementAt(i).y); };
    EXPECT_EQ(point(0), tip);
    EXPECT_EQ(point(3), s);
    EXPECT_EQ(point(6), tip);
    const QPointF along = (tip - s) / 100, across(-along.y(), along.x());
    const auto expect = [&](int i, double back, double side) {
      const QPointF want = s + along * (100 - back) + across * side;
      EXPECT_NEAR(point(i).x(), want.x(), 1e-3) << i;
      EXPECT_NEAR(point(i).y(), want.y(), 1e-3) << i;
    };
    expect(1, 25, -15);
    expect(2, 22, -10);
    expect(4, 22, 10);
    expect(5, 25, 15);
  }
  // The exact figures of a 100-pixel arrow to the right.
  const QPainterPath right = GraphicsScene::arrowPath(QPointF(0, 0), QPointF(100, 0));
  EXPECT_EQ(right.toFillPolygon(),
            QPolygonF({QPointF(100, 0), QPointF(75, -15), QPointF(78, -10), QPointF(0, 0),
                       QPointF(78, 10), QPointF(75, 15), QPointF(100, 0)}));
}

TEST_F(Scene, ATextBoxStaysOpenForReleasesInsideAndIsFinishedByOneOutside) {
  QSignalSpy changed(&scene, &GraphicsScene::itemChanged);
  scene.setTextSize(20);
  scene.setDrawType(GraphicsScene::Text);
  sendSceneMouse(&scene, QEvent::GraphicsSceneMousePress, QPointF(50, 60));  // ignored
  EXPECT_FALSE(scene.currentItem());
  release(QPointF(50, 60));
  GraphicsTextEdit* box = scene.textBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(scene.currentItem()->pos(), QPointF(50, 60));
  EXPECT_EQ(box->font().pointSize(), 20);
  EXPECT_EQ(changed.count(), 0);

  QTest::keyClicks(box, "Hello");
  release(QPointF(55, 65));  // inside: the box stays
  EXPECT_EQ(scene.textBox(), box);
  // A colour chosen now types on in it; a text size leaves the live box alone.
  scene.setColor(Qt::green);
  scene.setTextSize(40);
  QTest::keyClicks(box, "!");
  EXPECT_EQ(box->textColor(), QColor(Qt::green));
  EXPECT_EQ(box->font().pointSize(), 20);

  release(QPointF(390, 290));  // outside: finished, no new box
  EXPECT_FALSE(scene.textBox());
  EXPECT_FALSE(scene.currentItem());
  EXPECT_EQ(changed.count(), 1);
  auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(scene.items(Qt::DescendingOrder).first());
  ASSERT_TRUE(text);
  EXPECT_EQ(text->toPlainText(), "Hello!");
  EXPECT_EQ(text->pos(), QPointF(50, 60));
  EXPECT_EQ(text->defaultTextColor(), QColor(Qt::green));
  EXPECT_TRUE(scene.canUndo());

  release(QPointF(390, 290));  // the next release opens a new box there
  ASSERT_TRUE(scene.textBox());
  EXPECT_EQ(scene.textBox()->font().pointSize(), 40);
  // An empty box, when finished by a change of tool, is still an entry.
  scene.setDrawType(GraphicsScene::None);
  EXPECT_FALSE(scene.textBox());
  scene.undo();
  EXPECT_EQ(scene.items().size(), 2);
  EXPECT_EQ(changed.count(), 1);
}

TEST_F(Scene, TheTextBoxGrowsWithItsTextAndNeverShrinks) {
  scene.setDrawType(GraphicsScene::Text);
  release(QPointF(10, 10));
  GraphicsTextEdit* box = scene.textBox();
  ASSERT_TRUE(box);
  const QSize start = box->size();
  const QString longLine(60, QLatin1Char('W'));
  box->setPlainText(longLine + "\nx\nx\nx\nx\nx\nx\nx\nx\nx");
  const QFontMetrics metrics(box->font());
  EXPECT_EQ(box->width(), std::max(start.width(), metrics.horizontalAdvance(longLine) + 20));
  EXPECT_GE(box->height(), 10 * metrics.lineSpacing() + 40);
  const QSize grown = box->size();
  box->setPlainText("");
  EXPECT_EQ(box->size(), grown);
  // Emptied, it types in its own colour again.
  EXPECT_EQ(box->currentCharFormat().foreground().color(), box->textColor());
}

TEST_F(Scene, AShapeLeftByARightButtonDragIsKeptByTheNextPress) {
  scene.setDrawType(GraphicsScene::Rect);
  sendSceneMouse(&scene, QEvent::GraphicsSceneMousePress, QPointF(10, 10), Qt::RightButton);
  sendSceneMouse(&scene, QEvent::GraphicsSceneMouseRelease, QPointF(10, 10), Qt::RightButton);
  EXPECT_TRUE(scene.currentItem());
  EXPECT_FALSE(scene.canUndo());
  drag(QPointF(100, 100), QPointF(120, 120));
  EXPECT_EQ(shownRects(), QList<int>({10, 100}));
  scene.undo();
  scene.undo();
  EXPECT_EQ(shownRects(), QList<int>());
}

}  // namespace
