// The image editor's drawing surface: seven annotation tools over the page, with undo, redo and an undoable clear.
#pragma once

#include <QBrush>
#include <QFont>
#include <QGraphicsScene>
#include <QPainterPath>
#include <QPen>

#include <vector>

class GraphicsTextEdit;
class QGraphicsItem;
class QGraphicsProxyWidget;

// The page picture is the scene's first, bottom-most item and never part of
// the history. Every finished annotation is pushed onto the history, which
// the scene owns; a null entry marks a clear. The scene shows the picture and
// the entries after the last clear marker up to the history position.
// GUI thread only.
class GraphicsScene : public QGraphicsScene {
  Q_OBJECT

 public:
  enum DrawType { None = 0, Mask = 1, Rect = 2, Ellipse = 3, Line = 4, Text = 5, Arrow = 6, Pen = 7 };

  explicit GraphicsScene(QObject* parent = nullptr);
  ~GraphicsScene() override;

  // Finishes the shape or text box in progress, then takes the tool (a value
  // outside 1..7 is no tool).
  void setDrawType(int type);
  int drawType() const { return m_drawType; }
  // Outline and text colour of new annotations and fill of masks; a live text
  // box types on in the new colour.
  void setColor(const QColor& color);
  void setPenWidth(int width);
  // Point size of text boxes opened afterwards.
  void setTextSize(int size);

  // Each finishes the annotation in progress first.
  void undo();
  void redo();
  void clear();
  bool canUndo() const;
  bool canRedo() const;

  // The closed outline of an arrow from start to tip, in scene pixels: barbs
  // 25 pixels behind the tip and 15 to either side, the shaft narrowing from
  // 10 either side, 22 behind the tip, to a point at the start. A zero-length
  // arrow points up.
  static QPainterPath arrowPath(QPointF start, QPointF tip);

  // The text box being typed in, or null.
  GraphicsTextEdit* textBox() const { return m_textBox; }
  QGraphicsItem* currentItem() const { return m_currentItem; }

 signals:
  // A mouse release finished a shape or a text box.
  void itemChanged();

 protected:
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

 private:
  void commitCurrentItem();
  // The live text box becomes a text item of the history.
  void finishTextBox();
  void openTextBox(QPointF at);
  QRectF textBoxRect() const;
  void push(QGraphicsItem* entry);
  void refreshItems();

  int m_drawType = None;
  QGraphicsItem* m_currentItem = nullptr;
  QPointF m_startPoint;
  QPen m_pen;
  QBrush m_brush;
  QFont m_font;
  GraphicsTextEdit* m_textBox = nullptr;
  std::vector<QGraphicsItem*> m_history;
  int m_historyPos = -1;
};
