// The thumbnail strip's pointer, wheel and keys: selection, rubber band, scrolling, dragging out and dropping in.
#include <QApplication>
#include <QContextMenuEvent>
#include <QDebug>
#include <QDrag>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "thumbnails/KxImgThumb.h"
#include "thumbnails/kx_lock_guard.h"

namespace {

// Rounds the fractional scroll origin to whole pixels, so that band, insert position and marker
// all convert with the same offset.
int r(double v) { return int(std::lround(v)); }

}  // namespace

// Ends a press, a rubber band and a drop in progress, but keeps the hover state and
// m_pressModifiers. A handler that still needs the press values must copy them first.
void KxImgThumb::resetPointerState() {
  m_pressState = 0;
  m_bandActive = m_bandShown = false;
  m_insertPos = -1;
  m_dragOver = m_markerValid = false;
  m_pressed = -1;
  m_pressPos = QPoint(-1, -1);
  m_pressButton = 0;
  m_pressIndex = -1;
  m_bars.pressedPart = KxScrollBars::None;
  m_bars.pressPos = QPoint(-1, -1);
}

// The leave handler's work; drag-over, marker and insert position belong to the drag handlers.
void KxImgThumb::leaveState() {
  m_pressState = 0;
  m_bandActive = m_bandShown = false;
  m_pressButton = m_pressModifiers = 0;
  m_bars.hotPart = m_bars.pressedPart = KxScrollBars::None;
  m_mouseInside = false;
  m_hot = m_pressed = -1;
  m_pressIndex = -1;
  m_pressPos = m_bars.pressPos = QPoint(-1, -1);
}

int KxImgThumb::clearMouseState() {
  leaveState();
  update();
  return 0;
}

// Takes the ends in either order and deselects whatever lies outside: 5 and 2 select items 2 to 5,
// and -1 with -1 clears all. The result tells whether a flag really changed, so callers signal
// only then.
bool KxImgThumb::selectRange(int from, int to) {
  const int low = std::min(from, to), high = std::max(from, to);
  bool changed = false;
  for (int i = 0; i < int(m_items.size()); ++i) {
    const bool want = i >= low && i <= high;
    changed = changed || m_items[size_t(i)]->selecting != want;
    m_items[size_t(i)]->selecting = want;
  }
  return changed;
}

bool KxImgThumb::selectOnly(int index) { return selectRange(index, index); }

bool KxImgThumb::selectAll(bool select) {
  bool changed = false;
  for (auto& item : m_items) {
    changed = changed || item->selecting != select;
    item->selecting = select;
  }
  return changed;
}

void KxImgThumb::scrollStep(KxScrollBars::Part button) {
  // Half an item for each click, 60 at item size 120. Positive shifts move the content right or
  // down and so reveal earlier items; clampScroll then limits the overshoot.
  const double step = m_itemSize / 2;
  switch (button) {
    case KxScrollBars::LeftButton: moveExtent(step, 0); break;
    case KxScrollBars::RightButton: moveExtent(-step, 0); break;
    case KxScrollBars::TopButton: moveExtent(0, step); break;
    case KxScrollBars::BottomButton: moveExtent(0, -step); break;
    default: return;
  }
  clampScroll();
}

void KxImgThumb::mousePressEvent(QMouseEvent* event) {
  m_mouseInside = true;
  int part = KxScrollBars::None;
  const int index = hitTest(event->pos(), &part);
  // A press on a bar returns before the item press fields are written, so its release finds no
  // item button and leaves the selection alone.
  if (index == -1 && part != KxScrollBars::None) {
    if (event->button() == Qt::LeftButton) {
      m_bars.pressedPart = part;
      m_bars.pressPos = event->pos();
      update();
    }
    return;
  }
  const int oldCurrent = m_current;
  bool changed = false;
  const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
  m_pressButton = event->button();
  m_pressModifiers = int(modifiers);
  m_pressIndex = index;
  if (index >= 0) {
    const bool selected = m_items[size_t(index)]->selecting;
    if (event->button() == Qt::RightButton) {
      // Right click with Ctrl changes neither current item nor selection. Without it, a click on a
      // selected item keeps the whole group for the context menu.
      if (modifiers != Qt::ControlModifier) {
        if (!selected) changed = selectOnly(index);
        m_current = m_pressed = m_anchor = index;
      }
    } else if (modifiers == Qt::ControlModifier) {
      m_current = m_pressed = m_anchor = index;  // the release toggles it
    } else if (modifiers == Qt::ShiftModifier) {
      // The anchor is not moved, so further Shift clicks extend from the same item: with anchor 2,
      // a click on 5 selects 2 to 5 and a click on 1 then selects 1 to 2.
      changed = m_anchor == -1 ? selectOnly(index) : selectRange(m_anchor, index);
      m_current = m_pressed = index;
    } else {
      // A selected item keeps the group, so that the group can be dragged.
      if (!selected) changed = selectOnly(index);
      m_current = m_pressed = m_anchor = index;
    }
    // State 1 may turn into a drag of the files, state 2 below into a rubber band. Both wait for
    // mouseMoveEvent to see enough movement from m_pressPos.
    if (event->button() == Qt::LeftButton && m_current == index) {
      m_pressState = 1;
      m_pressPos = event->pos();
    }
    ensureItemVisible(index);
    clampScroll();
    // Scrolling has moved the cells under a pointer that stood still, so the hot item is looked up
    // again.
    updateHot();
  } else if (event->button() == Qt::LeftButton && !m_items.empty()) {
    m_pressState = 2;
    m_pressPos = event->pos();
  }
  update();
  // The signals come last, when selection, current item and scroll position agree, because a
  // connected slot may call back into the strip.
  if (m_current != oldCurrent) emit currItemChanged(m_current);
  if (changed) emit itemSelectingChanged();
}

void KxImgThumb::mouseReleaseEvent(QMouseEvent* event) {
  // The four values are saved because resetPointerState wipes three of them; the modifiers are
  // those held at the press, not at the release.
  const int pressedPart = m_bars.pressedPart;
  const int pressIndex = m_pressIndex;
  const int button = m_pressButton;
  const int modifiers = m_pressModifiers;
  resetPointerState();
  bool changed = false;
  if (button == Qt::RightButton && pressIndex == -1 && modifiers == Qt::NoModifier)
    changed = selectAll(false);
  // Starting a band or a drag has set m_pressButton to 0, so this block is skipped and their
  // selection survives the release.
  if (button == Qt::LeftButton) {
    if (modifiers == Qt::ControlModifier && pressIndex != -1) {
      auto& item = *m_items[size_t(pressIndex)];
      item.selecting = !item.selecting;
      changed = true;
    } else if (modifiers != Qt::ShiftModifier) {
      // A plain click shrinks a group to one item here, not at the press: with 1, 2 and 3
      // selected, clicking 2 keeps all three until the button comes up. After a press on empty
      // space pressIndex is -1 and everything is deselected.
      for (int i = 0; i < int(m_items.size()); ++i) {
        if (i == pressIndex || !m_items[size_t(i)]->selecting) continue;
        m_items[size_t(i)]->selecting = false;
        changed = true;
      }
    }
  }
  int part = KxScrollBars::None;
  hitTest(event->pos(), &part);
  // An arrow button scrolls only if the pointer is released over the same button; sliding off it
  // cancels the click.
  if (part == pressedPart)
    if (part == KxScrollBars::LeftButton || part == KxScrollBars::RightButton ||
        part == KxScrollBars::TopButton || part == KxScrollBars::BottomButton)
      scrollStep(KxScrollBars::Part(part));
  updateHot();
  update();
  if (changed) emit itemSelectingChanged();
}

bool KxImgThumb::updateBand(QPoint pointer) {
  // The band is kept in content coordinates, so its anchor stays on the same spot of the content
  // while the view scrolls.
  const QPoint content = pointer - QPoint(r(m_x0), r(m_y0));
  // The anchor may be any corner: from (100, 80) to (40, 200) the band starts at (40, 80) and
  // measures 60 x 120.
  m_band = QRect(QPoint(std::min(m_bandAnchor.x(), content.x()), std::min(m_bandAnchor.y(), content.y())),
                 QSize(std::abs(m_bandAnchor.x() - content.x()), std::abs(m_bandAnchor.y() - content.y())));
  m_bandShown = true;
  bool changed = false;
  for (int i = 0; i < int(m_items.size()); ++i) {
    const QRect cell(getItemPos(i), QSize(m_itemSize, m_itemSize + m_textHeight));
    // The selection follows the band exactly, so items it no longer touches are deselected again.
    const bool want = cell.intersects(m_band);
    changed = changed || m_items[size_t(i)]->selecting != want;
    m_items[size_t(i)]->selecting = want;
  }
  return changed;
}

void KxImgThumb::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pointer = event->pos();
  bool changed = false;
  if (m_bandActive) {
    changed = updateBand(pointer);
    // The pointer beyond an edge scrolls the content by the overshoot.
    if (pointer.x() < 0 || pointer.x() > width()) {
      // In a strip 280 wide, a pointer at -15 shifts the content by 15 and one at 300 by -20, so
      // moving farther out scrolls faster.
      moveExtent(pointer.x() < 0 ? -pointer.x() : width() - pointer.x(), 0);
      clampScroll();
    }
    if (pointer.y() < 0 || pointer.y() > height()) {
      moveExtent(0, pointer.y() < 0 ? -pointer.y() : height() - pointer.y());
      clampScroll();
    }
  }
  if (m_bars.pressedPart == KxScrollBars::HSlider || m_bars.pressedPart == KxScrollBars::VSlider) {
    const auto slider = KxScrollBars::Part(m_bars.pressedPart);
    if (slider == KxScrollBars::HSlider) {
      // The content runs against the slider, hence the minus sign. dragShift gets only the
      // movement since the last event, which is why pressPos is moved up to the pointer below.
      moveExtent(-m_bars.dragShift(slider, pointer.x() - m_bars.pressPos.x(), size(), hExtent()), 0);
    } else {
      moveExtent(0, -m_bars.dragShift(slider, pointer.y() - m_bars.pressPos.y(), size(), vExtent()));
    }
    clampScroll();
    m_bars.pressPos = pointer;
  }
  const bool farEnough = (event->buttons() & Qt::LeftButton) &&
                         (pointer - m_pressPos).manhattanLength() >= QApplication::startDragDistance();
  if (m_pressState == 0) {
    int part = KxScrollBars::None;
    m_hot = hitTest(pointer, &part);
    m_bars.hotPart = part;
  } else if (m_pressState == 1 && farEnough) {
    // An unselected item pressed with Ctrl is toggled only at the release, so it cannot start a
    // drag before that.
    if (m_current >= 0 && m_items[size_t(m_current)]->selecting) startDrag();
  } else if (m_pressState == 2 && farEnough) {
    // Must be computed before the reset, which overwrites m_pressPos. The reset also clears
    // m_bandActive, so that is set after it.
    const QPoint anchor = m_pressPos - QPoint(r(m_x0), r(m_y0));
    resetPointerState();
    // The call stands left of the operator so that it runs even when changed is already true.
    changed = selectAll(false) || changed;
    m_bandActive = true;
    m_bandAnchor = anchor;
    changed = updateBand(pointer) || changed;
  }
  update();
  if (changed) emit itemSelectingChanged();
}

QMimeData* KxImgThumb::dragMimeData() const {
  QList<QUrl> urls;
  // The files go out in list order, whatever order they were selected in.
  for (const auto& item : m_items)
    if (item->selecting) urls << QUrl::fromLocalFile(item->fileName);
  auto* mime = new QMimeData;
  mime->setUrls(urls);
  return mime;
}

QPixmap KxImgThumb::dragPixmap(int count) const {
  QPixmap pixmap;
  {
    // The lock covers the reading of the thumbnail, which the loader thread can replace; the
    // number is painted on the finished pixmap after the lock is released.
    KxLockGuard guard(m_itemLock);
    const KxImgThumbItem* current =
        m_current >= 0 && m_current < int(m_items.size()) ? m_items[size_t(m_current)].get() : nullptr;
    if (current && current->thumbnail) pixmap = QPixmap::fromImage(*current->thumbnail);
    else if (!m_defaultThumb.isNull()) pixmap = QPixmap::fromImage(m_defaultThumb);
  }
  if (pixmap.isNull()) return pixmap;
  QPainter painter(&pixmap);
  QFont font(QStringLiteral("微软雅黑"));
  // A quarter of the width, 21 points for a thumbnail 84 wide. The lower bound of 1 is needed
  // because QFont rejects a size of 0.
  font.setPointSize(std::max(1, pixmap.width() / 4));
  painter.setFont(font);
  painter.setPen(QColor(0, 0, 0, 200));
  painter.drawText(pixmap.rect(), Qt::AlignCenter, QString::number(count));
  return pixmap;
}

void KxImgThumb::startDrag() {
  QMimeData* mime = dragMimeData();
  const int count = mime->urls().size();
  auto* drag = new QDrag(this);
  drag->setMimeData(mime);
  const QPixmap pixmap = dragPixmap(count);
  if (!pixmap.isNull()) {
    drag->setPixmap(pixmap);
    // The pointer holds the picture at the middle of its width and four fifths down, (42, 96) for
    // 84 x 120.
    drag->setHotSpot(QPoint(pixmap.width() / 2, 4 * pixmap.height() / 5));
  }
  // The press is forgotten before exec, which runs its own event loop until the drop and may
  // swallow the button release.
  m_pressed = -1;
  m_pressState = 0;
  m_pressPos = QPoint(-1, -1);
  m_pressButton = 0;
  m_pressIndex = -1;
  drag->exec(Qt::CopyAction);
}

void KxImgThumb::mouseDoubleClickEvent(QMouseEvent* event) {
  if (busy()) return;
  const QPoint p = event->pos();
  if (m_bars.hitTest(p, size(), hExtent(), vExtent()) != KxScrollBars::None) {
    QWidget::mouseDoubleClickEvent(event);
    return;
  }
  int part = KxScrollBars::None;
  m_mouseInside = true;
  // A double click on empty space is reported too, with index -1.
  emit itemDoubleClicked(hitTest(p, &part));
}

void KxImgThumb::contextMenuEvent(QContextMenuEvent* event) {
  if (busy()) return;
  m_pressed = -1;
  if (m_bars.hitTest(event->pos(), size(), hExtent(), vExtent()) != KxScrollBars::None) return;
  int part = KxScrollBars::None;
  m_mouseInside = true;
  emit contextMenuEvent(hitTest(event->pos(), &part));
}

void KxImgThumb::wheelEvent(QWheelEvent* event) {
  if (busy() || !m_layoutValid) return;
  // Falls back to the horizontal delta, so a sideways wheel or a tilted one also scrolls.
  const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
  if (event->modifiers() == Qt::ControlModifier) {
    if (delta > 0) zoomIn();
    else zoomOut();
    return;
  }
  const double step = delta > 0 ? m_itemSize / 2 : -(m_itemSize / 2);
  if (m_layoutType == 0) moveExtent(step, 0);
  else moveExtent(0, step);
  clampScroll();
  updateHot();
  update();
}

void KxImgThumb::keyPressEvent(QKeyEvent* event) {
  const int n = int(m_items.size());
  if (busy() || n == 0) return;
  const bool ctrl = event->modifiers() == Qt::ControlModifier;
  const bool shift = event->modifiers() == Qt::ShiftModifier;
  // ctrl and shift demand exactly that one modifier, while this accepts Shift in any combination.
  // Ctrl+Shift+Right therefore extends the range, but Ctrl+Shift+End counts as plain End.
  const bool withShift = event->modifiers() & Qt::ShiftModifier;
  const int oldCurrent = m_current;
  // The handler works on a copy of the current item, so the early returns leave the strip as it
  // was.
  int c = m_current;
  const int a = m_anchor;
  bool changed = false;
  // Moves c to target (when allowed) and selects it alone, or the range from
  // the anchor with Shift.
  auto go = [&](bool rangeKey, bool allowed, auto target) {
    if (rangeKey) {
      // A range needs an anchor. Without a current item it starts from the anchor, and at a border
      // the range is reselected with c unchanged.
      if (a == -1) return;
      if (c == -1) c = a;
      if (allowed) c = target(c);
      changed = selectRange(a, c);
    } else if (allowed) {
      c = target(c);
      changed = selectOnly(c);
    }
  };
  const int columns = std::max(1, getColumnCount());
  const int rows = getRowCount();
  switch (event->key()) {
    case Qt::Key_A:
      if (!ctrl) return;
      changed = selectAll(true);
      break;
    // Only announces the key; removing items is left to the receiver.
    case Qt::Key_Delete: emit keyDeleteDown(); return;
    case Qt::Key_Home:
    case Qt::Key_End: {
      if (ctrl) return;
      const int target = event->key() == Qt::Key_Home ? 0 : n - 1;
      if (!shift) {
        c = target;
        changed = selectOnly(c);
      } else if (a != -1) {
        c = target;
        changed = selectRange(a, c);
      }
      break;
    }
    case Qt::Key_Left:
    case Qt::Key_Right: {
      if (m_layoutType == 1 || ctrl) return;
      const bool left = event->key() == Qt::Key_Left;
      auto target = [left](int i) { return left ? i - 1 : i + 1; };
      if (withShift) {
        if (a == -1) break;
        const int from = c == -1 ? a : c;
        go(true, left ? from > 0 : from < n - 1, target);
      } else {
        // Without a current item neither direction is allowed, so a plain arrow key does nothing
        // then.
        go(false, left ? c > 0 : c >= 0 && c < n - 1, target);
      }
      break;
    }
    case Qt::Key_Up:
    case Qt::Key_Down: {
      if (m_layoutType == 0 || ctrl) return;
      const bool up = event->key() == Qt::Key_Up;
      // Down stops at the last item when the row below is shorter: with 8 items in 3 columns, item
      // 5 goes to min(5 + 3, 7) = 7. From the last row itself allowed() forbids the step.
      auto target = [up, columns, n](int i) { return up ? i - columns : std::min(i + columns, n - 1); };
      auto allowed = [&](int i) { return i != -1 && (up ? getItemRow(i) > 0 : getItemRow(i) < rows - 1); };
      if (withShift) {
        if (a == -1) break;
        go(true, allowed(c == -1 ? a : c), target);
      } else {
        go(false, allowed(c), target);
      }
      break;
    }
    default:
      event->ignore();  // the window's shortcuts may want it
      return;
  }
  m_current = c;
  if (c != -1) {
    ensureItemVisible(c);
    clampScroll();
    updateHot();
  }
  update();
  if (m_current != oldCurrent) emit currItemChanged(m_current);
  if (changed) emit itemSelectingChanged();
}

// The empty body keeps the release here, where QWidget's own handler would ignore it and pass it
// to the parent.
void KxImgThumb::keyReleaseEvent(QKeyEvent* /*event*/) {}

void KxImgThumb::focusInEvent(QFocusEvent* /*event*/) {}

void KxImgThumb::focusOutEvent(QFocusEvent* /*event*/) {}

void KxImgThumb::enterEvent(QEvent* /*event*/) { m_mouseInside = true; }

void KxImgThumb::leaveEvent(QEvent* /*event*/) {
  leaveState();
  update();
}

// Gives the gap where dropped files would go, 0 to n, or -1 without an accepted drag or over a
// bar. As a side effect it sets the marker line in content coordinates, valid only when
// m_markerValid is true.
int KxImgThumb::getInsertPos(QPoint point) {
  m_markerValid = false;
  if (!m_dragOver || m_bars.hitTest(point, size(), hExtent(), vExtent()) != KxScrollBars::None)
    return -1;
  // Without a layout there are no cells to measure, so the drop goes to the front and no marker is
  // shown.
  if (!m_layoutValid) return 0;
  const int n = int(m_items.size());
  const int s = m_spacing, T = m_itemSize, B = m_textHeight, h = s / 2;
  const QPoint content = point - QPoint(r(m_x0), r(m_y0));
  const QPoint last = getItemPos(n - 1);
  int index = n;
  m_markerValid = true;
  switch (m_layoutType) {
    case 0: {
      for (int i = 0; i < n; ++i) {
        const QPoint p = getItemPos(i);
        // The first half of a cell means before it, the second half after it. With cells 120 wide
        // at x 10 and 140, a pointer at 60 gives gap 0 and one at 80 gives gap 1, and for spacing
        // 10 that line stands at 135.
        if (p.x() + T / 2 > content.x()) {
          m_marker[0] = QPoint(p.x() - h, p.y());
          m_marker[1] = QPoint(p.x() - h, p.y() + T + B);
          return i;
        }
      }
      m_marker[0] = QPoint(last.x() + T + h, last.y());
      m_marker[1] = QPoint(last.x() + T + h, last.y() + T + B);
      return n;
    }
    case 1: {
      for (int i = 0; i < n; ++i) {
        const QPoint p = getItemPos(i);
        if (p.y() + (T + B) / 2 > content.y()) {
          m_marker[0] = QPoint(p.x(), p.y() - h);
          m_marker[1] = QPoint(p.x() + T, p.y() - h);
          return i;
        }
      }
      m_marker[0] = QPoint(last.x(), last.y() + T + B + h);
      m_marker[1] = QPoint(last.x() + T, last.y() + T + B + h);
      return n;
    }
    default: {
      const int columns = std::max(1, getColumnCount());
      for (int row = 0; row * columns < n; ++row) {
        const int first = row * columns;
        const QPoint rowPos = getItemPos(first);
        // Skips rows that end above the pointer; half the spacing is added so that the space
        // between two rows is shared by both.
        if (rowPos.y() + T + B + h <= content.y()) continue;
        const int end = std::min(n, first + columns);
        int x = getItemPos(end - 1).x() + T + h;
        // Right of the last cell the gap is the row's end. In three columns that is 3 for the
        // first row, and the line stands behind item 2 although item 3 begins the next row.
        index = end;
        for (int i = first; i < end; ++i) {
          const QPoint p = getItemPos(i);
          if (p.x() + T / 2 > content.x()) {
            index = i;
            x = p.x() - h;
            break;
          }
        }
        m_marker[0] = QPoint(x, rowPos.y());
        m_marker[1] = QPoint(x, rowPos.y() + T + B);
        return index;
      }
      m_marker[0] = QPoint(last.x() + T + h, last.y());
      m_marker[1] = QPoint(last.x() + T + h, last.y() + T + B);
      return n;
    }
  }
}

void KxImgThumb::ensureInsertLineVisible() {
  // The marker is stored relative to the content, so the scroll origin is added to get widget
  // coordinates.
  const QPoint origin(r(m_x0), r(m_y0));
  ensureRectVisible(QRect(m_marker[0] + origin, m_marker[1] + origin).normalized());
}

void KxImgThumb::dragEnterEvent(QDragEnterEvent* event) {
  qDebug("dragEnterEvent");
  if (!event->mimeData()->hasUrls()) return;
  // Opens getInsertPos for the following moves; a drag without URLs is not accepted and leaves it
  // closed.
  m_dragOver = true;
  event->accept();
}

void KxImgThumb::dragMoveEvent(QDragMoveEvent* event) {
  const int index = getInsertPos(event->pos());
  // Scrolls only when the gap changes, so repeated events over the same gap do not move the view.
  // The comparison needs the old m_insertPos, which is replaced afterwards.
  if (m_markerValid && index != m_insertPos) {
    ensureInsertLineVisible();
    clampScroll();
  }
  if (index != m_insertPos) qDebug("current insert pos=%d", index);
  m_insertPos = index;
  update();
}

void KxImgThumb::dragLeaveEvent(QDragLeaveEvent* /*event*/) {
  qDebug("dragLeaveEvent");
  m_insertPos = -1;
  m_dragOver = m_markerValid = false;
  update();
}

void KxImgThumb::dropEvent(QDropEvent* event) {
  QStringList fileNames;
  // A URL that is not a local file yields an empty name, which stays in the list.
  for (const QUrl& url : event->mimeData()->urls()) fileNames << url.toLocalFile();
  // Saved before the drop state is cleared. It can be -1, when the last move was over a scroll
  // bar.
  const int pos = m_insertPos;
  m_insertPos = -1;
  m_dragOver = m_markerValid = false;
  updateHot();
  update();
  event->acceptProposedAction();
  // The strip does not change its list here. The source is this widget for a drag that began in it
  // and null for one from another program, so the receiver can tell a move from an insertion.
  emit drop(event->source(), fileNames, pos);
}
