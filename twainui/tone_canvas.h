// The tone-curve canvas: five curves of two to four control points each
// (RGB, gray, red, blue, green), the polynomial through a curve's points as
// a 256-entry table, and the mouse editing of the shown curve's points.
//
// Threads: GUI thread only; owned by its parent (the tone-curve tool).
#pragma once

#include <QList>
#include <QPoint>
#include <QVector>
#include <QWidget>

#include <array>
#include <memory>

namespace Ui {
class Widget;
}

class Widget : public QWidget {
  Q_OBJECT

 public:
  // Channel numbers, the items of the tool's channel box.
  enum channel { rgb = 0, gray = 1, red = 2, blue = 3, green = 4 };

  explicit Widget(QWidget* parent = nullptr);
  ~Widget() override;

  void setChannel(int ch);
  void resetCurves();
  void resetChannel(int ch);
  void setRgbPoints(const QList<QPoint>& points);
  void setGrayPoints(const QList<QPoint>& points);
  void setRedPoints(const QList<QPoint>& points);
  void setGreenPoints(const QList<QPoint>& points);
  void setBluePoints(const QList<QPoint>& points);
  void putRgbPoints(const QList<QPoint>& points);
  void putRedPoints(const QList<QPoint>& points);
  void putGreenPoints(const QList<QPoint>& points);
  void putBluePoints(const QList<QPoint>& points);
  // The shown channel's points are the ones being edited, and a table is
  // always the one of its points, painted or not.
  QList<QPoint> rgbPoints() const { return pointsOf(rgb); }
  QList<QPoint> grayPoints() const { return pointsOf(gray); }
  QList<QPoint> redPoints() const { return pointsOf(red); }
  QList<QPoint> greenPoints() const { return pointsOf(green); }
  QList<QPoint> bluePoints() const { return pointsOf(blue); }
  QVector<int> rgbTable() const { return tableOf(rgb); }
  QVector<int> grayTable() const { return tableOf(gray); }
  QVector<int> redTable() const { return tableOf(red); }
  QVector<int> greenTable() const { return tableOf(green); }
  QVector<int> blueTable() const { return tableOf(blue); }
  void setSelectedInput(int v);
  void setSelectedOutput(int v);

  int selectedPoint() const { return selected_; }
  QList<QPoint> workingPoints() const { return working_; }
  // A pointer position on the canvas as curve levels (unclamped).
  QPoint curveCoordinates(const QPoint& pos) const;
  // The canvas position of curve levels, for painting checks.
  QPoint canvasPosition(double x, double y) const;

 signals:
  void dragPointChecked(bool picked);
  void mouseLeaveSig();
  void mouseCoordSig(QPoint levels);
  void lineChangeSig();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // The table of a point list; channel -1 fills only the hit-test samples.
  void computeCurve(const QList<QPoint>& points, int ch);
  QList<QPoint> pointsOf(int ch) const;
  QVector<int> tableOf(int ch) const;
  void setPoints(int ch, const QList<QPoint>& points, bool shown);
  // The x a drag may give the selected point (clamped), and whether a typed
  // x is within the same limits.
  int limitedX(int x) const;
  bool acceptsX(int x) const;
  void applyBarStyles(int ch);

  std::unique_ptr<Ui::Widget> ui_;
  std::array<QVector<int>, 5> tables_;  // by channel number
  QList<QPoint> working_;
  QList<QPoint> samples_;
  std::array<QList<QPoint>, 5> lists_;  // by channel number
  bool pressed_ = false;
  bool nearCurve_ = false;
  bool picked_ = false;
  int selected_ = -1;
  int shown_ = rgb;
};
