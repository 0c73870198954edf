// Tests of the thumbnail strip on real widgets: layouts and bars, zoom ladder, setter results, loading, painted looks.
#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <QGuiApplication>

#include <cstdlib>

#include "config/app_config.h"
#include "mainwindow/MainWindow.h"
#include "startup/language.h"
#include "views/scroll_pictures.h"
#include "qt_printers.h"
#include "thumb_probe.h"

namespace {

using thumbtest::waitFor;
using thumbtest::writePages;
using P = KxImgThumbProbe;

class Strip : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = QDir::tempPath() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    thumb.resize(280, 600);
    thumb.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&thumb));
  }
  void TearDown() override { QDir(folder).removeRecursively(); }
  QStringList add(int n) {
    const QStringList pages = writePages(folder + "/" + QString::number(++batch), n);
    EXPECT_EQ(pages.size(), n);
    EXPECT_EQ(thumb.addItems(pages, false), 0);
    return pages;
  }
  QString folder;
  int batch = 0;
  KxImgThumb thumb;
};

TEST_F(Strip, GridColumnsFollowTheWidthAndDropToOneWhenTheBarAppears) {
  ASSERT_EQ(thumb.setScrollSize(16), 0);
  ASSERT_EQ(thumb.setLayoutType(2), 0);
  add(3);  // two rows of 140: fits 600
  EXPECT_EQ(P::columns(thumb), 2);
  EXPECT_FALSE(P::vBar(thumb));
  EXPECT_EQ(P::rows(thumb), 2);
  add(5);  // eight items: four rows of 150 do not fit, the bar takes 16 of 280
  EXPECT_TRUE(P::vBar(thumb));
  EXPECT_EQ(P::columns(thumb), 1);
  EXPECT_EQ(P::rows(thumb), 8);
  EXPECT_FALSE(P::hBar(thumb));
  // The grid hugs the left edge; adding scrolled the last row into view.
  EXPECT_EQ(P::cell(thumb, 0).x(), 10);
  EXPECT_EQ(P::cell(thumb, 7).bottom() + 1, 600 - 10);
}

TEST_F(Strip, LayoutTableOfContentSizesAndCells) {
  struct Case {
    int layout;
    QSize widget;
    QSize content;
    QPoint cell2;
    bool hBar, vBar;
  } cases[] = {
      // 3 items, T 120, B 20, s 10, S 10; adding scrolls the last item into view
      {0, {600, 200}, {400, 160}, {270, 30}, false, false},  // the strip centred down
      {0, {300, 200}, {400, 160}, {170, 25}, true, false},   // ends 10 before the edge
      {1, {300, 600}, {140, 460}, {90, 310}, false, false},  // the column centred across
      {1, {300, 300}, {140, 460}, {85, 150}, false, true},   // centred beside the bar
      {2, {400, 600}, {400, 160}, {270, 10}, false, false},  // three columns
      {2, {400, 140}, {270, 310}, {10, 160}, false, true},   // two beside the bar; a cell taller than the view is not scrolled to
  };
  for (const Case& c : cases) {
    KxImgThumb strip;
    strip.resize(c.widget);
    ASSERT_EQ(strip.setLayoutType(c.layout), 0);
    ASSERT_EQ(strip.addItems(writePages(folder, 3), false), 0);
    const QRectF e = P::extent(strip);
    const QPoint cell = P::cell(strip, 2).topLeft();
    auto text = [](int a, int b) { return std::to_string(a) + "," + std::to_string(b); };
    const std::string at = std::to_string(c.layout) + " " + text(c.widget.width(), c.widget.height());
    EXPECT_EQ(text(int(e.width()), int(e.height())), text(c.content.width(), c.content.height())) << at;
    EXPECT_EQ(P::hBar(strip), c.hBar) << at;
    EXPECT_EQ(P::vBar(strip), c.vBar) << at;
    EXPECT_EQ(text(cell.x(), cell.y()), text(c.cell2.x(), c.cell2.y())) << at;
  }
}

TEST_F(Strip, ZoomLadderAndSetterResults) {
  EXPECT_EQ(thumb.zoomIn(), 1);  // no item
  EXPECT_EQ(thumb.setItemSize(59), 3);
  EXPECT_EQ(thumb.setItemSize(241), 3);
  EXPECT_EQ(thumb.setItemTextHeight(41), 3);
  EXPECT_EQ(thumb.setItemTextHeight(-1), 3);
  EXPECT_EQ(thumb.setScrollSize(9), 3);
  EXPECT_EQ(thumb.setScrollSize(21), 3);
  EXPECT_EQ(thumb.setScrollSliderMinSize(65), 3);
  const QImage nothing;
  EXPECT_EQ(thumb.setDefaultItemImage(&nothing), 1);
  EXPECT_EQ(thumb.setItemSize(120), 0);
  add(2);
  EXPECT_EQ(thumb.setItemSize(120), 1);
  EXPECT_EQ(thumb.setItemSize(59), 3);  // range before content
  EXPECT_EQ(thumb.setItemTextHeight(0), 1);
  EXPECT_EQ(thumb.setScrollSize(16), 1);
  QImage picture(8, 8, QImage::Format_RGB32);
  EXPECT_EQ(thumb.setHScrollImage(&picture, nullptr), 1);
  EXPECT_EQ(thumb.setDefaultItemImage(&picture), 1);
  EXPECT_EQ(thumb.setLayoutType(1), 0);  // allowed with items
  EXPECT_EQ(thumb.setLayoutType(7), 0);  // any other value is the grid
  EXPECT_EQ(thumb.setLayoutType(2), 0);

  for (int expected : {144, 172, 206, 240}) {
    EXPECT_EQ(thumb.zoomIn(), 0);
    EXPECT_EQ(P::itemSize(thumb), expected);
  }
  EXPECT_EQ(thumb.zoomIn(), 1);
  ASSERT_EQ(thumb.removeAllItems(0), 0);
  ASSERT_EQ(thumb.setItemSize(120), 0);
  add(2);
  for (int expected : {99, 82, 68, 60}) {
    EXPECT_EQ(thumb.zoomOut(), 0);
    EXPECT_EQ(P::itemSize(thumb), expected);
  }
  EXPECT_EQ(thumb.zoomOut(), 1);
}

TEST_F(Strip, LoadsThumbnailsKeepsTheDefaultForUnreadableFilesAndReloadsAfterZoom) {
  QImage defaultPicture(40, 30, QImage::Format_RGB32);
  defaultPicture.fill(Qt::blue);
  ASSERT_EQ(thumb.setDefaultItemImage(&defaultPicture), 0);
  const QStringList pages = writePages(folder, 2, 300, 200);
  QFile broken(folder + "/broken.jpg");
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not a picture at all");
  broken.close();
  ASSERT_EQ(thumb.addItems({pages[0], broken.fileName(), pages[1]}, true), 0);
  ASSERT_TRUE(waitFor([&] { return P::loaded(thumb, 2) == QSize(300, 200); }));
  EXPECT_EQ(P::loaded(thumb, 0), QSize(300, 200));
  EXPECT_EQ(P::thumbnailSize(thumb, 0), QSize(120, 80));
  EXPECT_EQ(P::loaded(thumb, 1), QSize(0, 0));
  EXPECT_EQ(thumb.zoomIn(), 0);
  ASSERT_TRUE(waitFor([&] { return P::thumbnailSize(thumb, 2) == QSize(144, 96); }));
}

// Dark pixels (all channels below 100) inside r of the strip's picture.
int darkPixels(const QImage& image, QRect r) {
  int dark = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() < 100 && c.green() < 100 && c.blue() < 100) ++dark;
    }
  return dark;
}

TEST_F(Strip, PaintsSelectionHotAndCurrentLooksAndTheCacheMark) {
  ASSERT_EQ(thumb.setLayoutType(2), 0);
  thumb.resize(420, 600);
  // Blank cells: the looks are read where nothing else is drawn.
  QDir().mkpath(getCachePath());
  QStringList pages = writePages(folder, 3);
  const QString cached = getCachePath() + "scan-1.jpg";
  ASSERT_TRUE(QFile::copy(pages[0], cached));
  pages << cached;
  ASSERT_EQ(thumb.addItems(pages, false), 0);
  ASSERT_EQ(thumb.setCurrentItem(1), 0);
  const QImage picture = thumb.grab().toImage();
  const QColor background = QColor::fromRgba(0xFFFAFAFA);
  auto at = [&](int item, QPoint offset) { return picture.pixelColor(P::cell(thumb, item).topLeft() + offset); };
  // A corner pixel of each cell, away from the number and the picture.
  EXPECT_EQ(at(0, {2, 125}), background);
  EXPECT_NEAR(at(1, {2, 125}).red(), 125, 2);  // selected: black at alpha 128 over 250
  EXPECT_NEAR(at(1, {0, 0}).red(), 62, 2);     // the current frame over the shading
  EXPECT_NEAR(at(1, {2, 2}).red(), 125, 2);
  // The cache mark sits in the cell's top-left square only for the cached file.
  EXPECT_GT(darkPixels(picture, QRect(P::cell(thumb, 3).topLeft(), QSize(20, 20))), 0);
  EXPECT_EQ(darkPixels(picture, QRect(P::cell(thumb, 2).topLeft(), QSize(20, 20))), 0);
  // The hot item, not selected: alpha 64.
  QTest::mouseMove(&thumb, P::cell(thumb, 2).center());
  ASSERT_TRUE(waitFor([&] { return P::hot(thumb) == 2; }, 2000));
  const QImage hot = thumb.grab().toImage();
  EXPECT_NEAR(hot.pixelColor(P::cell(thumb, 2).topLeft() + QPoint(2, 125)).red(), 187, 2);
}

}  // namespace

// Pictures of the strip in the main window and of the grid, in each language,
// for a person to look at: "<KX_SCREENSHOT_DIR>/thumbnails_*_<platform>_<language>.png".
TEST(StripScreens, StripInTheWindowAndGridInBothLanguages) {
  const char* dir = std::getenv("KX_SCREENSHOT_DIR");
  const QString folder = QDir::tempPath() + "/screens";
  QStringList pages;
  for (int i = 0; i < 9; ++i) {
    const QString name = QStringLiteral("%1/scan-%2.jpg").arg(folder).arg(i + 1);
    QDir().mkpath(folder);
    ASSERT_TRUE(thumbtest::writeJpeg(name, i % 3 == 2 ? 848 : 600, i % 3 == 2 ? 600 : 848, uint8_t(40 + 25 * i)));
    pages << name;
  }
  QDir().mkpath(getCachePath());
  const QString cached = getCachePath() + "scan-10.jpg";
  QFile::remove(cached);
  ASSERT_TRUE(QFile::copy(pages[0], cached));
  pages << cached;
  QFile broken(folder + "/unreadable.jpg");
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("no picture");
  broken.close();
  pages << broken.fileName();
  const QString platform = QGuiApplication::platformName();
  for (const QString& language : {QStringLiteral("english"), QStringLiteral("chinese")}) {
    Translators translators(language);
    {
      MainWindow window(language);
      window.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
      auto* strip = window.findChild<KxImgThumb*>(QStringLiteral("m_thumb"));
      ASSERT_NE(strip, nullptr);
      ASSERT_EQ(strip->addItems(pages, true), 0);
      ASSERT_TRUE(waitFor([&] { return P::loaded(*strip, 9).width() > 0; }));
      ASSERT_EQ(strip->setCurrentItem(8), 0);
      QCoreApplication::processEvents();
      if (dir) {
        QDir().mkpath(dir);
        EXPECT_TRUE(window.grab().save(QStringLiteral("%1/thumbnails_strip_%2_%3.png").arg(dir, platform, language)));
      }
    }
    KxImgThumb grid;
    setScrollPictures(grid);
    QImage defaultItem(QStringLiteral(":images/image_rsc/scroll/defItemImage.png"));
    ASSERT_FALSE(defaultItem.isNull());
    ASSERT_EQ(grid.setDefaultItemImage(&defaultItem), 0);
    grid.resize(560, 420);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    ASSERT_EQ(grid.addItems(pages, false), 0);
    ASSERT_TRUE(waitFor([&] { return P::loaded(grid, 9).width() > 0; }));
    ASSERT_EQ(grid.setCurrentItem(4), 0);
    QTest::mouseClick(&grid, Qt::LeftButton, Qt::ControlModifier, P::cell(grid, 6).center());
    QTest::mouseMove(&grid, P::cell(grid, 1).center());
    QCoreApplication::processEvents();
    if (dir) {
      EXPECT_TRUE(grid.grab().save(QStringLiteral("%1/thumbnails_grid_%2_%3.png").arg(dir, platform, language)));
    }
  }
}
