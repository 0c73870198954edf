// The custom area canvas: paper table and scale, unit conversions, hover
// and drag rules, and the painting of paper, rulers, selection and veil.
#include "cut_dialog.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "lang.h"

namespace {

// Draws a paper with rulers and lets the user set an area on it by mouse or by values. The edges
// x1_, y1_, x2_ and y2_ are held in canvas pixels; m_ turns pixels into millimetres and f_ turns
// millimetres into the shown unit. setPaper fixes the scale, so it comes before the setters that
// convert. hover picks the grip, drag moves it, and the repaint that follows sends the values out.
// drawn_ is the rectangle last taken from the edges, which drag falls back on.
constexpr double inch_per_mm = 0.03937;

struct paper_row {
  const char* name;
  double ratio;     // height / width as drawn
  double width_mm;  // the drawn width
};

const paper_row papers[] = {
    {"A3", 420.0 / 297, 297},         {"8开", 390.0 / 270, 270},        {"16开", 270.0 / 190, 190},
    {"16开横向", 190.0 / 270, 270},   {"A4", 297.0 / 210, 210},         {"A4横向", 210.0 / 297, 297},
    {"A5", 210.0 / 148, 148},         {"A5横向", 148.0 / 210, 210},     {"A6", 148.0 / 105, 105},
    {"A6横向", 105.0 / 148, 148},     {"B4", 1.412, 250},               {"B5", 250.0 / 176, 176},
    {"B5横向", 0.704, 250},           {"B6", 1.408, 125},               {"B6横向", 125.0 / 176, 176},
    {"Letter", 279.0 / 216, 216},     {"Letter横向", 216.0 / 279, 279}, {"Double Letter", 559.0 / 216, 216},
    {"LEGAL", 356.0 / 216, 216},      {"三联试卷", 560.0 / 270, 270},   {"最大扫描尺寸", 6614.0 / 2338, 297},
};

// "匹配原始尺寸": the scale of the original's size at the resolutions the
// device offers.
struct original_row {
  int dpi;
  double ratio;
  double k;
};
const original_row originals[] = {
    {100, 1795.0 / 1189, 46.819253},  {150, 1795.0 / 1784, 70.248568}, {200, 3307.0 / 2338, 92.063426},
    {240, 2154.0 / 1427, 112.381958}, {300, 1795.0 / 1189, 140.457759},
};

// Taken by position: a row put in before A4 would change the fallback paper.
const paper_row& a4 = papers[4];

double two_decimals(double v) { return QString::number(v, 'f', 2).toDouble(); }

}  // namespace

cutDialog::cutDialog(QWidget* parent) : QWidget(parent) {
  setFixedSize(185, 260);
  // Without tracking, Qt sends moves only while a button is held, and hover could not choose a
  // grip before the press.
  setMouseTracking(true);
}

// On A4 drawn 300 wide m_ is 0.7, so 70 mm give 100 pixels. A scale of zero gives 0 instead of a
// division by it.
double cutDialog::fromUnitH(double u, double f) const {
  const double scale = m_ * f;
  return scale > 0 ? u / scale : 0.0;
}

// The canvas ends at H_ + 0.5, the bottom of paperRect_, while the paper's height in units is H_ *
// m_ * f; the extra factor makes the full height land on that bottom edge.
double cutDialog::fromUnitV(double u, double f) const {
  const double scale = m_ * f * H_;
  return scale > 0 ? u * (H_ + 0.5) / scale : 0.0;
}

// The original's size is looked up with dpi_, so setDpi comes first. The edges stay in pixels, so
// the same selection is sent out with values of the new scale.
void cutDialog::setPaper(const QString& name, int width) {
  name_ = name;
  // The name comes in the window's language; the table knows it by its
  // default-language name.
  const char* stored = to_default_language(name.toUtf8().constData(), nullptr);
  const QByteArray utf8 = stored ? QByteArray(stored) : name.toUtf8();
  const QString meaning = QString::fromUtf8(utf8);
  const paper_row* row = nullptr;
  for (const paper_row& p : papers)
    if (utf8 == p.name) row = &p;
  const original_row* original = nullptr;
  if (meaning == QString::fromUtf8("匹配原始尺寸"))
    for (const original_row& o : originals)
      if (static_cast<int>(dpi_) == o.dpi && dpi_ == o.dpi) original = &o;
  // A paper the table does not know (or the original's size at another
  // resolution) is drawn with A4's shape, under its own name.
  if (!row && !original) row = &a4;
  ratio_ = row ? row->ratio : original->ratio;
  if (meaning.contains('3'))
    tick_ = 2;
  else if (meaning.contains('4'))
    tick_ = 4;
  else if (meaning.contains('5'))
    tick_ = 6;
  else if (meaning.contains('6'))
    tick_ = 8;
  else
    tick_ = 4;
  // A canvas needs a width to draw on.
  const double w = std::max(width, 1);
  // A landscape sheet is drawn wider than asked: with width 300, A4横向 has ratio 0.7071, so W_ is
  // 318.2 and H_ 225.0, while plain A4 gives 300 and 424.3.
  W_ = meaning.contains(QString::fromUtf8("横向")) ? ratio_ * w * 1.5 : w;
  m_ = row ? row->width_mm / W_ : original->k / dpi_ / W_;
  H_ = W_ * ratio_;
  setFixedSize(static_cast<int>(W_ + 4), static_cast<int>(H_ + 4));
  paperRect_ = QRectF(0, 0, W_, H_ + 0.5);
  drawn_ = selection();
  update();
  emitRect();
}

void cutDialog::setDpi(double dpi) {
  dpi_ = dpi;
  if (unit_ == 2) f_ = dpi * inch_per_mm;
  update();
}

void cutDialog::setUnit(int index) {
  unit_ = index;
  if (index == 0) f_ = 1.0;
  if (index == 1) f_ = inch_per_mm;
  if (index == 2) f_ = dpi_ * inch_per_mm;
  update();
}

// Moves only the left edge; x2_ stays, so the width changes. To place a whole area, give the
// starts first, because setRectWidth and setRectHeight measure from them.
void cutDialog::setStartX(double v) {
  x1_ = fromUnitH(v, f_);
  drawn_ = selection();
  update();
}

void cutDialog::setStartY(double v) {
  y1_ = fromUnitV(v, f_);
  drawn_ = selection();
  update();
}

void cutDialog::setRectWidth(double v) {
  x2_ = x1_ + fromUnitH(v, f_);
  drawn_ = selection();
  update();
}

void cutDialog::setRectHeight(double v) {
  y2_ = y1_ + fromUnitV(v, f_);
  drawn_ = selection();
  update();
}

void cutDialog::setRectMm(const QRectF& r) {
  // A stored area may be of another paper: it is cut to this one.
  const double right = paperRect_.right(), bottom = paperRect_.bottom();
  x1_ = std::min(std::max(fromUnitH(r.x(), 1.0), 0.0), right);
  y1_ = std::min(std::max(fromUnitV(r.y(), 1.0), 0.0), bottom);
  // Measured from the start after that was cut. On A4 drawn 300 wide, x 200 mm and width 50 mm
  // give 285.7 and 357.1; the latter is cut to 300, which leaves 10 mm.
  x2_ = std::min(x1_ + fromUnitH(r.width(), 1.0), right);
  y2_ = std::min(y1_ + fromUnitV(r.height(), 1.0), bottom);
  drawn_ = selection();
  update();
}

QRectF cutDialog::rectMm() const {
  return QRectF(toUnitH(x1_, 1.0), toUnitV(y1_, 1.0), toUnitH(drawn_.width(), 1.0), toUnitV(drawn_.height(), 1.0));
}

QSizeF cutDialog::paperSizeInUnit() const { return QSizeF(W_ * m_ * f_, H_ * m_ * f_); }

QPointF cutDialog::startInUnit() const { return QPointF(toUnitH(x1_, f_), toUnitV(y1_, f_)); }

int cutDialog::rightInUnit() const { return static_cast<int>(toUnitH(drawn_.x() + drawn_.width(), f_)); }

int cutDialog::bottomInUnit() const { return static_cast<int>(toUnitV(drawn_.y() + drawn_.height(), f_)); }

// Millimetres and inches go out with two decimals, 8.2677 as 8.27. Pixels go out whole: sizes are
// truncated, and a start of 99.6 becomes 100 with rounded_start but 99 during a drag.
void cutDialog::emitValues(bool rounded_start) {
  double v[] = {toUnitH(drawn_.x(), f_), toUnitV(drawn_.y(), f_), toUnitH(drawn_.width(), f_),
                toUnitV(drawn_.height(), f_)};
  for (int i = 0; i < 4; ++i) {
    if (unit_ != 2)
      v[i] = two_decimals(v[i]);
    else if (rounded_start && i < 2)
      v[i] = QString::number(v[i], 'f', 0).toDouble();
    else
      v[i] = std::trunc(v[i]);
  }
  emit cutRectX(v[0]);
  emit cutRectY(v[1]);
  emit cutRectWidth(v[2]);
  emit cutRectHeight(v[3]);
}

void cutDialog::emitRect() {
  drawn_ = selection();
  emitValues(true);
}

// The grip is not chosen here: mode_ and outside_ stand from the last hover. last_ is where the
// first step of a whole-area move is measured from.
void cutDialog::mousePressEvent(QMouseEvent* event) {
  last_ = event->pos();
  pressed_ = event->button() == Qt::LeftButton;
  update();
}

void cutDialog::mouseReleaseEvent(QMouseEvent*) {
  pressed_ = false;
  update();
}

void cutDialog::mouseMoveEvent(QMouseEvent* event) {
  if (pressed_)
    drag(event->pos());
  else
    hover(event->pos());
}

// With the left edge at 50, x 46 is near it and x 45 already counts as outside, so no gap lies
// between. Corners are tried before edges, since a corner passes the edge tests too.
void cutDialog::hover(const QPoint& p) {
  const QRectF& r = drawn_;
  mode_ = none;
  nearLeft_ = std::fabs(p.x() - r.x()) < 5;
  nearRight_ = std::fabs(p.x() - (r.x() + r.width())) < 5;
  nearBottom_ = std::fabs(p.y() - (r.y() + r.height())) < 5;
  nearTop_ = std::fabs(p.y() - r.y()) < 5;
  outside_ = r.x() - p.x() >= 5 || p.x() - (r.x() + r.width()) >= 5 || r.y() - p.y() >= 5 ||
             p.y() - (r.y() + r.height()) >= 5;
  const bool horizontal = nearLeft_ || nearRight_, vertical = nearTop_ || nearBottom_;
  if (horizontal && vertical)
    setCursor((nearLeft_ && nearTop_) || (nearRight_ && nearBottom_) ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
  else if (horizontal)
    setCursor(Qt::SizeHorCursor);
  else if (vertical)
    setCursor(Qt::SizeVerCursor);
  else
    setCursor(outside_ ? Qt::ArrowCursor : Qt::SizeAllCursor);
  if (nearLeft_ && nearTop_)
    mode_ = top_left;
  else if (nearLeft_ && nearBottom_)
    mode_ = bottom_left;
  else if (nearRight_ && nearTop_)
    mode_ = top_right;
  else if (nearRight_ && nearBottom_)
    mode_ = bottom_right;
  else if (nearLeft_)
    mode_ = left;
  else if (nearRight_)
    mode_ = right;
  else if (nearTop_)
    mode_ = top;
  else if (nearBottom_)
    mode_ = bottom;
}

void cutDialog::drag(const QPoint& p) {
  const QPointF previous = last_;
  last_ = p;
  switch (mode_) {
    case left: x1_ = p.x(); break;
    case right: x2_ = p.x(); break;
    case top: y1_ = p.y(); break;
    case bottom: y2_ = p.y(); break;
    case top_left: x1_ = p.x(); y1_ = p.y(); break;
    case bottom_left: x1_ = p.x(); y2_ = p.y(); break;
    case top_right: y1_ = p.y(); x2_ = p.x(); break;
    case bottom_right: x2_ = p.x(); y2_ = p.y(); break;
    case none:
      if (!outside_) {
        int dx = static_cast<int>(previous.x() - p.x());
        int dy = static_cast<int>(previous.y() - p.y());
        // A step that would cross the paper's edge is dropped for its axis, not shortened: with
        // x1_ at 3, a move of 5 to the left leaves it at 3. The other axis still moves.
        if (x1_ - dx < 0 || x2_ - dx > W_) dx = 0;
        if (y1_ - dy < 0 || y2_ - dy > H_ + 0.5) dy = 0;
        x1_ = drawn_.x() - dx;
        x2_ = drawn_.x() + drawn_.width() - dx;
        y1_ = drawn_.y() - dy;
        y2_ = drawn_.y() + drawn_.height() - dy;
      }
      break;
  }
  if (x1_ <= 0) x1_ = 0;
  if (y1_ <= 0) y1_ = 0;
  if (x2_ >= W_) x2_ = W_;
  if (y2_ >= H_ + 0.5) y2_ = H_ + 0.5;
  // The rectangle stays wider and taller than 10 units: a step that would
  // not is undone for its axis.
  if (std::fabs(x1_ - x2_) <= 10 || x1_ > x2_) {
    x1_ = drawn_.x();
    x2_ = drawn_.x() + drawn_.width();
  }
  if (std::fabs(y1_ - y2_) <= 10 || y1_ > y2_) {
    y1_ = drawn_.y();
    y2_ = drawn_.y() + drawn_.height();
  }
  // Renewed only now, since the lines above read drawn_ as the area before this step: with edges
  // 100 and 200, a left edge dragged to 195 leaves only 5 and returns to 100.
  drawn_ = selection();
  update();
}

void cutDialog::enterEvent(QEvent*) { emit lineEditEnable(false); }

void cutDialog::leaveEvent(QEvent*) { emit lineEditEnable(true); }

void cutDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QPen black(Qt::black, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
  QPen gray = black;
  gray.setColor(Qt::gray);
  painter.setPen(black);
  painter.drawRect(paperRect_);

  const int w = static_cast<int>(W_), h = static_cast<int>(H_);
  for (int i = 6; i <= W_ - 6; ++i) {
    if (i == static_cast<int>(W_ * 0.5) || i == static_cast<int>(W_ * 0.25) || i == static_cast<int>(W_ * 3 * 0.25)) {
      painter.setPen(gray);
      painter.drawLine(i, 0, i, h);
      painter.setPen(black);
    }
    // With tick_ 4 the short marks fall on 8, 12 and 16 and the long ones on 20 and 40; the loop
    // starts at 6, past the corner.
    if (i % tick_ == 0) {
      painter.drawLine(i, h - 4, i, h);
      painter.drawLine(i, 0, i, 4);
    }
    if (i % (5 * tick_) == 0) {
      painter.drawLine(i, h - 8, i, h);
      painter.drawLine(i, 0, i, 8);
    }
  }
  for (int i = 6; i <= H_ - 6; ++i) {
    if (i == static_cast<int>(H_ * 0.5) || i == static_cast<int>(H_ * 0.25) || i == static_cast<int>(H_ * 3 * 0.25)) {
      painter.setPen(gray);
      painter.drawLine(0, i, w, i);
      painter.setPen(black);
    }
    if (i % tick_ == 0) {
      painter.drawLine(0, i, 4, i);
      painter.drawLine(w, i, static_cast<int>(W_ - 4), i);
    }
    if (i % (5 * tick_) == 0) {
      painter.drawLine(0, i, 8, i);
      painter.drawLine(w, i, static_cast<int>(W_ - 8), i);
    }
  }

  drawn_ = selection();
  // Only the green frame and its handles are pulled in from the right and bottom: with W_ and x2_
  // both 300 the frame ends at 294. drawn_ keeps the true area for the veil and the values.
  QRectF shown = drawn_;
  if (x2_ + 6 > W_) shown.setWidth(W_ - 6 - x1_);
  if (y2_ + 2 > H_) shown.setHeight(H_ - 2 - y1_);
  painter.setPen(QPen(Qt::green, 1.0));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(shown);
  painter.setPen(QPen(Qt::red, 1.0));
  painter.setBrush(Qt::red);
  const double xs[] = {shown.left(), shown.center().x(), shown.right()};
  const double ys[] = {shown.top(), shown.center().y(), shown.bottom()};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (i != 1 || j != 1) painter.drawRect(QRect(static_cast<int>(xs[i] - 2), static_cast<int>(ys[j] - 2), 4, 4));

  QPainterPath veil;
  veil.addRect(paperRect_);
  QPainterPath chosen;
  chosen.addRect(drawn_);
  painter.setOpacity(0.7);
  painter.fillPath(veil.subtracted(chosen), Qt::gray);
  painter.setOpacity(1.0);
  // drag sends no signals itself; the repaint it asks for does, and Qt may merge several moves
  // into one repaint.
  if (pressed_) emitValues(false);
}
