// The thumbnail strip's construction, destruction, configuration setters and painting.
#include "thumbnails/KxImgThumb.h"

#include <QDebug>
#include <QPainter>
#include <QResizeEvent>

#include <climits>
#include <cmath>

#include "config/app_config.h"
#include "thumbnails/kx_lock_guard.h"
#include "thumbnails/thumbnail_image.h"

namespace {

const QString kFont = QStringLiteral("微软雅黑");

}  // namespace

// The locks, the event and the connection are set up before the thread starts, because threadFunc
// receives this object and may run at once.
KxImgThumb::KxImgThumb(QWidget* parent) : QWidget(parent) {
  KxBase_CreateLock(&m_queueLock);
  KxBase_CreateLock(&m_itemLock);
  KxBase_CreateLock(&m_sizeLock);
  KxBase_CreateEvent(0, 0, &m_workEvent);
  setFocusPolicy(Qt::ClickFocus);
  setMouseTracking(true);
  setAcceptDrops(true);
  // Queued, so on_updateItem runs from the widget's own event loop and not inside the emit,
  // whichever thread emits.
  connect(this, &KxImgThumb::updateItem, this, &KxImgThumb::on_updateItem, Qt::QueuedConnection);
  KxBase_OpenThread(&KxImgThumb::threadFunc, this, &m_thread);
}

KxImgThumb::~KxImgThumb() {
  removeAllItems(0);
  // The loader has to be stopped before the event and the locks below are destroyed, or it could
  // still be using them.
  stopLoader();
  KxBase_DestroyEvent(m_workEvent);
  KxBase_DestroyLock(m_sizeLock);
  KxBase_DestroyLock(m_itemLock);
  KxBase_DestroyLock(m_queueLock);
  qDebug("~KxImgThumb");
}

void KxImgThumb::on_updateItem() {
  // Taken after the loader let go of it (see loadThumbnail).
  { KxLockGuard guard(m_itemLock); }
  update();
}

// True while a pointer action is under way: a pressed scroll bar part, a press, a drag over the
// strip or a selection band. The setters refuse with 1 meanwhile, so sizes and images do not
// change in the middle of a gesture.
bool KxImgThumb::busy() const {
  return m_bars.pressedPart != KxScrollBars::None || m_pressState != 0 || m_dragOver ||
         m_bandActive;
}

int KxImgThumb::setDefaultItemImage(const QImage* image) {
  if (busy() || !m_items.empty()) return 1;
  if (!image) {
    m_defaultImage = QImage();
    m_defaultThumb = QImage();
    return 0;
  }
  // A deep copy, independent of the caller's pixels. A null QImage gives a null copy, so the call
  // returns 1 and the previous default stays.
  QImage copy = image->copy();
  if (copy.isNull()) return 1;
  m_defaultImage = std::move(copy);
  scaleDefaultImage();
  return 0;
}

void KxImgThumb::scaleDefaultImage() {
  auto scaled = m_defaultImage.isNull() ? nullptr : createThumbnail(m_defaultImage, m_itemSize);
  m_defaultThumb = scaled ? *scaled : QImage();
}

void KxImgThumb::setSize(int size) {
  {
    // The lock covers the store alone, so nobody waiting for it is held up by the scaling that
    // follows.
    KxLockGuard guard(m_sizeLock);
    m_itemSize = size;
  }
  scaleDefaultImage();
}

int KxImgThumb::setItemSize(int size) {
  if (busy()) return 1;
  // The range is checked before the items, so 300 gives 3 even with items present, while a valid
  // size gives 1 then, even the current one. With items loaded, zoom() is the way to change the
  // size.
  if (size < 60 || size > 240) return 3;
  if (!m_items.empty()) return 1;
  if (size == m_itemSize) return 0;
  setSize(size);
  return 0;
}

int KxImgThumb::setItemTextHeight(int height) {
  if (busy()) return 1;
  if (height < 0 || height > 40) return 3;
  if (!m_items.empty()) return 1;
  m_textHeight = height;
  return 0;
}

int KxImgThumb::setLayoutType(int type) {
  if (busy()) return 1;
  // Anything other than 0 or 1 counts as 2, so asking for 7 while the type is 2 changes nothing
  // and returns 0.
  const int layout = type == 0 || type == 1 ? type : 2;
  if (layout == m_layoutType) return 0;
  m_layoutType = layout;
  const QSize content = calcContentSize();
  m_layoutValid = false;
  // Scrolls back to the origin. Empty content leaves the layout invalid, and resizeEvent then
  // skips layoutAgain().
  m_x0 = m_y0 = m_x1 = m_y1 = 0;
  if (content.width() > 0 && content.height() > 0) {
    m_layoutValid = true;
    m_x1 = content.width();
    m_y1 = content.height();
    clampScroll();
  }
  updateHot();
  update();
  return 0;
}

int KxImgThumb::zoomIn() { return zoom(true); }

int KxImgThumb::zoomOut() { return zoom(false); }

int KxImgThumb::zoom(bool in) {
  if (busy() || m_items.empty()) return 1;
  // The step is single precision: from 120 down it gives 99, not 100.
  const float factor = 1.2f;
  // The fraction is cut off at each step, so zooming in and out again need not return to the same
  // size. From 120 up: 144, 172, 206, then 247 limited to 240. From 99 down: 82, 68, then 56
  // raised to 60. At either limit the size stays the same and the call returns 1.
  const int wanted = in ? int(float(m_itemSize) * factor) : int(float(m_itemSize) / factor);
  const int size = std::max(60, std::min(240, wanted));
  if (size == m_itemSize) return 1;
  setSize(size);
  // The new size is already stored here. Cells are laid out again before updateHot(), as they have
  // moved under a resting pointer.
  layoutAgain();
  updateHot();
  update();
  requeueAll();
  return 0;
}

// This and the image setters below only forward to m_bars, adding what the bars cannot see for
// themselves: whether a gesture is under way and whether there are items.
int KxImgThumb::setScrollSize(int size) { return m_bars.setScrollSize(size, busy(), !m_items.empty()); }

int KxImgThumb::setScrollSliderMinSize(int size) {
  return m_bars.setScrollSliderMinSize(size, busy(), !m_items.empty());
}

int KxImgThumb::setHScrollImage(const QImage* image, const KxRect* centre) {
  return m_bars.setHScrollImage(image, centre, busy(), !m_items.empty());
}

int KxImgThumb::setVScrollImage(const QImage* image, const KxRect* centre) {
  return m_bars.setVScrollImage(image, centre, busy(), !m_items.empty());
}

int KxImgThumb::setLeftButtonImages(const QImage* normal, const QImage* hot, const QImage* push) {
  return m_bars.setButtonImages(KxScrollBars::LeftButton, normal, hot, push, busy(), !m_items.empty());
}

int KxImgThumb::setRightButtonImages(const QImage* normal, const QImage* hot, const QImage* push) {
  return m_bars.setButtonImages(KxScrollBars::RightButton, normal, hot, push, busy(), !m_items.empty());
}

int KxImgThumb::setTopButtonImages(const QImage* normal, const QImage* hot, const QImage* push) {
  return m_bars.setButtonImages(KxScrollBars::TopButton, normal, hot, push, busy(), !m_items.empty());
}

int KxImgThumb::setBottomButtonImages(const QImage* normal, const QImage* hot, const QImage* push) {
  return m_bars.setButtonImages(KxScrollBars::BottomButton, normal, hot, push, busy(),
                                !m_items.empty());
}

int KxImgThumb::setHScrollSliderImages(const QImage* normal, const KxRect* normalCentre,
                                       const QImage* hot, const KxRect* hotCentre,
                                       const QImage* push, const KxRect* pushCentre) {
  return m_bars.setSliderImages(KxScrollBars::HSlider, normal, normalCentre, hot, hotCentre, push,
                                pushCentre, busy(), !m_items.empty());
}

int KxImgThumb::setVScrollSliderImages(const QImage* normal, const KxRect* normalCentre,
                                       const QImage* hot, const KxRect* hotCentre,
                                       const QImage* push, const KxRect* pushCentre) {
  return m_bars.setSliderImages(KxScrollBars::VSlider, normal, normalCentre, hot, hotCentre, push,
                                pushCentre, busy(), !m_items.empty());
}

int KxImgThumb::setNullScrollImage(const QImage* image) {
  return m_bars.setNullScrollImage(image, busy(), !m_items.empty());
}

void KxImgThumb::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  resetPointerState();
  if (m_layoutValid) layoutAgain();
  updateHot();
  update();
}

// Paints from back to front: cells, hover and press shades, the frame of the current item, the
// drop marker, the band, and the scroll bars last so that they cover everything beneath them.
void KxImgThumb::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(0xFFFAFAFA));
  const int T = m_itemSize, B = m_textHeight;
  const QString cache = getCachePath();
  QFont numberFont(kFont);
  // A quarter of the cell, 30 points at 120. The floor of 1 is there because Qt rejects a point
  // size of 0.
  numberFont.setPointSize(std::max(1, T / 4));
  QFont markFont(kFont);
  markFont.setPointSize(10);
  QFont captionFont(kFont);
  captionFont.setPointSize(8);
  for (int i = 0; i < int(m_items.size()); ++i) {
    const QRect cell = itemCell(i);
    if (!cell.intersects(rect())) continue;
    const KxImgThumbItem& item = *m_items[size_t(i)];
    const int cx = cell.x(), cy = cell.y();
    {
      // Held until the picture is drawn, because picture points into the item's thumbnail, which
      // must not be replaced meanwhile.
      KxLockGuard guard(m_itemLock);
      const QImage* picture = nullptr;
      int w = 0, h = 0;
      if (item.thumbnail) {
        picture = item.thumbnail.get();
        w = item.width;
        h = item.height;
      } else if (!m_defaultThumb.isNull()) {
        picture = &m_defaultThumb;
        w = m_defaultImage.width();
        h = m_defaultImage.height();
      }
      if (picture && w > 0 && h > 0) {
        QRect target;
        // w and h, not the pixel size of the thumbnail, decide the drawn size. An 80 x 60 picture
        // in a 120 cell at (0, 0) is centred at its own size: coordinates 20, 30, 100, 90, trimmed
        // below to exactly 80 x 60 pixels.
        if (T >= w && T >= h) {
          target.setCoords((2 * cx + T - w) / 2, (2 * cy + T - h) / 2, (2 * cx + T + w) / 2,
                           (2 * cy + T + h) / 2);
        } else if (w < h) {
          // A tall picture fills the height: 300 x 600 at T = 120 gives ws = 60, from x = 30 to 90
          // within the cell.
          const int ws = w * T / h;
          target.setCoords((2 * cx + T - ws) / 2, cy, (2 * cx + T + ws) / 2, cy + T);
        } else {
          // Wide and square pictures fill the width: 600 x 300 gives hs = 60, and a large square
          // gives hs = T.
          const int hs = h * T / w;
          target.setCoords(cx, (2 * cy + T - hs) / 2, cx + T, (2 * cy + T + hs) / 2);
        }
        // setCoords keeps right and bottom inside; the picture spans up to them.
        target.setRight(target.right() - 1);
        target.setBottom(target.bottom() - 1);
        painter.drawImage(target, *picture);
      }
    }
    const QRect square(cx, cy, T, T);
    painter.setFont(numberFont);
    painter.setPen(QColor(0, 0, 0, 100));
    painter.drawText(square, Qt::AlignCenter, QString::number(i + 1));
    painter.setPen(QColor(0, 0, 0));
    // Marks files under the cache path with a star. The empty check is needed because every string
    // starts with an empty one.
    if (!cache.isEmpty() && item.fileName.startsWith(cache, Qt::CaseSensitive)) {
      painter.setFont(markFont);
      painter.drawText(QRect(cx, cy, 20, 20), Qt::AlignCenter, QStringLiteral("*"));
    }
    if (B > 0) {
      char caption[PATH_MAX] = "";
      // KxBase_GetFileName works on local 8-bit paths, so the name is converted on the way in and
      // back again for drawing.
      KxBase_GetFileName(toLocalStdString(item.fileName).c_str(), caption, sizeof caption);
      painter.setFont(captionFont);
      painter.drawText(QRect(cx, cy + T, T, B), Qt::AlignCenter,
                       QString::fromStdString(localToUtf8(caption)));
    }
    if (item.selecting) painter.fillRect(cell, QColor(0, 0, 0, 128));
  }
  auto shade = [&](int index, int alpha) {
    // Guards against -1 and indexes past the end, and skips selected cells, which are already
    // darkened. An item both hot and pressed gets both shades.
    if (index >= 0 && index < int(m_items.size()) && !m_items[size_t(index)]->selecting)
      painter.fillRect(itemCell(index), QColor(0, 0, 0, alpha));
  };
  shade(m_hot, 64);
  shade(m_pressed, 96);
  if (m_current >= 0 && m_current < int(m_items.size())) {
    const QRect cell = itemCell(m_current);
    painter.setPen(QPen(QColor(0, 0, 0, 128), 1));
    painter.setBrush(Qt::NoBrush);
    // One less each way, because a 1-pixel pen draws a rectangle one pixel larger than its size:
    // 119 x 139 covers a 120 x 140 cell.
    painter.drawRect(QRect(cell.x(), cell.y(), T - 1, T + B - 1));
  }
  // The marker and the band are shifted by the rounded scroll origin, which takes them from
  // content to widget coordinates.
  const QPoint origin(int(std::lround(m_x0)), int(std::lround(m_y0)));
  if (m_markerValid) {
    QPen pen(QColor(0, 0, 0, 128), 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter.setPen(pen);
    painter.drawLine(m_marker[0] + origin, m_marker[1] + origin);
  }
  if (m_bandShown) painter.fillRect(m_band.translated(origin), QColor(0, 0, 0, 128));
  m_bars.paint(painter, size(), hExtent(), vExtent());
}
