// The image viewer: one page shown in a picture rectangle the user moves, scales and turns.
#pragma once

#include <QImage>
#include <QStringList>
#include <QWidget>

#include "KxBase.h"
#include "views/KxScrollBars.h"

// Shows a private clone of a base-library image. Results: 0 done, 1 refused
// (busy, or no image where one is needed), 3 invalid argument, or the base
// library's code. The view is busy while a bar part is pressed, while
// panning and while a drag is over it. GUI thread only.
class KxImgView : public QWidget {
  Q_OBJECT

 public:
  explicit KxImgView(QWidget* parent = nullptr);
  ~KxImgView() override;

  int setImage(KxImage image);
  // The shown image's handle, still owned by the view.
  int getImage(KxImage* image) const;
  int clearImage();

  int fitWindowSize();
  int fitWindowWidth();
  int realSize();
  // About pos in widget coordinates, or about the centre when pos is null.
  int zoomIn(const QPoint* pos = nullptr);
  int zoomOut(const QPoint* pos = nullptr);
  int rotate180();
  int rotateLeft();
  int rotateRight();

  int setColorInfo(bool show);
  int setScrollEnabled(bool enable);

  int setScrollSize(int size);
  int setScrollSliderMinSize(int size);
  int setHScrollImage(const QImage* image, const KxRect* centre);
  int setVScrollImage(const QImage* image, const KxRect* centre);
  int setLeftButtonImages(const QImage* normal, const QImage* hot, const QImage* push);
  int setRightButtonImages(const QImage* normal, const QImage* hot, const QImage* push);
  int setTopButtonImages(const QImage* normal, const QImage* hot, const QImage* push);
  int setBottomButtonImages(const QImage* normal, const QImage* hot, const QImage* push);
  int setHScrollSliderImages(const QImage* normal, const KxRect* normalCentre, const QImage* hot,
                             const KxRect* hotCentre, const QImage* push,
                             const KxRect* pushCentre);
  int setVScrollSliderImages(const QImage* normal, const KxRect* normalCentre, const QImage* hot,
                             const KxRect* hotCentre, const QImage* push,
                             const KxRect* pushCentre);
  int setNullScrollImage(const QImage* image);

  // (right - left) / image width; 0 without a valid picture rectangle.
  double scale() const;
  // Where the whole image is drawn, in widget coordinates.
  QRectF pictureRect() const { return QRectF(QPointF(m_left, m_top), QPointF(m_right, m_bottom)); }
  bool hScrollShown() const { return m_bars.hShown; }
  bool vScrollShown() const { return m_bars.vShown; }
  // The colour tool tip's text for the pixel at (x, y) of the shown image.
  QString colorInfoText(int x, int y) const;

 signals:
  void escape();
  void doubleClicked();
  void mousePos(int x, int y);
  void scaleChanged(double scale);
  void drop(const QObject* source, const QStringList& fileNames);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  bool busy() const;
  bool hasPicture() const { return !m_picture.isNull() && m_rectValid; }
  int imageWidth() const;
  int imageHeight() const;
  KxScrollExtent hExtent() const { return {m_left, m_right}; }
  KxScrollExtent vExtent() const { return {m_top, m_bottom}; }
  void makePicture();
  void dropImage();
  // Fits the picture into a rectangle without enlarging it; false when
  // nothing can be drawn.
  bool calcFitRect(double l, double t, double r, double b, double out[4]) const;
  // The page fitted into the whole view, bars hidden.
  void fitToWidget();
  void scaleImageRect(double newWidth, double newHeight, const QPoint* pos);
  void clampImageRect();
  void updateCursor();
  void afterGeometry();
  bool pixelAt(QPoint pos, int* x, int* y) const;
  int zoom(bool in, const QPoint* pos, bool fine);
  int rotateQuarter(bool left);
  void moveBy(double dx, double dy);
  void resetPointer();

  KxImage m_image = nullptr;
  // Over the image's own pixels (an owned copy only for 1-bit pages).
  QImage m_picture;
  // The picture smoothly scaled to the current rectangle's size, made when
  // the page or its size changes, so moves and pans only copy it out.
  mutable QImage m_scaled;
  double m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
  bool m_rectValid = false;
  bool m_scrollEnabled = false;
  bool m_mouseInside = false;
  bool m_colorInfo = false;
  bool m_panning = false;
  QPoint m_panPos{-1, -1};
  bool m_dragOver = false;
  KxScrollBars m_bars;
};
