// The painted scroll bars: setters, geometry, hit test, looks, slider arithmetic and painting.
#include "views/KxScrollBars.h"

#include <QPainter>

#include <cmath>

namespace {

// Rounds to the nearest integer, halves away from zero.
int r(double v) { return static_cast<int>(std::lround(v)); }

// Relies on the order of Part: the horizontal parts run unbroken from 1 to 4 and the vertical ones
// from 5 to 8. None (0) and Corner (9) fall outside both ranges, so look() ties neither of them to
// a bar. Renumbering the enum would break this.
bool horizontalPart(int part) { return part >= KxScrollBars::HTrack && part <= KxScrollBars::RightButton; }
bool verticalPart(int part) { return part >= KxScrollBars::VTrack && part <= KxScrollBars::BottomButton; }

}  // namespace

// A pressed part refuses the change even when the owner passes busy as false, because the size
// feeds every rectangle and the drag arithmetic. Both limits, 10 and 20, are accepted.
int KxScrollBars::setScrollSize(int size, bool busy, bool holdsContent) {
  if (busy || pressedPart != None) return 1;
  if (size < 10 || size > 20) return 3;
  if (holdsContent) return 1;
  m_size = size;
  return 0;
}

int KxScrollBars::setScrollSliderMinSize(int size, bool busy, bool holdsContent) {
  if (busy || pressedPart != None) return 1;
  if (size < 8 || size > 64) return 3;
  if (holdsContent) return 1;
  m_minSlider = size;
  return 0;
}

// A null pointer clears the picture, and paintElement() then fills with the flat colour. A centre
// that is missing, empty or not wholly inside the image becomes the whole image, which leaves no
// margins, so drawNinePatch() simply stretches it.
void KxScrollBars::setPicture(Picture& picture, const QImage* image, const KxRect* centre) {
  if (!image) {
    picture = Picture{};
    return;
  }
  // copy() gives the bar pixels of its own, so the caller may change or free its image afterwards.
  QImage copy = image->copy();
  if (copy.isNull()) return;  // a null picture never replaces the one there is
  QRect whole(0, 0, copy.width(), copy.height());
  QRect chosen = whole;
  if (centre && centre->left >= 0 && centre->top >= 0 && centre->right <= copy.width() &&
      centre->bottom <= copy.height() && centre->left < centre->right &&
      centre->top < centre->bottom) {
    // Turns exclusive edges into a position and size: {2, 2, 8, 8} on a 10x10 image becomes 6x6 at
    // (2, 2), leaving margins of 2 on each side.
    chosen = QRect(centre->left, centre->top, centre->right - centre->left,
                   centre->bottom - centre->top);
  }
  picture.image = std::move(copy);
  picture.centre = chosen;
}

int KxScrollBars::setHScrollImage(const QImage* image, const KxRect* centre, bool busy,
                                  bool holdsContent) {
  if (busy || pressedPart != None || holdsContent) return 1;
  setPicture(m_hTrack, image, centre);
  return 0;
}

int KxScrollBars::setVScrollImage(const QImage* image, const KxRect* centre, bool busy,
                                  bool holdsContent) {
  if (busy || pressedPart != None || holdsContent) return 1;
  setPicture(m_vTrack, image, centre);
  return 0;
}

// A part that is not a button answers 3 even while busy, since the index is chosen first. Each
// look is set by itself: a null pointer returns just that look to its flat colour.
int KxScrollBars::setButtonImages(Part button, const QImage* normal, const QImage* hot,
                                  const QImage* push, bool busy, bool holdsContent) {
  int index;
  switch (button) {
    case LeftButton: index = 0; break;
    case RightButton: index = 1; break;
    case TopButton: index = 2; break;
    case BottomButton: index = 3; break;
    default: return 3;
  }
  if (busy || pressedPart != None || holdsContent) return 1;
  setPicture(m_buttons[index][Normal], normal, nullptr);
  setPicture(m_buttons[index][Hot], hot, nullptr);
  setPicture(m_buttons[index][Push], push, nullptr);
  return 0;
}

int KxScrollBars::setSliderImages(Part slider, const QImage* normal, const KxRect* normalCentre,
                                  const QImage* hot, const KxRect* hotCentre, const QImage* push,
                                  const KxRect* pushCentre, bool busy, bool holdsContent) {
  if (slider != HSlider && slider != VSlider) return 3;
  if (busy || pressedPart != None || holdsContent) return 1;
  Picture* looks = m_sliders[slider == HSlider ? 0 : 1];
  setPicture(looks[Normal], normal, normalCentre);
  setPicture(looks[Hot], hot, hotCentre);
  setPicture(looks[Push], push, pushCentre);
  return 0;
}

int KxScrollBars::setNullScrollImage(const QImage* image, bool busy, bool holdsContent) {
  if (busy || pressedPart != None || holdsContent) return 1;
  setPicture(m_corner, image, nullptr);
  return 0;
}

// The track rectangles run under their buttons, so painting and hit testing must respect that
// overlap. With a 200x100 widget, size 10 and both bars shown, HTrack is 190 wide at y 90,
// RightButton starts at x 180, BottomButton at y 80, and the corner is the 10x10 square at (190,
// 90).
QRect KxScrollBars::partRect(Part part, QSize widget) const {
  const int W = widget.width(), H = widget.height(), S = m_size;
  switch (part) {
    case HTrack: return hShown ? QRect(0, H - S, vShown ? W - S : W, S) : QRect();
    case LeftButton: return hShown ? QRect(0, H - S, S, S) : QRect();
    case RightButton: return hShown ? QRect(vShown ? W - 2 * S : W - S, H - S, S, S) : QRect();
    case VTrack: return vShown ? QRect(W - S, 0, S, hShown ? H - S : H) : QRect();
    case TopButton: return vShown ? QRect(W - S, 0, S, S) : QRect();
    case BottomButton: return vShown ? QRect(W - S, hShown ? H - 2 * S : H - S, S, S) : QRect();
    case Corner: return hShown && vShown ? QRect(W - S, H - S, S, S) : QRect();
    default: return QRect();
  }
}

// Visible is the length left beside the other bar; track also loses the two buttons. For width 200
// and size 10 that is 200 and 180 with one bar, 190 and 170 with both.
KxScrollBars::Axis KxScrollBars::axis(bool horizontal, QSize widget) const {
  const int length = horizontal ? widget.width() : widget.height();
  const bool other = horizontal ? vShown : hShown;
  return {double(other ? length - m_size : length),
          double(other ? length - 3 * m_size : length - 2 * m_size)};
}

// Maps the visible window onto the track and rounds both ends separately. With visible 190, track
// 170 and extent {-100, 400}, content is 500 and offset 100, so the slider runs from 34 to 99 and
// is 65 long.
QRect KxScrollBars::sliderRect(Part slider, QSize widget, const KxScrollExtent& extent) const {
  const bool horizontal = slider == HSlider;
  if (horizontal ? !hShown : !vShown) return QRect();
  const Axis a = axis(horizontal, widget);
  const double content = extent.content();
  // A track too short for the smallest slider, or nothing to show, has no slider.
  if (content <= 0 || a.track < m_minSlider) return QRect();
  const double offset = extent.offset();
  int first = r(offset * a.track / content);
  const int last = r((offset + a.visible) * a.track / content);
  int length = last - first;
  // A slider widened to the minimum needs its position spread over the remaining travel, or it
  // would run past the track's end. With content 10000, visible 190, track 170 and minimum 8, the
  // last offset 9810 gives 162, ending exactly at 170; the plain ratio would give 167 and end at
  // 175.
  if (length < m_minSlider) {
    length = m_minSlider;
    const double room = content - a.visible;
    first = room > 0 ? r((a.track - m_minSlider) * offset / room) : 0;
  }
  // The position so far counts from the track's free part, which begins after the first button,
  // hence the added S.
  const int S = m_size;
  return horizontal ? QRect(first + S, widget.height() - S, length, S)
                    : QRect(widget.width() - S, first + S, S, length);
}

// Sliders and buttons are tested before the track, whose rectangle contains them; the other order
// would report the track for all of them. Hidden parts have empty rectangles, which contain no
// point.
int KxScrollBars::hitTest(QPoint point, QSize widget, const KxScrollExtent& h,
                          const KxScrollExtent& v) const {
  if (hShown) {
    if (sliderRect(HSlider, widget, h).contains(point)) return HSlider;
    for (Part part : {LeftButton, RightButton, HTrack})
      if (partRect(part, widget).contains(point)) return part;
  }
  if (vShown) {
    if (sliderRect(VSlider, widget, v).contains(point)) return VSlider;
    for (Part part : {TopButton, BottomButton, VTrack})
      if (partRect(part, widget).contains(point)) return part;
  }
  if (partRect(Corner, widget).contains(point)) return Corner;
  return None;
}

// The inverse of sliderRect(). With content 500 and track 170, a drag of 17 pixels shifts the
// extent by 50; a negative d gives a negative shift. The result is not limited to the content's
// ends.
double KxScrollBars::dragShift(Part slider, int d, QSize widget,
                               const KxScrollExtent& extent) const {
  const Axis a = axis(slider == HSlider, widget);
  const double content = extent.content();
  if (content <= 0 || a.track <= 0) return 0;
  const double offset = extent.offset();
  // Must round just as sliderRect() does, so that the drag follows the same rule, plain or minimum
  // length, as the slider on screen.
  const int length = r((offset + a.visible) * a.track / content) - r(offset * a.track / content);
  if (length < m_minSlider) {
    // The slider stands for more than its length: its travel is the track
    // less the slider, over the hidden part of the content.
    const double travel = a.track - m_minSlider;
    // With content 10000, visible 190, track 170 and minimum 8, the travel is 162, so dragging 81
    // pixels moves 4905, half of the hidden 9810.
    const double room = content - a.visible;
    return travel > 0 && room > 0 ? d * room / travel : 0;
  }
  return d * content / a.track;
}

// Only the pressed part looks pushed; the rest of its bar looks hot, as does a whole bar when one
// of its parts is hot. Pressing LeftButton therefore gives HSlider the Hot look and leaves the
// vertical bar unaffected.
KxScrollBars::Look KxScrollBars::look(Part part) const {
  if (pressedPart == part) return Push;
  const bool horizontal = horizontalPart(part);
  const bool vertical = verticalPart(part);
  if ((horizontal && (horizontalPart(pressedPart) || horizontalPart(hotPart))) ||
      (vertical && (verticalPart(pressedPart) || verticalPart(hotPart))))
    return Hot;
  return Normal;
}

// Look indexes the colour arrays directly, so they must keep the order Normal, Hot, Push. Tracks
// and corner ignore the look.
QColor KxScrollBars::fallbackColour(Part part, Look look) {
  switch (part) {
    case HTrack:
    case VTrack: return QColor::fromRgba(0xFFDCDCDC);
    case HSlider:
    case VSlider: {
      static const QRgb sliders[] = {0xFFB4B4B4, 0xFF8C8C8C, 0xFF646464};
      return QColor::fromRgba(sliders[look]);
    }
    case Corner: return QColor::fromRgba(0xFFFFFFFF);
    default: {
      static const QRgb buttons[] = {0xFFDCDCDC, 0xFFB4B4B4, 0xFF8C8C8C};
      return QColor::fromRgba(buttons[look]);
    }
  }
}

// Corners keep their size, edges stretch along one direction and the middle along both. A 10x10
// image with a 6x6 centre at (2, 2), drawn 50 wide, cuts the source at 0, 2, 8, 10 and the target
// at 0, 2, 48, 50.
void KxScrollBars::drawNinePatch(QPainter& painter, const QRect& target, const QImage& image,
                                 const QRect& centre) {
  const int iw = image.width(), ih = image.height();
  const int fixedW = iw - centre.width(), fixedH = ih - centre.height();
  if (target.width() < fixedW || target.height() < fixedH) {
    painter.drawImage(target, image);
    return;
  }
  // Edges come from left plus width because QRect::right() is one pixel less.
  const int srcX[] = {0, centre.left(), centre.left() + centre.width(), iw};
  const int srcY[] = {0, centre.top(), centre.top() + centre.height(), ih};
  const int dstX[] = {target.left(), target.left() + centre.left(),
                      target.left() + target.width() - (iw - srcX[2]),
                      target.left() + target.width()};
  const int dstY[] = {target.top(), target.top() + centre.top(),
                      target.top() + target.height() - (ih - srcY[2]),
                      target.top() + target.height()};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      const QRect src(srcX[col], srcY[row], srcX[col + 1] - srcX[col], srcY[row + 1] - srcY[row]);
      const QRect dst(dstX[col], dstY[row], dstX[col + 1] - dstX[col], dstY[row + 1] - dstY[row]);
      // A centre touching the image's edge, or a target just as wide as the margins, leaves cells
      // of zero size.
      if (src.isEmpty() || dst.isEmpty()) continue;
      painter.drawImage(dst, image, src);
    }
  }
}

// An empty target, from a hidden bar or a track too short for a slider, paints nothing.
void KxScrollBars::paintElement(QPainter& painter, const QRect& target, const Picture& picture,
                                QColor fallback, bool ninePatch) const {
  if (target.isEmpty()) return;
  if (picture.image.isNull())
    painter.fillRect(target, fallback);
  else if (ninePatch)
    drawNinePatch(painter, target, picture.image, picture.centre);
  else
    painter.drawImage(target, picture.image);
}

void KxScrollBars::paint(QPainter& painter, QSize widget, const KxScrollExtent& h,
                         const KxScrollExtent& v) const {
  auto button = [&](Part part, int index) {
    const Look l = look(part);
    paintElement(painter, partRect(part, widget), m_buttons[index][l], fallbackColour(part, l),
                 false);
  };
  auto slider = [&](Part part, const KxScrollExtent& extent) {
    const Look l = look(part);
    paintElement(painter, sliderRect(part, widget, extent), m_sliders[part == HSlider ? 0 : 1][l],
                 fallbackColour(part, l), true);
  };
  if (hShown) {
    // The track goes first because it lies under the buttons and slider and would cover them if
    // painted later.
    paintElement(painter, partRect(HTrack, widget), m_hTrack, fallbackColour(HTrack, Normal), true);
    button(LeftButton, 0);
    button(RightButton, 1);
    slider(HSlider, h);
  }
  if (vShown) {
    paintElement(painter, partRect(VTrack, widget), m_vTrack, fallbackColour(VTrack, Normal), true);
    button(TopButton, 2);
    button(BottomButton, 3);
    slider(VSlider, v);
  }
  if (hShown && vShown)
    paintElement(painter, partRect(Corner, widget), m_corner, fallbackColour(Corner, Normal), false);
}
