// The annotation scene: drawing with the tools, the history behind undo, redo and clear, and the arrow outline.
#include "editor/GraphicsScene.h"

#include <QGraphicsItem>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneMouseEvent>
#include <QtMath>

#include <algorithm>
#include <cmath>

#include "editor/GraphicsTextEdit.h"

namespace {

// Mouse events build one annotation at a time in m_currentItem, and finishing it appends it to
// m_history, where m_historyPos marks the last entry in effect. Undo and redo only move that
// position and let refreshItems rebuild what the scene shows; a clear appends a null entry, so it
// can be undone like a shape. The text tool differs: a release opens a live box, which is swapped
// for a plain text item when finished. Changing the tool or the history first commits whatever is
// in progress.
QPointF single(double x, double y) { return QPointF(float(x), float(y)); }

QRectF spanned(QPointF a, QPointF b) {
  return QRectF(single(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                single(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

}  // namespace

GraphicsScene::GraphicsScene(QObject* parent)
    : QGraphicsScene(parent),
      m_pen(QColor(255, 0, 0, 255), 1, Qt::SolidLine),
      m_brush(QColor(255, 255, 255, 255), Qt::SolidPattern),
      m_font(tr("SongTi")) {}

GraphicsScene::~GraphicsScene() {
  // Undone and cleared entries are not in the scene, so the base class would not delete them.
  for (QGraphicsItem* item : m_history) delete item;
  m_history.clear();
  m_historyPos = -1;
}

void GraphicsScene::setDrawType(int type) {
  // Must come before the type changes: mouseMoveEvent casts m_currentItem by m_drawType, so an
  // item may not outlive its tool.
  commitCurrentItem();
  m_drawType = type >= Mask && type <= Pen ? type : None;
}

void GraphicsScene::setColor(const QColor& color) {
  m_pen.setColor(color);
  m_brush.setColor(color);
  if (m_textBox) m_textBox->setDefaultTextColor(color);
}

void GraphicsScene::setPenWidth(int width) { m_pen.setWidth(width); }

void GraphicsScene::setTextSize(int size) { m_font.setPointSize(size); }

bool GraphicsScene::canUndo() const { return !m_history.empty() && m_historyPos != -1; }

// Position -1 means that no entry is in effect; with two entries it still differs from 1, so both
// can be redone.
bool GraphicsScene::canRedo() const {
  return !m_history.empty() && m_historyPos != int(m_history.size()) - 1;
}

void GraphicsScene::undo() {
  // An unfinished shape becomes the newest entry and is the one taken back, so redo can restore
  // it.
  commitCurrentItem();
  if (!canUndo()) return;
  --m_historyPos;
  refreshItems();
}

void GraphicsScene::redo() {
  commitCurrentItem();
  if (!canRedo()) return;
  ++m_historyPos;
  refreshItems();
}

void GraphicsScene::clear() {
  commitCurrentItem();
  // Nothing is in effect, or the last step was already a clear; a second marker would only add an
  // undo step without visible effect.
  if (m_history.empty() || m_historyPos == -1 || !m_history[size_t(m_historyPos)]) return;
  push(nullptr);
  refreshItems();
}

// Takes ownership of the entry. With three entries and position 0, the last two are deleted, the
// new one lands at index 1 and the position becomes 1.
void GraphicsScene::push(QGraphicsItem* entry) {
  // The undone tail is lost for good once something new is done.
  while (int(m_history.size()) - 1 > m_historyPos) {
    delete m_history.back();
    m_history.pop_back();
  }
  m_history.push_back(entry);
  ++m_historyPos;
}

// Takes all entries off the scene, then adds back the run that ends at the position. For A, B,
// null, C, D at position 4 it shows C and D; at 2 nothing; at 1 A and B. Adding in history order
// keeps later annotations on top.
void GraphicsScene::refreshItems() {
  for (QGraphicsItem* item : m_history)
    if (item && item->scene() == this) removeItem(item);
  if (!canUndo() || !m_history[size_t(m_historyPos)]) return;
  int first = m_historyPos;
  while (first > 0 && m_history[size_t(first - 1)]) --first;
  for (int i = first; i <= m_historyPos; ++i) addItem(m_history[size_t(i)]);
}

void GraphicsScene::commitCurrentItem() {
  if (!m_currentItem) return;
  if (m_textBox)
    finishTextBox();
  else
    push(m_currentItem);
  m_currentItem = nullptr;
}

QRectF GraphicsScene::textBoxRect() const {
  return QRectF(m_currentItem->pos(), QSizeF(m_textBox->size()));
}

void GraphicsScene::finishTextBox() {
  // Text, font and position are read first, because the box is gone after the delete below.
  const QString text = m_textBox->toPlainText();
  const QFont font = m_textBox->font();
  const QPointF corner = m_currentItem->pos().toPoint();
  // The proxy owns the box; deleting it deletes both.
  removeItem(m_currentItem);
  delete m_currentItem;
  m_currentItem = nullptr;
  m_textBox = nullptr;
  QGraphicsTextItem* item = addText(text, font);
  item->setPos(corner);
  item->setDefaultTextColor(m_pen.color());
  push(item);
}

void GraphicsScene::openTextBox(QPointF at) {
  m_textBox = new GraphicsTextEdit;
  m_textBox->setDefaultTextColor(m_pen.color());
  m_textBox->setFont(m_font);
  QGraphicsProxyWidget* proxy = addWidget(m_textBox, Qt::FramelessWindowHint);
  proxy->setPos(at);
  m_currentItem = proxy;
  m_textBox->setFocus();
}

void GraphicsScene::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  if (m_drawType == None || m_drawType == Text) return;
  // A shape left unfinished by a right-button drag stays on the page as drawn.
  commitCurrentItem();
  const QPointF p = event->scenePos();
  // Gives a click without a drag a visible one-pixel shape.
  const QRectF dot(p, QSizeF(1, 1));
  switch (m_drawType) {
    case Mask: m_currentItem = addRect(dot, QPen(m_brush.color(), 1), m_brush); break;
    case Rect: m_currentItem = addRect(dot, m_pen); break;
    case Ellipse: m_currentItem = addEllipse(dot, m_pen); break;
    case Line: m_currentItem = addLine(QLineF(p, p), m_pen); break;
    case Arrow: m_currentItem = addPath(arrowPath(p, p), m_pen, QBrush(m_pen.color())); break;
    case Pen: {
      QPainterPath path(p);
      path.lineTo(p + QPointF(1, 1));
      m_currentItem = addPath(path, m_pen);
      break;
    }
    default: return;
  }
  m_startPoint = p;
}

void GraphicsScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  const QPointF q = event->scenePos();
  // Points outside the scene are ignored, so the shape keeps its last extent inside.
  if (!m_currentItem || !sceneRect().contains(q)) return;
  switch (m_drawType) {
    case Mask:
    case Rect: static_cast<QGraphicsRectItem*>(m_currentItem)->setRect(spanned(m_startPoint, q)); break;
    case Ellipse:
      static_cast<QGraphicsEllipseItem*>(m_currentItem)->setRect(spanned(m_startPoint, q));
      break;
    case Line: static_cast<QGraphicsLineItem*>(m_currentItem)->setLine(QLineF(m_startPoint, q)); break;
    case Arrow: static_cast<QGraphicsPathItem*>(m_currentItem)->setPath(arrowPath(m_startPoint, q)); break;
    case Pen: {
      // path() returns a copy, so the lengthened path has to be set again.
      auto* item = static_cast<QGraphicsPathItem*>(m_currentItem);
      QPainterPath path = item->path();
      path.lineTo(q);
      item->setPath(path);
      break;
    }
    default: break;
  }
}

void GraphicsScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  // Leaves m_currentItem open; the next press, tool change or history step commits it.
  if (event->button() == Qt::RightButton) {
    QGraphicsScene::mouseReleaseEvent(event);
    return;
  }
  const QPointF q = event->scenePos();
  if (m_drawType == Text) {
    if (!m_textBox) {
      openTextBox(q);
    } else if (textBoxRect().contains(q)) {
      QGraphicsScene::mouseReleaseEvent(event);
    } else {
      // This release only closes the box; opening another takes a further one.
      finishTextBox();
      emit itemChanged();
    }
    return;
  }
  if (!m_currentItem) return;
  push(m_currentItem);
  m_currentItem = nullptr;
  emit itemChanged();
}

QPainterPath GraphicsScene::arrowPath(QPointF start, QPointF tip) {
  const double sx = start.x(), sy = start.y(), ex = tip.x(), ey = tip.y();
  double angle;
  // A vertical arrow is handled apart, as the slope below would divide by zero.
  if (ex == sx)
    angle = ey > sy ? M_PI / 2 : -M_PI / 2;
  else if (ex < sx && std::fabs(sy - ey) < 1e-6)
    angle = M_PI;
  else {
    // atan covers only the right half-plane, so tips to the left are turned by half a circle: from
    // (0, 0) to (-10, 10) it gives -45 degrees, corrected to 135.
    angle = std::atan((ey - sy) / (ex - sx));
    if (ex < sx && ey < sy) angle -= M_PI;
    if (ex < sx && ey > sy) angle += M_PI;
  }
  const double length = float(std::hypot(ex - sx, ey - sy));
  const double c = std::cos(angle), s = std::sin(angle);
  // Maps a along the shaft and b across it into the scene. From (0, 0) to (100, 0) the barbs lie
  // at (75, -15) and (75, 15); an arrow shorter than 25 has them behind its start.
  const auto at = [&](double a, double b) { return single(sx + a * c - b * s, sy + a * s + b * c); };
  QPainterPath path(tip);
  path.lineTo(at(length - 25, -15));
  path.lineTo(at(length - 22, -10));
  path.lineTo(start);
  path.lineTo(at(length - 22, 10));
  path.lineTo(at(length - 25, 15));
  path.lineTo(tip);
  return path;
}
