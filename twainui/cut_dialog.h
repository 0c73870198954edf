// The custom area canvas: the current paper drawn to scale with rulers, the
// chosen rectangle with its handles and a veil over the rest, dragged by its
// edges, corners or body; lengths in millimetres, inches or pixels.
//
// Threads: GUI thread only; owned by its parent (the custom area tool).
#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

class cutDialog : public QWidget {
  Q_OBJECT

 public:
  explicit cutDialog(QWidget* parent = nullptr);

  void setPaper(const QString& name, int width);
  void setDpi(double dpi);
  void setUnit(int index);
  void setStartX(double v);
  void setStartY(double v);
  void setRectWidth(double v);
  void setRectHeight(double v);
  void setRectMm(const QRectF& r);
  QRectF rectMm() const;
  QSizeF paperSizeInUnit() const;
  QPointF startInUnit() const;
  int rightInUnit() const;
  int bottomInUnit() const;
  void emitRect();

  // Canvas units, for checks of the drawing.
  double paperWidth() const { return W_; }
  double paperHeight() const { return H_; }
  double mmPerUnit() const { return m_; }
  int tickStep() const { return tick_; }
  QRectF selection() const { return QRectF(x1_, y1_, x2_ - x1_, y2_ - y1_); }

 signals:
  void cutRectX(double v);
  void cutRectY(double v);
  void cutRectWidth(double v);
  void cutRectHeight(double v);
  void lineEditEnable(bool enabled);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  enum drag_mode { none, left, right, top, bottom, top_left, top_right, bottom_left, bottom_right };

  // Canvas units to the unit and back; vertical lengths carry the paper
  // rectangle's extra half unit.
  double toUnitH(double v, double f) const { return v * m_ * f; }
  double toUnitV(double v, double f) const { return v * m_ * f * H_ / (H_ + 0.5); }
  double fromUnitH(double u, double f) const;
  double fromUnitV(double u, double f) const;
  void hover(const QPoint& p);
  void drag(const QPoint& p);
  // The four values as the edits show them; whole pixels for the start
  // rounded (emitRect) or truncated (while dragging).
  void emitValues(bool rounded_start);

  double x1_ = 10, y1_ = 10, x2_ = 50, y2_ = 50;
  QPointF last_;
  QRectF drawn_;
  QRectF paperRect_;
  QString name_;
  double W_ = 185, H_ = 260;
  int tick_ = 8;
  int unit_ = 0;
  double dpi_ = 1.0;
  double ratio_ = 260.0 / 185.0;
  double m_ = 210.0 / 185.0;
  double f_ = 1.0;
  bool pressed_ = false;
  bool nearLeft_ = false, nearRight_ = false, nearBottom_ = false, nearTop_ = false;
  drag_mode mode_ = none;
  bool outside_ = false;
};
