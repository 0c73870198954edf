// The tone-curve canvas: the polynomial through a curve's points, the
// pointer's curve levels, point picking, adding, removing and dragging, and
// the painting of grid, curves and points.
#include "tone_canvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "ui_tone_canvas.h"

namespace {

// Turns two to four control points into a 256-entry tone table and lets the mouse edit them.
// Setters and resets fill the per-channel lists; setChannel copies one list into working_, where
// presses and drags change it, and paintEvent writes it back to its list before drawing. A left
// press is tested against samples_, the sampled curve, so painting must end by sampling working_
// again. The code takes index 0 as the low end point and index 1 as the high one, with inner
// points at 2 and 3 in the order they were added, not sorted by level.
const QList<QPoint> identity_points{QPoint(0, 0), QPoint(255, 255)};

// Compares the lists exactly, so a third point lying on the diagonal already makes a curve count
// as changed, though its table may be the same.
bool is_identity(const QList<QPoint>& points) { return points == identity_points; }

// Powers in 32-bit integers: at most 255^3 with four points.
int32_t power(int32_t base, int exponent) {
  int32_t r = 1;
  for (int i = 0; i < exponent; ++i) r *= base;
  return r;
}

const char* bar_end_colour(int ch) {
  switch (ch) {
    case Widget::red: return "rgba(255, 0, 0, 255)";
    case Widget::blue: return "rgba(0, 0, 255, 255)";
    case Widget::green: return "rgba(0, 255, 0, 255)";
    default: return "rgba(255, 255, 255, 255)";
  }
}

}  // namespace

// setupUi has to come first, since the bar styles reach into the child widgets. Tracking starts on
// so that pointer levels are reported without a button held.
Widget::Widget(QWidget* parent) : QWidget(parent), ui_(new Ui::Widget) {
  ui_->setupUi(this);
  resetCurves();
  computeCurve(working_, -1);
  setMouseTracking(true);
  applyBarStyles(rgb);
}

// Defined here because the header only forward-declares Ui::Widget, and unique_ptr needs the
// complete type to delete it.
Widget::~Widget() = default;

// Both bars run from black to the channel's colour: the horizontal one left to right, the vertical
// one bottom to top, matching the direction in which levels grow.
void Widget::applyBarStyles(int ch) {
  const QString end = QString::fromLatin1(bar_end_colour(ch));
  ui_->widget_2->setStyleSheet(
      "QWidget{background-color:qlineargradient(spread:pad, x1:0, y1:0, x2:1, y2:0, stop:0 rgba(0, 0, 0, 255), stop:1 " +
      end + ")}");
  ui_->widget->setStyleSheet(
      "QWidget{background-color:qlineargradient(spread:pad, x1:0, y1:1, x2:0, y2:0, stop:0 rgba(0, 0, 0, 255), stop:1 " +
      end + ")}");
}

namespace {

// The polynomial through the points (Gaussian elimination with partial
// pivoting), flat beyond the end points; false, leaving the table, when two
// points share an input level and no polynomial passes through both.
bool fit(const QList<QPoint>& points, QVector<int>& table) {
  const int n = points.size();
  if (n < 2) return false;
  std::vector<std::vector<double>> a(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(n) + 1));
  for (int i = 0; i < n; ++i) {
    // One row per point, highest power first: with three points, x = 10 gives 100, 10, 1 and then
    // y on the right-hand side.
    for (int l = 0; l < n; ++l) a[i][l] = power(points[i].x(), n - 1 - l);
    a[i][n] = points[i].y();
  }
  for (int i = 0; i < n; ++i) {
    // The row with the largest entry in this column moves up. The identity needs it: its first row
    // is 0, 1 | 0, and dividing by that leading 0 would fail, so the row 255, 1 | 255 is swapped
    // in.
    int pivot = i;
    for (int r = i + 1; r < n; ++r)
      if (std::fabs(a[r][i]) > std::fabs(a[pivot][i])) pivot = r;
    if (std::fabs(a[pivot][i]) < 1e-12) return false;
    for (int c = i; c <= n; ++c) std::swap(a[i][c], a[pivot][c]);
    const double p = a[i][i];
    for (int c = i; c <= n; ++c) a[i][c] /= p;
    for (int k = i + 1; k < n; ++k) {
      const double f = a[k][i];
      if (f == 0) continue;
      for (int c = i; c <= n; ++c) a[k][c] -= f * a[i][c];
    }
  }
  // Back substitution from the last row up leaves the coefficients in column n. For the identity
  // they are 1 and 0, that is y = x.
  for (int r = n - 2; r >= 0; --r)
    for (int j = r + 1; j < n; ++j) a[r][n] -= a[j][n] * a[r][j];

  table.resize(256);
  for (int k = 0; k < 256; ++k) {
    double s = 0;
    for (int m = 0; m < n; ++m) s += a[m][n] * power(k, n - 1 - m);
    // Limited before the conversion, so a steep fit never overflows int.
    const double limited = std::isnan(s) ? 0.0 : std::min(255.0, std::max(0.0, std::trunc(s)));
    int v = static_cast<int>(limited);
    // Only the first two points bound the curve, so they must be the low and high end whatever
    // order the inner points have. With ends (20, 10) and (200, 240), inputs 0 to 19 give 10 and
    // inputs 201 to 255 give 240.
    if (k < points[0].x()) v = points[0].y();
    if (k > points[1].x()) v = points[1].y();
    table[k] = v;
  }
  return true;
}

}  // namespace

// When no fit exists, both the samples and the channel's table keep their last good values. Each
// successful call replaces samples_, whichever channel it was for.
void Widget::computeCurve(const QList<QPoint>& points, int ch) {
  QVector<int> table;
  if (!fit(points, table)) return;
  samples_.clear();
  for (int k = 0; k < 256; ++k) samples_.append(QPoint(k, table[k]));
  if (ch >= 0 && ch < 5) tables_[static_cast<size_t>(ch)] = table;
}

QList<QPoint> Widget::pointsOf(int ch) const { return ch == shown_ ? working_ : lists_[static_cast<size_t>(ch)]; }

QVector<int> Widget::tableOf(int ch) const {
  // The stored table is only the fallback for a failed fit; normally it is overwritten, so the
  // answer is current even if the points changed since the last paint.
  QVector<int> table = tables_[static_cast<size_t>(ch)];
  fit(pointsOf(ch), table);
  return table;
}

// Drops the selection, as its index belonged to the previous channel's points. A number outside 0
// to 4 is still remembered as shown_, and painting then draws the grid and points but no curve.
void Widget::setChannel(int ch) {
  selected_ = -1;
  shown_ = ch;
  if (ch < 0 || ch > 4) return;
  working_ = lists_[static_cast<size_t>(ch)];
  applyBarStyles(ch);
  update();
}

void Widget::resetCurves() {
  for (auto& list : lists_) list = identity_points;
  working_ = identity_points;
  for (int ch : {red, rgb, green, blue, gray}) computeCurve(identity_points, ch);
}

// Resetting the RGB channel resets all five curves; any other channel resets only its own list.
// setChannel comes last because it reloads working_ from the list just reset.
void Widget::resetChannel(int ch) {
  working_ = identity_points;
  if (ch == rgb)
    resetCurves();
  else if (ch > 0 && ch < 5)
    lists_[static_cast<size_t>(ch)] = identity_points;
  selected_ = -1;
  pressed_ = false;
  picked_ = false;
  setMouseTracking(true);
  setChannel(ch);
}

void Widget::setPoints(int ch, const QList<QPoint>& points, bool shown) {
  // More than four points is not a curve of this canvas; fewer than two
  // has no end points.
  if (points.size() > 4 || points.size() < 2) return;
  lists_[static_cast<size_t>(ch)] = points;
  if (shown) working_ = points;
  computeCurve(points, ch);
  update();
}

void Widget::setRgbPoints(const QList<QPoint>& points) { setPoints(rgb, points, true); }
void Widget::setGrayPoints(const QList<QPoint>& points) { setPoints(gray, points, true); }
void Widget::setRedPoints(const QList<QPoint>& points) { setPoints(red, points, false); }
void Widget::setGreenPoints(const QList<QPoint>& points) { setPoints(green, points, false); }
void Widget::setBluePoints(const QList<QPoint>& points) { setPoints(blue, points, false); }
// The put functions only store the list: no size check, no table and no repaint. The table follows
// when it is next asked for or the channel is drawn.
void Widget::putRgbPoints(const QList<QPoint>& points) { lists_[rgb] = points; }
void Widget::putRedPoints(const QList<QPoint>& points) { lists_[red] = points; }
void Widget::putGreenPoints(const QList<QPoint>& points) { lists_[green] = points; }
void Widget::putBluePoints(const QList<QPoint>& points) { lists_[blue] = points; }

QPoint Widget::curveCoordinates(const QPoint& pos) const {
  const int plot_w = ui_->table->width(), plot_h = ui_->table->height();
  // A plot without a size would mean a division by zero.
  if (plot_w <= 0 || plot_h <= 0) return QPoint(0, 0);
  // The plot spans 258 units each way, measured from its lower left corner with y upwards. With a
  // bar 20 wide and a plot 516 wide, pointer x 120 becomes (120 - 20) * 258 / 516 = 50.
  return QPoint((pos.x() - ui_->widget->width()) * 258 / plot_w,
                (height() - ui_->widget_2->height() - pos.y()) * 258 / plot_h);
}

QPoint Widget::canvasPosition(double x, double y) const {
  return QPoint(static_cast<int>(ui_->widget->width() + x * ui_->table->width() / 258.0),
                static_cast<int>(ui_->widget->height() - y * ui_->table->height() / 258.0));
}

// Keeps the inputs distinct and their order fixed during a drag, which is what keeps the fit
// solvable. It needs a valid selected_ and both end points.
int Widget::limitedX(int x) const {
  const int n = working_.size();
  const int s = selected_;
  if (s == 0) {
    int smallest = 256;
    for (int i = 1; i < n; ++i) smallest = std::min(smallest, working_[i].x());
    x = std::min(x, smallest - 1);
  } else if (s == 1) {
    int largest = working_[0].x();
    for (int i = 2; i < n; ++i) largest = std::max(largest, working_[i].x());
    x = std::max(x, largest + 1);
  } else {
    x = std::max(working_[0].x() + 1, std::min(working_[1].x() - 1, x));
    if (n == 4) {
      const int other = working_[s == 2 ? 3 : 2].x();
      // The selected point's present side of the other inner point decides the limit, so the two
      // never cross. With inner points at 100 and 150, dragging the first to 200 stops at 149.
      x = other < working_[s].x() ? std::max(x, other + 1) : std::min(x, other - 1);
    }
  }
  return std::max(0, std::min(255, x));
}

// Applies the ordering rules of limitedX but answers yes or no instead of moving the value: in
// that example a typed 200 is refused and the point stays put.
bool Widget::acceptsX(int v) const {
  const int n = working_.size();
  const int s = selected_;
  if (s == 0) {
    for (int i = 1; i < n; ++i)
      if (v >= working_[i].x()) return false;
    return true;
  }
  if (s == 1) {
    int largest = working_[0].x();
    for (int i = 2; i < n; ++i) largest = std::max(largest, working_[i].x());
    return v > largest;
  }
  if (v <= working_[0].x() || v >= working_[1].x()) return false;
  if (n == 4) {
    const int other = working_[s == 2 ? 3 : 2].x();
    return other < working_[s].x() ? v > other : v < other;
  }
  return true;
}

void Widget::setSelectedInput(int v) {
  if (selected_ < 0 || selected_ >= working_.size()) return;
  if (acceptsX(v)) working_[selected_].setX(v);
  update();
}

void Widget::setSelectedOutput(int v) {
  if (selected_ < 0 || selected_ >= working_.size()) return;
  // Outputs have no order to keep, since only equal inputs make a fit impossible.
  working_[selected_].setY(v);
  update();
}

void Widget::mousePressEvent(QMouseEvent* event) {
  const QPoint at = curveCoordinates(event->pos());
  const int X = at.x(), Y = at.y();
  if (event->button() == Qt::LeftButton) {
    nearCurve_ = false;
    picked_ = false;
    selected_ = -1;
    // Walks a copy, so the loop stays valid if a slot connected to dragPointChecked causes
    // samples_ to be rebuilt.
    for (const QPoint& sample : QList<QPoint>(samples_)) {
      // A press counts only within 6 levels of the curve in both directions. Several samples
      // usually qualify, and the loop handles each of them.
      if (std::abs(X - sample.x()) >= 7 || std::abs(Y - sample.y()) >= 7) continue;
      nearCurve_ = true;
      int found = -1;
      bool same_x = false;
      for (int j = 0; j < working_.size(); ++j) {
        if (found < 0 && std::abs(X - working_[j].x()) < 7 && std::abs(Y - working_[j].y()) < 7) found = j;
        same_x |= working_[j].x() == X;
      }
      // A new point must lie strictly between the ends and be at most the fourth. Once appended it
      // sits exactly at the press, so later samples find it and add no second one.
      if (found < 0 && working_.size() >= 2 && working_.size() < 4 && working_[0].x() < X && X < working_[1].x() &&
          !same_x) {
        // A point at an existing input level would make the fit singular.
        working_.append(QPoint(X, Y));
        found = working_.size() - 1;
      }
      if (found < 0) continue;
      selected_ = found;
      picked_ = true;
      pressed_ = true;
      emit dragPointChecked(true);
      // With tracking off, moves arrive only while a button is held, so the reported levels stay
      // on the picked point.
      setMouseTracking(false);
      update();
    }
  } else if (event->button() == Qt::RightButton) {
    for (int i = 0; i < working_.size(); ++i) {
      if (std::abs(X - working_[i].x()) >= 8 || std::abs(Y - working_[i].y()) >= 6) continue;
      // Only inner points can be removed; a right click on an end point just deselects it if it
      // was selected, as the curve needs both ends.
      const bool removed = i >= 2;
      if (removed) working_.removeAt(i);
      if (i == selected_) {
        selected_ = -1;
        emit dragPointChecked(false);
      } else if (removed && i < selected_) {
        // Removal shifts later points down by one: with point 3 selected, removing point 2 makes
        // it point 2.
        --selected_;
      }
      update();
      break;
    }
  }
  if (!picked_) {
    selected_ = -1;
    emit dragPointChecked(false);
    setMouseTracking(true);
    update();
  }
  emit mouseCoordSig(QPoint(X, Y));
}

void Widget::mouseReleaseEvent(QMouseEvent*) { pressed_ = false; }

void Widget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = curveCoordinates(event->pos());
  int X = std::max(0, std::min(255, at.x()));
  const int Y = std::max(0, std::min(255, at.y()));
  if (pressed_ && selected_ >= 0 && selected_ < working_.size()) {
    // X is replaced by the limited value, so mouseCoordSig below reports where the point went, not
    // where the pointer is.
    X = limitedX(X);
    working_[selected_] = QPoint(X, Y);
    emit lineChangeSig();
    update();
  }
  emit mouseCoordSig(QPoint(X, Y));
}

void Widget::enterEvent(QEvent*) { setFocus(); }

void Widget::leaveEvent(QEvent*) {
  // While a point is selected its levels stay relevant, so leaving is not announced.
  if (selected_ < 0) emit mouseLeaveSig();
}

void Widget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QWidget* vbar = ui_->widget;
  const QWidget* plot = ui_->table;
  // After these steps painting is in curve levels: origin at the plot's lower left, 258 units
  // across, y upwards.
  painter.translate(vbar->width(), vbar->height());
  painter.scale(plot->width() / 258.0, plot->height() / 258.0);
  painter.scale(1, -1);

  painter.setBrush(QColor(79, 79, 79));
  painter.drawRect(QRect(QPoint(0, 0), QPoint(259, 259)));
  painter.drawLine(-2000, 0, 2000, 0);
  painter.drawLine(0, 1500, 0, -1500);

  QPen dashed(Qt::black, 1);
  dashed.setDashPattern({3, 5});
  painter.setPen(dashed);
  for (int o = 50; o <= 250; o += 50) {
    painter.drawLine(o, 300, o, 0);
    painter.drawLine(0, o, 300, o);
  }
  painter.drawLine(0, 0, 255, 255);

  // Edits reach the channel's list here, and draw_curve reads the lists, so this must precede the
  // drawing.
  if (shown_ >= 0 && shown_ < 5) lists_[static_cast<size_t>(shown_)] = working_;
  auto draw_curve = [&](int ch, const QColor& colour) {
    computeCurve(lists_[static_cast<size_t>(ch)], ch);
    painter.setPen(QPen(colour, 1.0));
    const QVector<int>& t = tables_[static_cast<size_t>(ch)];
    for (int k = 0; k < 255; ++k) painter.drawLine(QPointF(k, t[k]), QPointF(k + 1, t[k + 1]));
  };
  // The RGB view overlays the colour channels that differ from the identity; the other views draw
  // their own curve alone.
  if (shown_ == rgb) {
    draw_curve(rgb, Qt::white);
    if (!is_identity(lists_[red])) draw_curve(red, Qt::red);
    if (!is_identity(lists_[blue])) draw_curve(blue, Qt::blue);
    if (!is_identity(lists_[green])) draw_curve(green, Qt::green);
  } else if (shown_ == gray) {
    draw_curve(gray, Qt::white);
  } else if (shown_ == red) {
    draw_curve(red, Qt::red);
  } else if (shown_ == blue) {
    draw_curve(blue, Qt::blue);
  } else if (shown_ == green) {
    draw_curve(green, Qt::green);
  }
  // draw_curve left samples_ holding the last channel drawn. Without this a press in the RGB view
  // could be tested against, say, the green curve.
  computeCurve(working_, -1);

  painter.setPen(Qt::white);
  painter.setBrush(Qt::white);
  for (const QPoint& p : working_) painter.drawRect(QRect(QPoint(p.x() - 3, p.y() - 3), QPoint(p.x() + 2, p.y() + 2)));
  if (selected_ >= 0 && selected_ < working_.size()) {
    const QPoint p = working_[selected_];
    painter.setPen(QPen(QColor(0, 245, 255), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(QPoint(p.x() - 4, p.y() - 4), QPoint(p.x() + 3, p.y() + 3)));
  }
  if (selected_ < 0) {
    setMouseTracking(true);
    // Sent on every paint without a selection, so a slot that always calls update() on this widget
    // would keep it repainting.
    emit dragPointChecked(false);
  }
}
