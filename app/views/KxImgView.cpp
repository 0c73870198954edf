// The image viewer: the shown page, its picture rectangle, zoom, rotation, pointer, wheel, keys and drops.
#include "views/KxImgView.h"

#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <vector>

#include "views/picture_scaling.h"

namespace {

// Serves both as the shortest side a picture rectangle may have and as the tolerance when two
// sizes are compared.
constexpr double kMinSide = 0.001;
constexpr double kMaxZoom = 20;
constexpr float kZoomStep = 1.2f;
// A scaled copy of the page is kept while it is at most this many times the
// view's area; beyond that the painter scales only what is visible.
constexpr double kCachedAreas = 4;

bool near(double a, double b) { return std::fabs(a - b) < kMinSide; }

// Zoom as a whole percentage: a side of 150 for 200 image pixels gives 75. zoom() compares these
// to see whether a step would still change the rounded figure.
long percent(double side, int full) { return std::lround(side * 100 / full); }

}  // namespace

// Without mouse tracking, moves would arrive only while a button is held, and neither mousePos nor
// the cursor would follow a hovering pointer.
KxImgView::KxImgView(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::ClickFocus);
  setMouseTracking(true);
  setAcceptDrops(true);
}

KxImgView::~KxImgView() {
  dropImage();
  m_bars.hShown = m_bars.vShown = false;
  m_rectValid = false;
  emit scaleChanged(0);
  KxBase_WriteInfo(KXBASE_INFOTYPE_DEBUG, "~KxImgView");
}

// True while a bar part is pressed, the page is being panned or a drag hovers over the view.
// Zooming, fitting and rotating then return 1 and change nothing, so the geometry is not altered
// by them in mid-gesture.
bool KxImgView::busy() const { return m_bars.pressedPart != KxScrollBars::None || m_panning || m_dragOver; }

// Gives 0 without a page or when its info cannot be read, which scale() and calcFitRect() take as
// nothing to show.
int KxImgView::imageWidth() const {
  KxImageInfo info{};
  return m_image && KxBase_GetImageInfo(m_image, &info) == 0 ? int(info.width) : 0;
}

int KxImgView::imageHeight() const {
  KxImageInfo info{};
  return m_image && KxBase_GetImageInfo(m_image, &info) == 0 ? int(info.height) : 0;
}

// Derived from the rectangle rather than stored: a 1000-pixel-wide page shown 500 wide gives 0.5.
// It is 0 while the rectangle is not valid.
double KxImgView::scale() const {
  const int w = imageWidth();
  return m_rectValid && w > 0 ? (m_right - m_left) / w : 0;
}

// The order matters: m_picture may point straight into the image's memory, so it is let go before
// the image is destroyed.
void KxImgView::dropImage() {
  m_picture = QImage();
  m_scaled = QImage();
  if (m_image) KxBase_DestroyImage(m_image);
  m_image = nullptr;
}

// For most types the QImage only wraps the image's own pixels, with widthStep as the row length,
// and is valid just as long as m_image. It must be made anew whenever the image or its pixels
// change. A type not listed leaves the picture null.
void KxImgView::makePicture() {
  m_picture = QImage();
  m_scaled = QImage();
  KxImageInfo info{};
  uint8_t* data = nullptr;
  if (!m_image || KxBase_GetImageInfo(m_image, &info) != 0 || KxBase_GetImageData(m_image, &data) != 0 || !data)
    return;
  const int w = int(info.width), h = int(info.height), step = int(info.widthStep);
  switch (info.type) {
    case KXBASE_IMGTYPE_GRAY: m_picture = QImage(data, w, h, step, QImage::Format_Grayscale8); break;
    case KXBASE_IMGTYPE_RGB: m_picture = QImage(data, w, h, step, QImage::Format_RGB888); break;
    case KXBASE_IMGTYPE_BGR: m_picture = QImage(data, w, h, step, QImage::Format_BGR888); break;
    case KXBASE_IMGTYPE_RGBA: m_picture = QImage(data, w, h, step, QImage::Format_RGBA8888); break;
    // B, G, R, A in memory is Qt's 32-bit ARGB on a little-endian machine.
    case KXBASE_IMGTYPE_BGRA: m_picture = QImage(data, w, h, step, QImage::Format_ARGB32); break;
    case KXBASE_IMGTYPE_BINARY: {
      // Format_Mono takes the highest bit of a byte as the leftmost pixel, as colorInfoText does.
      // The conversion to grey makes a copy, so this picture does not depend on the image's
      // memory.
      QImage mono(data, w, h, step, QImage::Format_Mono);
      mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});  // a set bit is white
      m_picture = mono.convertToFormat(QImage::Format_Grayscale8);
      break;
    }
    default: break;
  }
}

// The view keeps its own top-down clone and the caller still owns what it passed in. The clone is
// made before the old page is dropped, so on an error code the old page stays on show.
int KxImgView::setImage(KxImage image) {
  KxImageInfo info{};
  int rc = KxBase_GetImageInfo(image, &info);
  if (rc != 0) return rc;
  KxImage clone = nullptr;
  rc = KxBase_CloneImage(image, info.type, KXBASE_IMGORIGIN_TOP, &clone);
  if (rc != 0) return rc;
  m_dragOver = false;
  m_panning = false;
  // The size is noted before dropImage clears the picture. A new page of the same size keeps the
  // current zoom and position, so one can leaf through equal pages at a chosen spot; another size,
  // or no valid rectangle, fits the page anew.
  const QSize previous = m_picture.isNull() ? QSize(0, 0) : m_picture.size();
  dropImage();
  m_image = clone;
  makePicture();
  if (m_picture.size() != previous || !m_rectValid) {
    fitToWidget();
    updateCursor();
    emit scaleChanged(scale());
  }
  update();
  return 0;
}

// Lends the view's own handle, which may be null, without copying it. The caller must not destroy
// it, and it ends with the next setImage, clearImage or quarter turn.
int KxImgView::getImage(KxImage* image) const {
  if (!image) return 3;
  *image = m_image;
  return 0;
}

int KxImgView::clearImage() {
  dropImage();
  m_bars.hShown = m_bars.vShown = false;
  m_rectValid = false;
  m_left = m_top = m_right = m_bottom = 0;
  updateCursor();
  update();
  emit scaleChanged(0);
  return 0;
}

// Finds the centred rectangle of the page's proportions inside the given area, never enlarging it
// beyond one view pixel per image pixel. A 1000 x 500 page in a 400 x 400 area becomes 400 wide
// and 200 high, from y = 100 to 300. On empty input the result is all zeros and false; false also
// comes back for a side under kMinSide.
bool KxImgView::calcFitRect(double l, double t, double r, double b, double out[4]) const {
  const float w = float(imageWidth()), h = float(imageHeight());
  const float fl = float(l), ft = float(t), fr = float(r), fb = float(b);
  out[0] = out[1] = out[2] = out[3] = 0;
  if (fr - fl <= 0 || fb - ft <= 0 || w <= 0 || h <= 0) return false;
  float left, top, right, bottom;
  if (fr - fl >= w && fb - ft >= h) {
    left = (fl + fr - w) / 2;
    right = (fl + fr + w) / 2;
    top = (ft + fb - h) / 2;
    bottom = (ft + fb + h) / 2;
  } else if (w * (fb - ft) < h * (fr - fl)) {
    const float fitted = (fb - ft) * w / h;
    top = ft;
    bottom = fb;
    left = (fl + fr - fitted) / 2;
    right = left + fitted;
  } else {
    const float fitted = (fr - fl) * h / w;
    left = fl;
    right = fr;
    top = (ft + fb - fitted) / 2;
    bottom = top + fitted;
  }
  out[0] = left;
  out[1] = top;
  out[2] = right;
  out[3] = bottom;
  return right - left >= kMinSide && bottom - top >= kMinSide;
}

// A fitted page lies wholly within the view, so neither bar is needed.
void KxImgView::fitToWidget() {
  m_bars.hShown = m_bars.vShown = false;
  double fit[4];
  m_rectValid = calcFitRect(0, 0, width(), height(), fit);
  m_left = fit[0];
  m_top = fit[1];
  m_right = fit[2];
  m_bottom = fit[3];
}

// Resizes the rectangle around a fixed point: pos when given, else its centre. With pos x = 100,
// left = 0 and a width going from 200 to 400, left becomes 100 - 100 * 400 / 200 = -100, so the
// image point at half the width stays under the pointer. It does not keep the page in view;
// callers follow it with clampImageRect.
void KxImgView::scaleImageRect(double newWidth, double newHeight, const QPoint* pos) {
  if (!m_rectValid || newWidth <= 0 || newHeight <= 0) return;
  const double oldWidth = m_right - m_left, oldHeight = m_bottom - m_top;
  if (pos) {
    m_left = pos->x() - (pos->x() - m_left) * newWidth / oldWidth;
    m_top = pos->y() - (pos->y() - m_top) * newHeight / oldHeight;
  } else {
    m_left -= (newWidth - oldWidth) / 2;
    m_top -= (newHeight - oldHeight) / 2;
  }
  m_right = m_left + newWidth;
  m_bottom = m_top + newHeight;
  if (newWidth < kMinSide || newHeight < kMinSide) {
    m_rectValid = false;
    m_left = m_top = m_right = m_bottom = 0;
  }
}

// Reads which bars are shown to find the free area, so callers have to decide on the bars first.
void KxImgView::clampImageRect() {
  if (!m_rectValid) return;
  const int S = m_bars.scrollSize();
  const double visibleW = m_bars.vShown ? width() - S : width();
  const double visibleH = m_bars.hShown ? height() - S : height();
  auto clamp = [](double& nearEdge, double& farEdge, double visible) {
    // A side that fits is centred. A longer one may leave no gap at either end: with 400 visible
    // and a side of 1000 from -700 to 300, the gap of 100 moves it to -600 and 400. The length
    // stays the same throughout.
    const double length = farEdge - nearEdge;
    if (visible >= length) {
      nearEdge = (visible - length) / 2;
    } else {
      if (farEdge < visible) nearEdge += visible - farEdge;
      if (nearEdge > 0) nearEdge = 0;
    }
    farEdge = nearEdge + length;
  };
  clamp(m_left, m_right, visibleW);
  clamp(m_top, m_bottom, visibleH);
}

// Turns a view position into an image pixel: for a page 1000 wide shown 500 wide from x = 50,
// position 150 gives 1000 * 100 / 500 = 200. The outputs count only when the result is true;
// outside the page they may be out of range, and without a valid rectangle they are not set.
bool KxImgView::pixelAt(QPoint pos, int* x, int* y) const {
  if (!m_rectValid) return false;
  const float w = float(imageWidth()), h = float(imageHeight());
  const float px = float(pos.x()), py = float(pos.y());
  *x = int(w * int(px - float(m_left)) / float(m_right - m_left));
  *y = int(h * int(py - float(m_top)) / float(m_bottom - m_top));
  return *x >= 0 && *x < int(w) && *y >= 0 && *y < int(h);
}

// Asks for the pointer's position itself instead of taking it from an event, so it can also be
// called after a zoom or a resize, when the page or a bar moved under a resting pointer. It
// refreshes the hot bar part as well. The cross appears only over a real pixel with colour info
// switched on.
void KxImgView::updateCursor() {
  const QPoint pos = mapFromGlobal(QCursor::pos());
  m_bars.hotPart = busy() ? 0 : m_bars.hitTest(pos, size(), hExtent(), vExtent());
  int x, y;
  if (m_panning)
    setCursor(Qt::ClosedHandCursor);
  else if (m_bars.pressedPart != KxScrollBars::None || m_dragOver)
    setCursor(Qt::ArrowCursor);
  else if (m_colorInfo && m_bars.hotPart == 0 && rect().contains(pos) && hasPicture() && pixelAt(pos, &x, &y))
    setCursor(Qt::CrossCursor);
  else
    setCursor(Qt::ArrowCursor);
}

void KxImgView::afterGeometry() {
  updateCursor();
  update();
  emit scaleChanged(scale());
}

// Like the other view commands, returns 1 when refused because of a gesture or for want of a page.
int KxImgView::fitWindowSize() {
  if (busy() || !m_image) return 1;
  fitToWidget();
  afterGeometry();
  return 0;
}

// Makes the page as wide as the view. The height follows and may run past the view, in which case
// a vertical bar can take part of the width.
int KxImgView::fitWindowWidth() {
  if (busy() || !m_image) return 1;
  const double w = imageWidth(), h = imageHeight();
  const double W = width(), H = height();
  double fit[4];
  if (!calcFitRect(0, 0, W, H, fit)) return 0;
  const double fitW = fit[2] - fit[0], fitH = fit[3] - fit[1];
  // Holds the wanted width between the fitted size and kMaxZoom times the page. A 1000 x 2000 page
  // in an 800 x 600 view fits at 300 x 600; asked for 800 across, it becomes 800 x 1600.
  auto aim = [&](double across, double* aimW, double* aimH) {
    *aimW = std::min(kMaxZoom * w, std::max(fitW, across));
    *aimH = std::min(kMaxZoom * h, std::max(fitH, h * across / w));
  };
  double aimW, aimH;
  aim(W, &aimW, &aimH);
  m_bars.hShown = false;
  m_bars.vShown = false;
  if (m_scrollEnabled && aimH > H) {
    double narrowW, narrowH;
    aim(W - m_bars.scrollSize(), &narrowW, &narrowH);
    // The bar is shown only if the page is still too tall once narrowed to make room for it. With
    // bars of 20, the page above becomes 780 x 1560, still over 600. Otherwise the full width is
    // kept and no bar appears.
    if (narrowH > H) {
      m_bars.vShown = true;
      aimW = narrowW;
      aimH = narrowH;
    }
  }
  scaleImageRect(aimW, aimH, nullptr);
  clampImageRect();
  afterGeometry();
  return 0;
}

int KxImgView::realSize() {
  if (busy() || !m_image) return 1;
  const int w = imageWidth(), h = imageHeight(), W = width(), H = height(), S = m_bars.scrollSize();
  m_bars.hShown = m_bars.vShown = false;
  // One bar uses up room that can make the other necessary. With bars of 20, a 900 x 590 page in
  // an 800 x 600 view needs the horizontal bar; that leaves 580 of height, less than 590, so the
  // vertical bar comes too.
  if (m_scrollEnabled) {
    if (W < w) {
      m_bars.hShown = true;
      m_bars.vShown = H - S < h;
    } else if (H < h) {
      m_bars.vShown = true;
      m_bars.hShown = W - S < w;
    }
  }
  scaleImageRect(w, h, nullptr);
  clampImageRect();
  updateCursor();
  update();
  emit scaleChanged(1);
  return 0;
}

// The fine step needs exactly Ctrl held, as the keyboard is at the call.
int KxImgView::zoomIn(const QPoint* pos) {
  return zoom(true, pos, QGuiApplication::queryKeyboardModifiers() == Qt::ControlModifier);
}

int KxImgView::zoomOut(const QPoint* pos) {
  return zoom(false, pos, QGuiApplication::queryKeyboardModifiers() == Qt::ControlModifier);
}

// Returns 1 when refused, and 0 both after a step and when the page is already at the limit. The
// pointer position, if given, is the point that stays still.
int KxImgView::zoom(bool in, const QPoint* pos, bool fine) {
  if (busy() || !m_image || !m_rectValid) return 1;
  const int w = imageWidth(), h = imageHeight();
  const float cw = float(m_right - m_left), ch = float(m_bottom - m_top);
  // The fine step is one percent of the page's full size, not of its shown size, and at least one
  // view pixel per side: a page 2000 wide changes by 20, for example from 50 % to 51 %.
  const float stepW = std::max(1.0f, 0.01f * float(w)), stepH = std::max(1.0f, 0.01f * float(h));
  float newW, newH;
  if (in) {
    const double maxW = kMaxZoom * w, maxH = kMaxZoom * h;
    if (near(cw, maxW) && near(ch, maxH)) return 0;
    newW = fine ? cw + stepW : cw * kZoomStep;
    newH = fine ? ch + stepH : ch * kZoomStep;
    // A step that would reach or pass the limit, or would show the same whole percentage as it,
    // lands exactly on it. From 19 times the size, 19 * 1.2 = 22.8 becomes 20. The next call then
    // finds both sides near the limit and does nothing.
    if (newW > maxW - kMinSide || newH > maxH - kMinSide || percent(newW, w) == percent(maxW, w)) {
      newW = float(maxW);
      newH = float(maxH);
    }
  } else {
    // The lower limit is the fitted size, so a page cannot be zoomed out below it. Shown 550 wide
    // with a fitted width of 500, a coarse step gives about 458 and is set to 500.
    double fit[4];
    if (!calcFitRect(0, 0, width(), height(), fit)) return 0;
    const double fitW = fit[2] - fit[0], fitH = fit[3] - fit[1];
    if (near(cw, fitW) && near(ch, fitH)) return 0;
    newW = fine ? cw - stepW : cw / kZoomStep;
    newH = fine ? ch - stepH : ch / kZoomStep;
    if (newW < fitW + kMinSide || newH < fitH + kMinSide || percent(newW, w) == percent(fitW, w)) {
      newW = float(fitW);
      newH = float(fitH);
    }
  }
  // The bars are chosen from the new size, before the rectangle is scaled and clamped, because
  // clamping subtracts their thickness.
  const int W = width(), H = height(), S = m_bars.scrollSize();
  m_bars.hShown = m_bars.vShown = false;
  if (m_scrollEnabled) {
    if (newW > W) {
      m_bars.hShown = true;
      m_bars.vShown = newH > H - S;
    } else if (newH > H) {
      m_bars.vShown = true;
      m_bars.hShown = newW > W - S;
    }
  }
  scaleImageRect(newW, newH, pos);
  clampImageRect();
  afterGeometry();
  return 0;
}

// The page is turned in place and keeps its size, so zoom and position stay. The picture still has
// to be rebuilt: a converted or scaled copy would show the old pixels.
int KxImgView::rotate180() {
  if (busy() || !m_image) return 1;
  const int rc = KxBase_ImageRotate180(m_image, m_image);
  if (rc != 0) return rc;
  makePicture();
  update();
  return 0;
}

int KxImgView::rotateLeft() { return rotateQuarter(true); }

int KxImgView::rotateRight() { return rotateQuarter(false); }

// A quarter turn swaps width and height and so needs a second image. The old page is dropped only
// once the turn has succeeded; on failure it stays and the error code is returned. The new shape
// is then fitted afresh, which gives up the zoom.
int KxImgView::rotateQuarter(bool left) {
  if (busy() || !m_image) return 1;
  KxImageInfo info{};
  KxBase_GetImageInfo(m_image, &info);
  KxImage turned = nullptr;
  int rc = KxBase_CreateImage(info.height, info.width, info.type, KXBASE_IMGORIGIN_TOP, &turned);
  if (rc != 0) return rc;
  // The page's axes swap, and each keeps its own resolution.
  uint32_t xDpi = 0, yDpi = 0;
  if (KxBase_GetImageDpi(m_image, &xDpi, &yDpi) == 0) KxBase_SetImageDpi(turned, yDpi, xDpi);
  rc = left ? KxBase_ImageRotateLeft(m_image, turned) : KxBase_ImageRotateRight(m_image, turned);
  if (rc != 0) {
    KxBase_DestroyImage(turned);
    return rc;
  }
  dropImage();
  m_image = turned;
  makePicture();
  fitToWidget();
  afterGeometry();
  return 0;
}

int KxImgView::setColorInfo(bool show) {
  if (busy()) return 1;
  m_colorInfo = show;
  QToolTip::hideText();
  updateCursor();
  return 0;
}

// Accepted only while no page is loaded, so the choice cannot change under a page whose rectangle
// and bars were worked out with it.
int KxImgView::setScrollEnabled(bool enable) {
  if (busy() || m_image) return 1;
  m_scrollEnabled = enable;
  return 0;
}

// This and the setters down to setNullScrollImage pass the view's gesture state and page handle on
// to the bars with each call, and return the bars' own result code.
int KxImgView::setScrollSize(int size) { return m_bars.setScrollSize(size, busy(), m_image); }

int KxImgView::setScrollSliderMinSize(int size) {
  return m_bars.setScrollSliderMinSize(size, busy(), m_image);
}

int KxImgView::setHScrollImage(const QImage* image, const KxRect* centre) {
  return m_bars.setHScrollImage(image, centre, busy(), m_image);
}

int KxImgView::setVScrollImage(const QImage* image, const KxRect* centre) {
  return m_bars.setVScrollImage(image, centre, busy(), m_image);
}

int KxImgView::setLeftButtonImages(const QImage* normal, const QImage* hot, const QImage* push) {
  return m_bars.setButtonImages(KxScrollBars::LeftButton, normal, hot, push, busy(), m_image);
}

int KxImgView::setRightButtonImages(const QImage* normal, const QImage* hot, const QImage* push) {
  return m_bars.setButtonImages(KxScrollBars::RightButton, normal, hot, push, busy(), m_image);
}

int KxImgView::setTopButtonImages(const QImage* normal, const QImage* hot, const QImage* push) {
  return m_bars.setButtonImages(KxScrollBars::TopButton, normal, hot, push, busy(), m_image);
}

int KxImgView::setBottomButtonImages(const QImage* normal, const QImage* hot, const QImage* push) {
  return m_bars.setButtonImages(KxScrollBars::BottomButton, normal, hot, push, busy(), m_image);
}

int KxImgView::setHScrollSliderImages(const QImage* normal, const KxRect* normalCentre,
                                      const QImage* hot, const KxRect* hotCentre,
                                      const QImage* push, const KxRect* pushCentre) {
  return m_bars.setSliderImages(KxScrollBars::HSlider, normal, normalCentre, hot, hotCentre, push,
                                pushCentre, busy(), m_image);
}

int KxImgView::setVScrollSliderImages(const QImage* normal, const KxRect* normalCentre,
                                      const QImage* hot, const KxRect* hotCentre,
                                      const QImage* push, const KxRect* pushCentre) {
  return m_bars.setSliderImages(KxScrollBars::VSlider, normal, normalCentre, hot, hotCentre, push,
                                pushCentre, busy(), m_image);
}

int KxImgView::setNullScrollImage(const QImage* image) {
  return m_bars.setNullScrollImage(image, busy(), m_image);
}

// Reads the page's own pixels, not the scaled picture, so the values do not depend on the zoom.
// Coordinates outside the page, or a type not listed, give an empty string.
QString KxImgView::colorInfoText(int x, int y) const {
  KxImageInfo info{};
  uint8_t* data = nullptr;
  if (!m_image || KxBase_GetImageInfo(m_image, &info) != 0 || KxBase_GetImageData(m_image, &data) != 0 ||
      x < 0 || y < 0 || uint32_t(x) >= info.width || uint32_t(y) >= info.height)
    return QString();
  // The offset is worked out in size_t, so a tall page with long rows does not overflow an int.
  const uint8_t* row = data + size_t(y) * info.widthStep;
  int red = 0, green = 0, blue = 0;
  switch (info.type) {
    // Eight pixels share a byte, the leftmost in the highest bit: x = 10 is in byte 1, shifted
    // right by 5. A set bit is white, as in makePicture.
    case KXBASE_IMGTYPE_BINARY: red = green = blue = (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0; break;
    case KXBASE_IMGTYPE_GRAY: red = green = blue = row[x]; break;
    case KXBASE_IMGTYPE_RGB: red = row[3 * x]; green = row[3 * x + 1]; blue = row[3 * x + 2]; break;
    case KXBASE_IMGTYPE_BGR: blue = row[3 * x]; green = row[3 * x + 1]; red = row[3 * x + 2]; break;
    case KXBASE_IMGTYPE_RGBA: red = row[4 * x]; green = row[4 * x + 1]; blue = row[4 * x + 2]; break;
    case KXBASE_IMGTYPE_BGRA: blue = row[4 * x]; green = row[4 * x + 1]; red = row[4 * x + 2]; break;
    default: return QString();
  }
  return QString::asprintf("X: %d, Y: %d\nRGB(%d, %d, %d)\nHTML(#%02X%02X%02X)", x, y, red, green,
                           blue, red, green, blue);
}

// Shifts both edges alike, so the size is kept, but sets no bounds; callers call clampImageRect
// afterwards.
void KxImgView::moveBy(double dx, double dy) {
  m_left += dx;
  m_right += dx;
  m_top += dy;
  m_bottom += dy;
}

void KxImgView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(0xFFFAFAFA));
  if (!hasPicture()) return;
  const QRectF target = pictureRect();
  const QSize scaledSize(int(std::lround(target.width())), int(std::lround(target.height())));
  const bool smaller = target.width() < m_picture.width();
  // For an 800 x 600 view the limit is 1,920,000 pixels, so a copy of 1200 x 1600 is just still
  // kept. The copy is recognised by its size alone, which is why makePicture and dropImage must
  // clear it when the pixels change.
  if (smaller && double(scaledSize.width()) * scaledSize.height() <= kCachedAreas * width() * height() &&
      !scaledSize.isEmpty()) {
    // Scaled down with area averaging once per size; pans and pointer moves
    // only copy it out.
    if (m_scaled.size() != scaledSize)
      m_scaled = scaledPicture(m_picture, scaledSize);
    painter.drawImage(target.topLeft(), m_scaled);
  } else {
    // The copy's memory is released as soon as it is not used. Smoothing is switched on only when
    // the size differs, so at real size the pixels are drawn unblended.
    m_scaled = QImage();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, target.size() != QSizeF(m_picture.size()));
    painter.drawImage(target, m_picture);
  }
  // Drawn last, so that the bars lie over the page.
  m_bars.paint(painter, size(), hExtent(), vExtent());
}

// Every resize ends a pan and fits the page to the new size, so a zoom chosen before is given up.
void KxImgView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  m_dragOver = false;
  m_panning = false;
  m_panPos = QPoint(-1, -1);
  if (m_image) {
    fitToWidget();
    emit scaleChanged(scale());
  }
  updateCursor();
  update();
}

// A bar part under the pointer takes the press before the page does; only a press beside the bars
// starts a pan.
void KxImgView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int part = busy() ? 0 : m_bars.hitTest(event->pos(), size(), hExtent(), vExtent());
  if (part != KxScrollBars::None) {
    m_bars.pressedPart = part;
    m_bars.pressPos = event->pos();
    updateCursor();
    update();
  } else if (hasPicture()) {
    m_panning = true;
    m_panPos = event->pos();
    updateCursor();
  }
}

void KxImgView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->pos();
  const int pressed = m_bars.pressedPart;
  if (pressed == KxScrollBars::HSlider || pressed == KxScrollBars::VSlider) {
    const bool horizontal = pressed == KxScrollBars::HSlider;
    // Only the distance since the last event counts, as pressPos moves along below. dragShift
    // turns the slider's travel into a distance on the page, and the sign is reversed because the
    // page moves against the slider.
    const int d = horizontal ? pos.x() - m_bars.pressPos.x() : pos.y() - m_bars.pressPos.y();
    const double shift = m_bars.dragShift(KxScrollBars::Part(pressed), d, size(),
                                          horizontal ? hExtent() : vExtent());
    moveBy(horizontal ? -shift : 0, horizontal ? 0 : -shift);
    clampImageRect();
    m_bars.pressPos = pos;
    update();
    return;
  }
  if (m_panning) {
    moveBy(pos.x() - m_panPos.x(), pos.y() - m_panPos.y());
    clampImageRect();
    update();
    m_panPos = pos;
    return;
  }
  int x, y;
  // mousePos carries image pixels here, and (0, 0) when the pointer is on a bar or off the page.
  // The full-screen dialog relies on the signal coming in both cases, as it shows its controls on
  // each one. A pan or slider drag returns above without sending it.
  if (hasPicture() && !m_dragOver && pressed == KxScrollBars::None &&
      m_bars.hitTest(pos, size(), hExtent(), vExtent()) == KxScrollBars::None && pixelAt(pos, &x, &y)) {
    emit mousePos(x, y);
    if (m_colorInfo) QToolTip::showText(event->globalPos(), colorInfoText(x, y), this);
  } else {
    emit mousePos(0, 0);
    QToolTip::hideText();
  }
  updateCursor();
  update();
}

void KxImgView::mouseReleaseEvent(QMouseEvent* event) {
  // The pressed part is kept in a local before the state is cleared, so the release can be
  // compared with it. As with ordinary buttons, a click counts only when released over the part
  // where it began.
  const int pressed = m_bars.pressedPart;
  m_bars.pressedPart = KxScrollBars::None;
  resetPointer();
  const int under = m_bars.hitTest(event->pos(), size(), hExtent(), vExtent());
  if (pressed != KxScrollBars::None && under == pressed) {
    // An arrow moves the page by a tenth of its shown size, 100 for a side of 1000. The left arrow
    // shifts the page to the right, uncovering what lies to the left.
    const double stepX = (m_right - m_left) / 10, stepY = (m_bottom - m_top) / 10;
    switch (pressed) {
      case KxScrollBars::LeftButton: moveBy(stepX, 0); break;
      case KxScrollBars::RightButton: moveBy(-stepX, 0); break;
      case KxScrollBars::TopButton: moveBy(0, stepY); break;
      case KxScrollBars::BottomButton: moveBy(0, -stepY); break;
      default: break;
    }
    clampImageRect();
  }
  updateCursor();
  update();
}

// Leaves the pressed bar part alone; the release handler clears that itself.
void KxImgView::resetPointer() {
  m_panning = false;
  m_dragOver = false;
  m_panPos = QPoint(-1, -1);
  m_bars.pressPos = QPoint(-1, -1);
}

// On a bar the event goes to QWidget, whose default handling treats it as a press, so quick
// repeated clicks on an arrow each take effect.
void KxImgView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (busy()) return;
  if (m_bars.hitTest(event->pos(), size(), hExtent(), vExtent()) == KxScrollBars::None)
    emit doubleClicked();
  else
    QWidget::mouseDoubleClickEvent(event);
}

void KxImgView::wheelEvent(QWheelEvent* event) {
  if (busy()) return;
  const QPoint pos = event->position().toPoint();
  // The sideways angle is used when there is no vertical one, as with a horizontal wheel.
  const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
  const int part = m_bars.hitTest(pos, size(), hExtent(), vExtent());
  const double sign = delta > 0 ? 1 : -1;
  // The range tests rely on the horizontal parts standing together in the enum, and the vertical
  // ones likewise. Over a bar the wheel scrolls along it by a tenth of the page; over the page it
  // zooms around the pointer.
  if (part >= KxScrollBars::HTrack && part <= KxScrollBars::RightButton) {
    moveBy(sign * (m_right - m_left) / 10, 0);
    clampImageRect();
    update();
  } else if (part >= KxScrollBars::VTrack && part <= KxScrollBars::BottomButton) {
    moveBy(0, sign * (m_bottom - m_top) / 10);
    clampImageRect();
    update();
  } else if (part == KxScrollBars::Corner) {
    update();
  } else {
    // The wheel event carries the keys held as it turned.
    zoom(delta > 0, &pos, event->modifiers() == Qt::ControlModifier);
  }
}

void KxImgView::enterEvent(QEvent*) { m_mouseInside = true; }

// Leaving also ends a pan and clears the hot part, so no bar stays highlighted once the pointer is
// gone.
void KxImgView::leaveEvent(QEvent*) {
  m_panPos = QPoint(-1, -1);
  m_panning = false;
  m_mouseInside = false;
  m_bars.hotPart = 0;
  update();
  emit mousePos(0, 0);
}

// Every key is accepted, so Escape does not go on to a parent dialog, which would close itself on
// it. The escape signal lets the owner decide instead.
void KxImgView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && !busy()) emit escape();
  event->accept();
}

// From here until the drag leaves or drops, busy() is true and view commands are refused. A drag
// without URLs is not accepted.
void KxImgView::dragEnterEvent(QDragEnterEvent* event) {
  KxBase_WriteInfo(KXBASE_INFOTYPE_DEBUG, "dragEnterEvent");
  if (event->mimeData()->hasUrls()) {
    m_dragOver = true;
    event->acceptProposedAction();
  }
}

void KxImgView::dragMoveEvent(QDragMoveEvent*) {}

void KxImgView::dragLeaveEvent(QDragLeaveEvent*) {
  KxBase_WriteInfo(KXBASE_INFOTYPE_DEBUG, "dragLeaveEvent");
  m_dragOver = false;
}

// The list has one entry per URL, and toLocalFile gives an empty string for one that is not a
// local file, so receivers must expect empty names. The drag flag is cleared before the signal, so
// that calls a receiver makes back into the view are not refused as busy.
void KxImgView::dropEvent(QDropEvent* event) {
  QStringList files;
  for (const QUrl& url : event->mimeData()->urls()) files << url.toLocalFile();
  m_dragOver = false;
  event->acceptProposedAction();
  emit drop(event->source(), files);
}
