// The painted scroll bars that the thumbnail strip and the image viewer draw inside their client area.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>

class QPainter;

// A centre rectangle as callers give it: right and bottom exclusive.
struct KxRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// One axis of the owner's content: its two ends in widget coordinates (start
// is 0 or negative when scrolled).
struct KxScrollExtent {
  double start = 0;
  double end = 0;
  double content() const { return end - start; }
  double offset() const { return -start; }
};

// The bar model both owners share: geometry, hit test, looks, nine-patch
// painting, slider arithmetic and the picture setters. The owner keeps its
// own extent and clamp rule and decides when each bar shows. GUI thread only.
class KxScrollBars {
 public:
  enum Part {
    None = 0,
    HTrack = 1,
    HSlider = 2,
    LeftButton = 3,
    RightButton = 4,
    VTrack = 5,
    VSlider = 6,
    TopButton = 7,
    BottomButton = 8,
    Corner = 9,
  };
  enum Look { Normal = 0, Hot = 1, Push = 2 };

  // Setters answer 0 done, 1 refused (owner busy or holding content), 3 out
  // of range. busy is checked first, then the range, then the content.
  int setScrollSize(int size, bool busy, bool holdsContent);
  int setScrollSliderMinSize(int size, bool busy, bool holdsContent);
  int setHScrollImage(const QImage* image, const KxRect* centre, bool busy, bool holdsContent);
  int setVScrollImage(const QImage* image, const KxRect* centre, bool busy, bool holdsContent);
  int setButtonImages(Part button, const QImage* normal, const QImage* hot, const QImage* push,
                      bool busy, bool holdsContent);
  int setSliderImages(Part slider, const QImage* normal, const KxRect* normalCentre,
                      const QImage* hot, const KxRect* hotCentre, const QImage* push,
                      const KxRect* pushCentre, bool busy, bool holdsContent);
  int setNullScrollImage(const QImage* image, bool busy, bool holdsContent);

  int scrollSize() const { return m_size; }
  int sliderMinSize() const { return m_minSlider; }

  bool hShown = false;
  bool vShown = false;
  int hotPart = None;
  int pressedPart = None;
  QPoint pressPos{-1, -1};

  // Rectangles of the parts for a widget of the given size; empty where the
  // bar is hidden. Sliders are empty when nothing can scroll.
  QRect partRect(Part part, QSize widget) const;
  QRect sliderRect(Part slider, QSize widget, const KxScrollExtent& extent) const;
  int hitTest(QPoint point, QSize widget, const KxScrollExtent& h, const KxScrollExtent& v) const;

  // How far the extent moves (both ends by minus this) for a slider drag of d
  // pixels on that axis.
  double dragShift(Part slider, int d, QSize widget, const KxScrollExtent& extent) const;

  Look look(Part part) const;
  void paint(QPainter& painter, QSize widget, const KxScrollExtent& h,
             const KxScrollExtent& v) const;

  // Draws image into target keeping the margins around centre, or stretched
  // whole when the target is too small for them.
  static void drawNinePatch(QPainter& painter, const QRect& target, const QImage& image,
                            const QRect& centre);
  static QColor fallbackColour(Part part, Look look);

 private:
  struct Picture {
    QImage image;
    QRect centre;
  };
  // Track and slider lengths of one axis: visible, track, content extents.
  struct Axis {
    double visible;
    double track;
  };
  Axis axis(bool horizontal, QSize widget) const;
  static void setPicture(Picture& picture, const QImage* image, const KxRect* centre);
  void paintElement(QPainter& painter, const QRect& target, const Picture& picture,
                    QColor fallback, bool ninePatch) const;

  int m_size = 10;
  int m_minSlider = 8;
  Picture m_hTrack, m_vTrack, m_corner;
  Picture m_buttons[4][3];  // left, right, top, bottom × Normal, Hot, Push
  Picture m_sliders[2][3];  // horizontal, vertical × Normal, Hot, Push
};
