// The thumbnail strip's layout: content size and bars, cell positions, rows and columns, scrolling and hit test.
#include <QCursor>

#include <algorithm>
#include <cmath>

#include "thumbnails/KxImgThumb.h"

namespace {

// Rounds to the nearest integer, halves away from zero.
int r(double v) { return int(std::lround(v)); }

}  // namespace

// Measures the content for the current window and decides both bars, writing hShown and vShown as
// it goes. Types 0 and 1 are a single row and a single column; other values wrap. With 10 items,
// spacing 10, size 100, text 20 and width 450, a wrapped row holds (450 - 10) / 110 = 4 columns,
// giving 10 + 4 * 110 = 450 wide and 10 + 130 * 3 = 400 high.
QSize KxImgThumb::calcContentSize() {
  const int n = int(m_items.size());
  m_bars.hShown = m_bars.vShown = false;
  if (n == 0) return {0, 0};
  const int s = m_spacing, T = m_itemSize, B = m_textHeight, S = m_bars.scrollSize();
  const int W = width(), H = height();
  auto sizes = [&](int available) -> QSize {
    switch (m_layoutType) {
      case 0: return {s + n * (s + T), T + 2 * s + B};
      case 1: return {T + 2 * s, s + n * (s + T + B)};
      default: {
        // Never more columns than items, and at least one even when the window is narrower than a
        // cell.
        const int columns = std::max(1, std::min(n, (available - s) / (s + T)));
        return {s + columns * (s + T), s + (s + T + B) * ((n - 1) / columns + 1)};
      }
    }
  };
  QSize content = sizes(W);
  if (content.height() > H) {
    m_bars.vShown = true;
    // The vertical bar takes its width from the cells, so the wrapped type has to be wrapped again
    // in what is left.
    if (m_layoutType == 2) content = sizes(W - S);
    m_bars.hShown = content.width() > W - S;
  } else if (content.width() > W) {
    m_bars.hShown = true;
    // The content fitted the full height, but the horizontal bar has now taken a strip of it,
    // which can call for the vertical bar too.
    m_bars.vShown = content.height() > H - S;
  }
  return content;
}

// The content again for the current size and count; the extent keeps its origin.
void KxImgThumb::layoutAgain() {
  const QSize content = calcContentSize();
  if (content.width() <= 0 || content.height() <= 0) {
    m_layoutValid = false;
    m_x0 = m_y0 = m_x1 = m_y1 = 0;
    return;
  }
  // A valid layout keeps its origin, so the scroll position survives a change of size or count;
  // clampScroll() then corrects it if the content has shrunk. The valid flag must be set before
  // that call, which does nothing without it.
  if (!m_layoutValid) m_x0 = m_y0 = 0;
  m_layoutValid = true;
  m_x1 = m_x0 + content.width();
  m_y1 = m_y0 + content.height();
  clampScroll();
}

int KxImgThumb::getColumnCount() const {
  if (!m_layoutValid) return 0;
  switch (m_layoutType) {
    case 0: return int(m_items.size());
    case 1: return 1;
    // Derived back from the extent's width, which scrolling leaves unchanged: (450 - 10) / 110
    // gives the 4 columns.
    default: return std::max(1, r((m_x1 - m_x0 - m_spacing) / (m_spacing + m_itemSize)));
  }
}

int KxImgThumb::getRowCount() const {
  if (!m_layoutValid) return 0;
  switch (m_layoutType) {
    case 0: return 1;
    case 1: return int(m_items.size());
    default: return r((m_y1 - m_y0 - m_spacing) / (m_spacing + m_itemSize + m_textHeight));
  }
}

int KxImgThumb::getItemRow(int index) const {
  switch (m_layoutType) {
    case 0: return 0;
    case 1: return index;
    // The lower bound of 1 avoids a division by zero, since getColumnCount() gives 0 without a
    // valid layout.
    default: return index / std::max(1, getColumnCount());
  }
}

int KxImgThumb::getRowItemCount(int row) const {
  const int n = int(m_items.size());
  switch (m_layoutType) {
    case 0: return n;
    case 1: return 1;
    default: {
      const int columns = std::max(1, getColumnCount());
      // The last row may be short: 10 items in 4 columns leave 10 - 2 * 4 = 2 in row 2. A row past
      // the end gives 0.
      return std::max(0, std::min(columns, n - row * columns));
    }
  }
}

// Relative to the content's origin, not to the window. With 4 columns, spacing 10, size 100 and
// text 20, index 6 is column 2 of row 1, at x = 10 + 2 * 110 = 230 and y = 10 + 130 = 140.
QPoint KxImgThumb::getItemPos(int index) const {
  const int s = m_spacing, T = m_itemSize, B = m_textHeight;
  switch (m_layoutType) {
    case 0: return {s + index * (s + T), s};
    case 1: return {s, s + index * (s + T + B)};
    default: {
      const int columns = std::max(1, r((m_x1 - m_x0 - s) / (s + T)));
      return {s + (index % columns) * (s + T), s + (index / columns) * (s + T + B)};
    }
  }
}

// Adds the scroll origin to get window coordinates. The cell includes the text strip but not the
// spacing around it.
QRect KxImgThumb::itemCell(int index) const {
  const QPoint p = getItemPos(index);
  return {r(m_x0) + p.x(), r(m_y0) + p.y(), m_itemSize, m_itemSize + m_textHeight};
}

double KxImgThumb::visibleWidth() const {
  return m_bars.vShown ? width() - m_bars.scrollSize() : width();
}

double KxImgThumb::visibleHeight() const {
  return m_bars.hShown ? height() - m_bars.scrollSize() : height();
}

// Shifts both edges of each axis, so the content size is kept. No limit is applied here;
// clampScroll() does that afterwards.
void KxImgThumb::moveExtent(double dx, double dy) {
  m_x0 += dx;
  m_x1 += dx;
  m_y0 += dy;
  m_y1 += dy;
}

void KxImgThumb::clampScroll() {
  if (!m_layoutValid) return;
  // The order matters: the end is pulled to the window's edge first, then the start back to 0, so
  // content smaller than the window rests at the start. From -20..430 in 500 visible it goes to
  // 50..500 and then to 0..450.
  auto hold = [](double& start, double& end, double visible) {
    if (end < visible) {
      start += visible - end;
      end = visible;
    }
    if (start > 0) {
      end -= start;
      start = 0;
    }
  };
  auto centre = [](double& start, double& end, double visible) {
    const double content = end - start;
    start = (visible - content) / 2;
    end = start + content;
  };
  const double vw = visibleWidth(), vh = visibleHeight();
  switch (m_layoutType) {
    case 0:
      hold(m_x0, m_x1, vw);
      // Across the direction of scrolling, the single row is centred unless a bar shows that it
      // overflows; the single column below follows the same rule.
      if (m_bars.vShown) hold(m_y0, m_y1, vh);
      else centre(m_y0, m_y1, vh);
      break;
    case 1:
      hold(m_y0, m_y1, vh);
      if (m_bars.hShown) hold(m_x0, m_x1, vw);
      else centre(m_x0, m_x1, vw);
      break;
    default:
      hold(m_x0, m_x1, vw);
      hold(m_y0, m_y1, vh);
      break;
  }
}

void KxImgThumb::ensureRectVisible(QRect box) {
  const int s = m_spacing;
  // Gives the shift that brings the box inside the margins, or 0 if it is there already. With 500
  // visible and spacing 10, a box at 450 of length 100 ends at 550, past 490, so the shift is -60.
  auto axis = [s](int start, int length, double visible) -> double {
    if (visible - 2 * s < length) return 0;  // does not fit between the margins
    if (start < s) return s - start;
    if (start + length > visible - s) return visible - s - (start + length);
    return 0;
  };
  moveExtent(axis(box.x(), box.width(), visibleWidth()), axis(box.y(), box.height(), visibleHeight()));
}

void KxImgThumb::ensureItemVisible(int index) {
  if (!m_layoutValid || index < 0 || index >= int(m_items.size())) return;
  ensureRectVisible(itemCell(index));
}

int KxImgThumb::hitTest(QPoint point, int* part) const {
  *part = KxScrollBars::None;
  if (!m_layoutValid || busy() || !m_mouseInside || !rect().contains(point)) return -1;
  *part = m_bars.hitTest(point, size(), hExtent(), vExtent());
  // The bars are asked before the items, so a point on a bar never reports a cell behind it.
  // Points in the spacing between cells fall through the loop to -1.
  if (*part != KxScrollBars::None) return -1;
  for (int i = 0; i < int(m_items.size()); ++i)
    if (itemCell(i).contains(point)) return i;
  return -1;
}

// Needed after each scroll or list change, as the cells can move under a pointer that stays still.
// It does not repaint; the list operations call update() after it.
void KxImgThumb::updateHot() {
  int part = KxScrollBars::None;
  m_hot = hitTest(mapFromGlobal(QCursor::pos()), &part);
  m_bars.hotPart = part;
}
