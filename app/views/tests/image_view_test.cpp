// Tests of the image viewer on real widgets: fitting, zoom ladder, bars, wheel, pointer, tool tip, rotation, drops.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>

#include <cstdlib>
#include <memory>

#include "views/KxImgView.h"

namespace {

// Runs KxImgView as a shown widget of 500 x 700 and checks the scale, picture rectangle, bars,
// signals and colour texts against numbers worked out by hand from that size. Most pages come from
// rgbPage(), whose pixels hold their own coordinates, so a colour read back tells where a pixel
// came from. show() frees its page on return while the tests go on using the view, so the view may
// not depend on the caller's handle. Wheel and mouse events are sent straight to the widget, and
// bar settings come before the page, because they are refused once one is shown. The last test
// saves pictures for the eye.
struct ImageDeleter {
  // unique_ptr does not call this for a null handle, so a failed creation needs no check here.
  void operator()(KxImage_* image) const { KxBase_DestroyImage(image); }
};
using ImagePtr = std::unique_ptr<KxImage_, ImageDeleter>;

// An RGB page whose every pixel is (x, y, 7) cut to bytes, unless a fill is given.
ImagePtr rgbPage(int w, int h, uint32_t type = KXBASE_IMGTYPE_RGB) {
  KxImage image = nullptr;
  EXPECT_EQ(KxBase_CreateImage(w, h, type, KXBASE_IMGORIGIN_TOP, &image), 0);
  KxImageInfo info{};
  uint8_t* data = nullptr;
  KxBase_GetImageInfo(image, &info);
  KxBase_GetImageData(image, &data);
  // Other types get no fill: their tests write the bytes they look at, and the test of the white
  // bit counts on the rest being zero.
  if (type == KXBASE_IMGTYPE_RGB)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Rows lie widthStep bytes apart, which may be more than 3 * w. The casts below keep the
        // low byte, so x = 299 is stored as 43.
        uint8_t* p = data + size_t(y) * info.widthStep + 3 * x;
        p[0] = uint8_t(x);
        p[1] = uint8_t(y);
        p[2] = 7;
      }
  return ImagePtr(image);
}

class View : public ::testing::Test {
 protected:
  void SetUp() override {
    view.resize(500, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  }
  void show(int w, int h) {
    auto page = rgbPage(w, h);
    ASSERT_EQ(view.setImage(page.get()), 0);
  }
  void wheel(QPoint pos, int delta, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    // The steps go in as the angle delta, where 120 is one notch of a common wheel; the pixel
    // delta stays empty.
    QWheelEvent event(QPointF(pos), QPointF(view.mapToGlobal(pos)), QPoint(), QPoint(0, delta), Qt::NoButton, keys,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view, &event);
  }
  void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
    // Qt reports the buttons still held after the event, so a release lists none. A move with
    // NoButton is plain hovering, one with the left button is a drag.
    QMouseEvent event(type, QPointF(pos), QPointF(view.mapToGlobal(pos)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
  }
  KxImgView view;
};

TEST_F(View, FitsAPageKeepsTheZoomForTheSameSizeAndFitsAgainForAnother) {
  QSignalSpy scales(&view, &KxImgView::scaleChanged);
  show(1000, 1400);
  // Both sides agree: 500 / 1000 and 700 / 1400 are 0.5.
  EXPECT_DOUBLE_EQ(view.scale(), 0.5);
  ASSERT_EQ(scales.count(), 1);
  EXPECT_DOUBLE_EQ(scales.last().at(0).toDouble(), 0.5);
  ASSERT_EQ(view.zoomIn(), 0);
  const double zoomed = view.scale();
  // One step multiplies the scale by 1.2.
  EXPECT_NEAR(zoomed, 0.6, 1e-6);
  show(1000, 1400);
  EXPECT_DOUBLE_EQ(view.scale(), zoomed);
  show(1400, 1000);
  // The tighter side decides: 500 / 1400 is about 0.36, 700 / 1000 would be 0.7.
  EXPECT_NEAR(view.scale(), 500.0 / 1400, 1e-6);
}

TEST_F(View, ASmallPageIsShownCentredAtOneToOneAndCannotZoomOutFurther) {
  show(100, 50);
  // The page is not enlarged to fill the view. Centred, its left is (500 - 100) / 2 = 200 and its
  // top (700 - 50) / 2 = 325.
  EXPECT_EQ(view.pictureRect(), QRectF(200, 325, 100, 50));
  QSignalSpy scales(&view, &KxImgView::scaleChanged);
  // Being at the limit is no error: the call returns 0, and only the missing signal shows that
  // nothing changed.
  EXPECT_EQ(view.zoomOut(), 0);
  EXPECT_EQ(scales.count(), 0);
  EXPECT_EQ(view.pictureRect(), QRectF(200, 325, 100, 50));
}

TEST_F(View, TheZoomLadderLandsExactlyOnTwentyTimesAndStopsThere) {
  show(100, 50);
  // From 1, sixteen steps of 1.2 give about 18.5. The seventeenth would give about 22.2 and is cut
  // to 20.
  for (int step = 1; step <= 16; ++step) ASSERT_EQ(view.zoomIn(), 0);
  EXPECT_LT(view.scale(), 20);
  ASSERT_EQ(view.zoomIn(), 0);
  EXPECT_DOUBLE_EQ(view.scale(), 20);
  QSignalSpy scales(&view, &KxImgView::scaleChanged);
  EXPECT_EQ(view.zoomIn(), 0);
  EXPECT_EQ(scales.count(), 0);
  EXPECT_DOUBLE_EQ(view.scale(), 20);
}

TEST_F(View, TheWheelZoomsAboutThePointerAndWithCtrlByOnePercentOfThePage) {
  show(1000, 1400);
  // With Ctrl a notch adds one percent of the page's own size, not of the shown one: 500 + 10 wide
  // and 700 + 14 high. The notch back takes off the same amount, so the width returns to 500
  // exactly.
  wheel({250, 350}, 120, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(view.pictureRect().width(), 510);
  EXPECT_DOUBLE_EQ(view.pictureRect().height(), 714);
  wheel({250, 350}, -120, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(view.pictureRect().width(), 500);
  // Without Ctrl a notch is a step of the zoom ladder: 500 * 1.2 = 600.
  wheel({100, 100}, 120);
  EXPECT_NEAR(view.pictureRect().width(), 600, 1e-3);
}

TEST_F(View, RealSizeShowsTheBarsAndTheWheelOverABarScrollsInsteadOfZooming) {
  ASSERT_EQ(view.setScrollEnabled(true), 0);
  ASSERT_EQ(view.setScrollSize(16), 0);
  show(1000, 1400);
  QSignalSpy scales(&view, &KxImgView::scaleChanged);
  ASSERT_EQ(view.realSize(), 0);
  EXPECT_TRUE(view.hScrollShown());
  EXPECT_TRUE(view.vScrollShown());
  ASSERT_EQ(scales.count(), 1);
  EXPECT_DOUBLE_EQ(scales.last().at(0).toDouble(), 1);
  // Scaled about the view's centre.
  EXPECT_EQ(view.pictureRect().topLeft(), QPointF(-250, -350));
  // The bar covers x from 484 to 499. One notch scrolls a tenth of the page, 140 pixels, so the
  // top goes from -350 to -490.
  wheel({492, 300}, -120);  // over the vertical track
  EXPECT_DOUBLE_EQ(view.scale(), 1);
  EXPECT_DOUBLE_EQ(view.pictureRect().top(), -490);
  // A press on the right button released over the left one scrolls nothing.
  mouse(QEvent::MouseButtonPress, {477, 692});
  // A bar button acts on release, and only if the pointer is still on the button that was pressed.
  // With both bars shown the right button spans x from 468 to 483, left of the corner.
  mouse(QEvent::MouseButtonRelease, {8, 692});
  EXPECT_DOUBLE_EQ(view.pictureRect().left(), -250);
  // Press and release on the right button: a tenth of the page.
  mouse(QEvent::MouseButtonPress, {477, 692});
  mouse(QEvent::MouseButtonRelease, {477, 692});
  EXPECT_DOUBLE_EQ(view.pictureRect().left(), -350);
}

TEST_F(View, FitToWidthShowsTheVerticalBarOnlyWhenThePageIsTallerThanTheView) {
  ASSERT_EQ(view.setScrollEnabled(true), 0);
  show(1000, 2000);
  ASSERT_EQ(view.fitWindowWidth(), 0);
  EXPECT_TRUE(view.vScrollShown());
  EXPECT_FALSE(view.hScrollShown());
  // The bar has its default thickness of 10 here, which leaves 490 of the 500. At that width the
  // page is 980 high, more than the view's 700.
  EXPECT_DOUBLE_EQ(view.pictureRect().width(), 490);
  show(1000, 200);
  view.fitWindowSize();
  ASSERT_EQ(view.fitWindowWidth(), 0);
  EXPECT_FALSE(view.vScrollShown());
  // At the full width of 500 this page is only 100 high, so no bar takes any room.
  EXPECT_DOUBLE_EQ(view.pictureRect().width(), 500);
}

TEST_F(View, ThePointerReportsItsPixelAndTheToolTipItsColour) {
  show(100, 50);  // drawn at (200, 325)
  QSignalSpy positions(&view, &KxImgView::mousePos);
  mouse(QEvent::MouseMove, {210, 345}, Qt::NoButton);
  ASSERT_EQ(positions.count(), 1);
  // At scale 1 the pixel is the pointer less the picture's corner: (210 - 200, 345 - 325).
  EXPECT_EQ(positions.last(), (QList<QVariant>{10, 20}));
  EXPECT_EQ(view.colorInfoText(10, 20), "X: 10, Y: 20\nRGB(10, 20, 7)\nHTML(#0A1407)");
  mouse(QEvent::MouseMove, {10, 10}, Qt::NoButton);
  // Outside the picture, and on leaving the widget, (0, 0) is reported, the same as for the first
  // pixel.
  EXPECT_EQ(positions.last(), (QList<QVariant>{0, 0}));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&view, &leave);
  EXPECT_EQ(positions.last(), (QList<QVariant>{0, 0}));
}

TEST_F(View, EachPixelTypeTellsItsColourInRedGreenBlueOrder) {
  // The bytes are the first pixel as it lies in memory. The four colour rows hold the same colour
  // in different orders, so their texts must be equal; alpha does not appear in the text. In a
  // binary page the highest bit is the leftmost pixel.
  const struct {
    uint32_t type;
    std::vector<uint8_t> bytes;
    const char* text;
  } rows[] = {
      {KXBASE_IMGTYPE_RGB, {10, 20, 30}, "RGB(10, 20, 30)\nHTML(#0A141E)"},
      {KXBASE_IMGTYPE_BGR, {30, 20, 10}, "RGB(10, 20, 30)\nHTML(#0A141E)"},
      {KXBASE_IMGTYPE_RGBA, {10, 20, 30, 40}, "RGB(10, 20, 30)\nHTML(#0A141E)"},
      {KXBASE_IMGTYPE_BGRA, {30, 20, 10, 40}, "RGB(10, 20, 30)\nHTML(#0A141E)"},
      {KXBASE_IMGTYPE_GRAY, {200}, "RGB(200, 200, 200)\nHTML(#C8C8C8)"},
      {KXBASE_IMGTYPE_BINARY, {0x80}, "RGB(255, 255, 255)\nHTML(#FFFFFF)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.type);
    auto page = rgbPage(8, 2, row.type);
    uint8_t* data = nullptr;
    KxBase_GetImageData(page.get(), &data);
    std::copy(row.bytes.begin(), row.bytes.end(), data);
    ASSERT_EQ(view.setImage(page.get()), 0);
    EXPECT_EQ(view.colorInfoText(0, 0), QString("X: 0, Y: 0\n") + row.text);
  }
}

TEST_F(View, TheBackgroundAndASetWhiteBitArePaintedAsTheyShouldBe) {
  EXPECT_EQ(view.grab().toImage().pixel(10, 10), 0xFFFAFAFA);
  auto page = rgbPage(16, 16, KXBASE_IMGTYPE_BINARY);
  uint8_t* data = nullptr;
  KxBase_GetImageData(page.get(), &data);
  data[0] = 0x80;  // the top-left pixel white, the rest black
  ASSERT_EQ(view.setImage(page.get()), 0);
  const QImage shown = view.grab().toImage();
  // The page lies at ((500 - 16) / 2, (700 - 16) / 2) = (242, 342), so this is its first pixel and
  // the next check looks at pixel (3, 3).
  EXPECT_EQ(QColor(shown.pixel(242, 342)), QColor(Qt::white));
  EXPECT_EQ(QColor(shown.pixel(245, 345)), QColor(Qt::black));
}

TEST_F(View, SettersAreRefusedWhileAPageIsShownAndWorkAgainAfterClearing) {
  show(100, 50);
  // 12 is a size the setter accepts, as the call after clearing shows, so the 1 is owed to the
  // shown page alone.
  EXPECT_EQ(view.setScrollSize(12), 1);
  EXPECT_EQ(view.setScrollEnabled(true), 1);
  const QImage picture(4, 4, QImage::Format_RGB32);
  EXPECT_EQ(view.setNullScrollImage(&picture), 1);
  QSignalSpy scales(&view, &KxImgView::scaleChanged);
  EXPECT_EQ(view.clearImage(), 0);
  // Clearing announces the scale 0, so a listener learns that nothing is shown any more.
  EXPECT_EQ(scales.last().at(0).toDouble(), 0);
  EXPECT_EQ(view.setScrollSize(12), 0);
  EXPECT_EQ(view.fitWindowSize(), 1);
  EXPECT_EQ(view.zoomIn(), 1);
}

TEST_F(View, ResizingRefitsThePage) {
  show(1000, 1400);
  view.zoomIn();
  QSignalSpy scales(&view, &KxImgView::scaleChanged);
  // The new size halves both sides, and the fit is 250 / 1000 = 0.25; the zoom step made before is
  // dropped.
  view.resize(250, 350);
  ASSERT_GE(scales.count(), 1);
  EXPECT_DOUBLE_EQ(scales.last().at(0).toDouble(), 0.25);
}

TEST_F(View, AQuarterTurnSwapsTheSidesAndTheirResolutions) {
  auto page = rgbPage(300, 200);
  // The two resolutions differ, so a turn that forgot to swap them would show.
  KxBase_SetImageDpi(page.get(), 300, 200);
  ASSERT_EQ(view.setImage(page.get()), 0);
  ASSERT_EQ(view.rotateLeft(), 0);
  KxImage shown = nullptr;
  ASSERT_EQ(view.getImage(&shown), 0);
  KxImageInfo info{};
  KxBase_GetImageInfo(shown, &info);
  EXPECT_EQ(info.width, 200u);
  EXPECT_EQ(info.height, 300u);
  uint32_t x = 0, y = 0;
  KxBase_GetImageDpi(shown, &x, &y);
  EXPECT_EQ(x, 200u);
  EXPECT_EQ(y, 300u);
  // The old top-right pixel (299, 0) is now the top-left one.
  EXPECT_EQ(view.colorInfoText(0, 0), "X: 0, Y: 0\nRGB(43, 0, 7)\nHTML(#2B0007)");
  EXPECT_EQ(view.rotate180(), 0);
  // The half turn takes pixel (0, 0) of the 200 x 300 picture to the opposite corner, (199, 299).
  EXPECT_EQ(view.colorInfoText(199, 299), "X: 199, Y: 299\nRGB(43, 0, 7)\nHTML(#2B0007)");
}

TEST_F(View, PanningMovesThePictureWithinTheViewAndDropsGiveFilePaths) {
  show(2000, 2800);
  // At real size the page overhangs the view on all sides, with its corner at (-750, -1050), so
  // there is room to pan both ways.
  ASSERT_EQ(view.realSize(), 0);
  const QPointF start = view.pictureRect().topLeft();
  mouse(QEvent::MouseButtonPress, {250, 350});
  mouse(QEvent::MouseMove, {200, 300});
  EXPECT_EQ(view.pictureRect().topLeft(), start - QPointF(50, 50));
  EXPECT_EQ(view.setColorInfo(true), 1);  // busy while panning
  mouse(QEvent::MouseButtonRelease, {200, 300});
  // Clamped: the picture's near edge never comes inside the view.
  mouse(QEvent::MouseButtonPress, {10, 10});
  // Unclamped, the corner would go from (-800, -1100) to (3190, 2890).
  mouse(QEvent::MouseMove, {4000, 4000});
  mouse(QEvent::MouseButtonRelease, {4000, 4000});
  EXPECT_EQ(view.pictureRect().topLeft(), QPointF(0, 0));

  QList<QStringList> drops;
  QObject::connect(&view, &KxImgView::drop,
                   [&](const QObject*, const QStringList& files) { drops << files; });
  QMimeData mime;
  // The space in the first name checks that paths come back decoded, not as they stand in a URL.
  mime.setUrls({QUrl::fromLocalFile("/tmp/a b.jpg"), QUrl::fromLocalFile("/tmp/c.tif")});
  QDragEnterEvent enter({10, 10}, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&view, &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_EQ(view.zoomIn(), 1);  // busy while a drag is over it
  QDropEvent dropped({10, 10}, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&view, &dropped);
  ASSERT_EQ(drops.count(), 1);
  EXPECT_EQ(drops.last(), (QStringList{"/tmp/a b.jpg", "/tmp/c.tif"}));
  // The drop ends the drag, so the view takes commands again.
  EXPECT_EQ(view.zoomIn(), 0);
}

TEST_F(View, EscapeAndDoubleClickAreSignalled) {
  show(100, 50);
  QSignalSpy escapes(&view, &KxImgView::escape);
  QSignalSpy doubles(&view, &KxImgView::doubleClicked);
  QTest::keyClick(&view, Qt::Key_Escape);
  // Another key, to show that the signal belongs to Escape and not to typing.
  QTest::keyClick(&view, Qt::Key_A);
  EXPECT_EQ(escapes.count(), 1);
  mouse(QEvent::MouseButtonDblClick, {250, 350});
  EXPECT_EQ(doubles.count(), 1);
}

}  // namespace

namespace {

// A page with something to recognise: coloured bands, a frame and words.
ImagePtr samplePage() {
  QImage drawn(1240, 1754, QImage::Format_RGB888);
  drawn.fill(Qt::white);
  QPainter painter(&drawn);
  painter.fillRect(0, 0, 1240, 200, QColor(40, 90, 160));
  painter.fillRect(0, 1554, 1240, 200, QColor(200, 120, 40));
  painter.setPen(QPen(Qt::black, 12));
  painter.drawRect(60, 260, 1120, 1230);
  QFont font = painter.font();
  font.setPixelSize(120);
  painter.setFont(font);
  painter.drawText(QRect(60, 260, 1120, 1230), Qt::AlignCenter, "Dornell\nviewer");
  // The painter has to be finished before the pixels are read below.
  painter.end();
  // The row step is taken from QImage, which pads its rows to four bytes, so the copy stays right
  // for widths whose rows need padding.
  KxImageInfo info{uint32_t(drawn.width()), uint32_t(drawn.height()), KXBASE_IMGTYPE_RGB,
                   uint32_t(drawn.bytesPerLine()), KXBASE_IMGORIGIN_TOP};
  KxImage image = nullptr;
  EXPECT_EQ(KxBase_CreateImageFromData(drawn.constBits(), &info, nullptr, 0, 0, &image), 0);
  return ImagePtr(image);
}

// Pictures of the viewer for a person to look at, in <build>/screenshots/app/
// (named after the platform, offscreen or xcb).
TEST(ViewerScreens, AtFitRealSizeAndTurnedWithThePaintedBars) {
  const char* folder = std::getenv("KX_SCREENSHOT_DIR");
  ASSERT_NE(folder, nullptr);
  QDir().mkpath(folder);
  KxImgView view;
  view.resize(600, 450);
  // The three settings must come before setImage(), which would make them fail with 1.
  ASSERT_EQ(view.setScrollEnabled(true), 0);
  ASSERT_EQ(view.setScrollSize(16), 0);
  ASSERT_EQ(view.setScrollSliderMinSize(20), 0);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  auto page = samplePage();
  ASSERT_EQ(view.setImage(page.get()), 0);
  const QString prefix = QString("%1/viewer_%2_").arg(folder, QGuiApplication::platformName());
  // Hands back the very picture it saved, so the pixel checks below speak of the same image a
  // person sees.
  auto save = [&](const char* name) {
    const QImage shot = view.grab().toImage();
    EXPECT_TRUE(shot.save(prefix + name + ".png"));
    return shot;
  };
  const QImage fit = save("fit");
  // The height decides the fit: 450 / 1754 makes the page about 318 wide and leaves some 141
  // pixels of background on each side.
  EXPECT_EQ(fit.pixel(2, 2), 0xFFFAFAFA);  // beside the page fitted in the middle
  ASSERT_EQ(view.realSize(), 0);
  const QImage real = save("real_size");
  // Both bars along the edges, the corner white.
  EXPECT_EQ(real.pixel(595, 445), 0xFFFFFFFF);
  EXPECT_TRUE(view.hScrollShown() && view.vScrollShown());
  ASSERT_EQ(view.rotateLeft(), 0);
  ASSERT_EQ(view.zoomIn(), 0);
  ASSERT_EQ(view.zoomIn(), 0);
  save("turned_zoomed");
}

}  // namespace
