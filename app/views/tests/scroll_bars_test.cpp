// Tests of the painted scroll bars: slider geometry, hit test, looks, setters, drag arithmetic and nine-patch drawing.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "views/KxScrollBars.h"

namespace {

const QSize kWidget(200, 100);

KxScrollBars bars(bool h, bool v, int minSlider = 8) {
  KxScrollBars b;
  b.hShown = h;
  b.vShown = v;
  EXPECT_EQ(b.setScrollSliderMinSize(minSlider, false, false), 0);
  return b;
}

TEST(ScrollBars, AShortSliderIsDrawnAtTheMinimumAndStillReachesBothTrackEnds) {
  const KxScrollBars b = bars(true, false, 20);
  // 200 wide, no vertical bar: 200 visible over a 180-pixel track between the buttons.
  const struct {
    double offset;
    int left;
  } rows[] = {{0, 10}, {4900, 90}, {9800, 170}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.offset);
    const QRect slider = b.sliderRect(KxScrollBars::HSlider, kWidget, {-row.offset, 10000 - row.offset});
    EXPECT_EQ(slider, QRect(row.left, 90, 20, 10));
  }
  // At the far end the slider ends where the right button starts.
  EXPECT_EQ(b.sliderRect(KxScrollBars::HSlider, kWidget, {-9800, 200}).right() + 1,
            b.partRect(KxScrollBars::RightButton, kWidget).left());
}

TEST(ScrollBars, ProportionalSliderAndItsPlaceBesideTheOtherBar) {
  const KxScrollBars b = bars(true, true);
  // Both bars: 190 visible over a 170 track; half the content scrolled off.
  EXPECT_EQ(b.sliderRect(KxScrollBars::HSlider, kWidget, {-190, 190}), QRect(10 + 85, 90, 85, 10));
  EXPECT_EQ(b.partRect(KxScrollBars::RightButton, kWidget), QRect(180, 90, 10, 10));
  EXPECT_EQ(b.partRect(KxScrollBars::BottomButton, kWidget), QRect(190, 80, 10, 10));
  EXPECT_EQ(b.partRect(KxScrollBars::Corner, kWidget), QRect(190, 90, 10, 10));
  // Nothing to scroll, or a track shorter than the smallest slider: no slider.
  EXPECT_TRUE(b.sliderRect(KxScrollBars::HSlider, kWidget, {0, 0}).isEmpty());
  EXPECT_TRUE(b.sliderRect(KxScrollBars::VSlider, QSize(200, 30), {0, 1000}).isEmpty());
}

TEST(ScrollBars, HitTestFindsEachPartInItsOrder) {
  const KxScrollBars both = bars(true, true);
  const KxScrollExtent h{0, 400}, v{0, 200};
  const struct {
    QPoint point;
    int part;
  } rows[] = {
      {{50, 50}, KxScrollBars::None},       {{5, 95}, KxScrollBars::LeftButton},
      {{185, 95}, KxScrollBars::RightButton}, {{20, 95}, KxScrollBars::HSlider},
      {{150, 95}, KxScrollBars::HTrack},     {{195, 5}, KxScrollBars::TopButton},
      {{195, 85}, KxScrollBars::BottomButton}, {{195, 20}, KxScrollBars::VSlider},
      {{195, 70}, KxScrollBars::VTrack},     {{195, 95}, KxScrollBars::Corner},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.part);
    EXPECT_EQ(both.hitTest(row.point, kWidget, h, v), row.part);
  }
  EXPECT_EQ(bars(false, false).hitTest({195, 95}, kWidget, h, v), KxScrollBars::None);
  EXPECT_EQ(bars(true, false).hitTest({195, 95}, kWidget, h, v), KxScrollBars::RightButton);
}

TEST(ScrollBars, HoverLightsItsWholeBarAndThePressedElementShowsPush) {
  using B = KxScrollBars;
  const struct {
    int hot, pressed;
    B::Look left, right, hslider, top, vslider;
  } rows[] = {
      {B::None, B::None, B::Normal, B::Normal, B::Normal, B::Normal, B::Normal},
      {B::HTrack, B::None, B::Hot, B::Hot, B::Hot, B::Normal, B::Normal},
      {B::None, B::RightButton, B::Hot, B::Push, B::Hot, B::Normal, B::Normal},
      {B::VSlider, B::HSlider, B::Hot, B::Hot, B::Push, B::Hot, B::Hot},
      {B::None, B::TopButton, B::Normal, B::Normal, B::Normal, B::Push, B::Hot},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.hot << "/" << row.pressed);
    KxScrollBars b = bars(true, true);
    b.hotPart = row.hot;
    b.pressedPart = row.pressed;
    EXPECT_EQ(b.look(B::LeftButton), row.left);
    EXPECT_EQ(b.look(B::RightButton), row.right);
    EXPECT_EQ(b.look(B::HSlider), row.hslider);
    EXPECT_EQ(b.look(B::TopButton), row.top);
    EXPECT_EQ(b.look(B::VSlider), row.vslider);
  }
}

TEST(ScrollBars, SettersRefuseWhenBusyThenOutOfRangeThenWithContent) {
  const struct {
    int size;
    bool busy, content;
    int result;
  } rows[] = {{9, false, false, 3}, {21, false, false, 3}, {10, false, false, 0}, {20, false, false, 0},
              {9, true, false, 1},  {21, false, true, 3},  {15, false, true, 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.size << row.busy << row.content);
    KxScrollBars b;
    EXPECT_EQ(b.setScrollSize(row.size, row.busy, row.content), row.result);
    EXPECT_EQ(b.scrollSize(), row.result == 0 ? row.size : 10);
  }
  KxScrollBars b;
  EXPECT_EQ(b.setScrollSliderMinSize(7, false, false), 3);
  EXPECT_EQ(b.setScrollSliderMinSize(65, false, false), 3);
  EXPECT_EQ(b.setScrollSliderMinSize(64, false, false), 0);
  const QImage image(4, 4, QImage::Format_RGB32);
  EXPECT_EQ(b.setHScrollImage(&image, nullptr, false, true), 1);
  b.pressedPart = KxScrollBars::HSlider;
  EXPECT_EQ(b.setNullScrollImage(&image, false, false), 1);
}

TEST(ScrollBars, SliderDragMovesTheContentByTrackProportionOrByTheMinimumSliderRule) {
  const KxScrollBars b = bars(true, false, 20);
  // Proportional: 400 content over a 180 track.
  EXPECT_DOUBLE_EQ(b.dragShift(KxScrollBars::HSlider, 9, kWidget, {0, 400}), 9 * 400.0 / 180);
  // Minimum length: the hidden 9800 over the 160 the slider can travel.
  EXPECT_DOUBLE_EQ(b.dragShift(KxScrollBars::HSlider, 16, kWidget, {0, 10000}), 16 * 9800.0 / 160);
  EXPECT_EQ(b.dragShift(KxScrollBars::HSlider, 16, kWidget, {0, 0}), 0);
}

// A 30 x 10 picture: a red column, a green centre and a blue column, 10 each.
QImage threeColumns() {
  QImage image(30, 10, QImage::Format_RGB32);
  for (int x = 0; x < 30; ++x)
    for (int y = 0; y < 10; ++y) image.setPixel(x, y, x < 10 ? qRgb(255, 0, 0) : x < 20 ? qRgb(0, 255, 0) : qRgb(0, 0, 255));
  return image;
}

QImage paintTrack(const QImage* picture, const KxRect* centre, int width) {
  KxScrollBars b;
  b.hShown = true;
  EXPECT_EQ(b.setHScrollImage(picture, centre, false, false), 0);
  QImage canvas(width, 10, QImage::Format_RGB32);
  canvas.fill(Qt::black);
  QPainter painter(&canvas);
  b.paint(painter, canvas.size(), {0, 0}, {0, 0});
  return canvas;
}

TEST(ScrollBars, NinePatchKeepsTheEndsAndStretchesTheCentreOrStretchesWholeWhenTooSmall) {
  const QImage picture = threeColumns();
  const KxRect centre{10, 0, 20, 10};
  // The left and right buttons cover 10 pixels at each end: look just inside.
  const QImage wide = paintTrack(&picture, &centre, 120);
  EXPECT_EQ(QColor(wide.pixel(5, 5)), QColor(0xDC, 0xDC, 0xDC));  // the left button's fallback
  // The red end keeps its 10 pixels at the track's start, blue its 10 at the end.
  const QImage unbuttoned = [&] {
    QImage canvas(120, 10, QImage::Format_RGB32);
    QPainter painter(&canvas);
    KxScrollBars::drawNinePatch(painter, canvas.rect(), picture, QRect(10, 0, 10, 10));
    return canvas;
  }();
  EXPECT_EQ(QColor(unbuttoned.pixel(9, 5)), QColor(Qt::red));
  EXPECT_EQ(QColor(unbuttoned.pixel(10, 5)), QColor(Qt::green));
  EXPECT_EQ(QColor(unbuttoned.pixel(109, 5)), QColor(Qt::green));
  EXPECT_EQ(QColor(unbuttoned.pixel(110, 5)), QColor(Qt::blue));
  // Shorter than the two ends: stretched whole, so blue starts two thirds along.
  QImage narrow(15, 10, QImage::Format_RGB32);
  {
    QPainter painter(&narrow);
    KxScrollBars::drawNinePatch(painter, narrow.rect(), picture, QRect(10, 0, 10, 10));
  }
  EXPECT_EQ(QColor(narrow.pixel(2, 5)), QColor(Qt::red));
  EXPECT_EQ(QColor(narrow.pixel(13, 5)), QColor(Qt::blue));
}

TEST(ScrollBars, ABadCentreStretchesWholeAndANullPictureGoesBackToTheFallbackColour) {
  const QImage picture = threeColumns();
  const KxRect outside{10, 0, 40, 10};
  const QImage stretched = paintTrack(&picture, &outside, 90);
  // Whole picture over 90 pixels: red to 30, green to 60 (the buttons sit at both ends).
  EXPECT_EQ(QColor(stretched.pixel(25, 5)), QColor(Qt::red));
  EXPECT_EQ(QColor(stretched.pixel(45, 5)), QColor(Qt::green));
  const QImage fallback = paintTrack(nullptr, nullptr, 90);
  EXPECT_EQ(QColor(fallback.pixel(45, 5)), QColor(0xDC, 0xDC, 0xDC));
  // A null picture object is no picture: the one set before stays.
  KxScrollBars b;
  const QImage none;
  EXPECT_EQ(b.setHScrollImage(&picture, nullptr, false, false), 0);
  EXPECT_EQ(b.setHScrollImage(&none, nullptr, false, false), 0);
  b.hShown = true;
  QImage canvas(90, 10, QImage::Format_RGB32);
  QPainter painter(&canvas);
  b.paint(painter, canvas.size(), {0, 0}, {0, 0});
  painter.end();
  EXPECT_EQ(QColor(canvas.pixel(25, 5)), QColor(Qt::red));
}

}  // namespace
