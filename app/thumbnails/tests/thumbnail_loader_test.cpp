// Tests of the strip's loader thread on 500 A4 pages: a quick add, list order, a free GUI thread, removal, queue jumps, an early end.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <time.h>
#include <unistd.h>

#include <cstdio>

#include <memory>

#include "qt_printers.h"
#include "thumb_probe.h"

namespace {

using P = KxImgThumbProbe;
using thumbtest::waitFor;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kSlow = 10;  // the sanitizers' own cost on the GUI thread
#else
constexpr int kSlow = 1;
#endif

// Processor time of the calling thread.
qint64 threadMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Items with a thumbnail, counted from the front: -1 when one stands after a gap.
int loadedPrefix(const KxImgThumb& thumb) {
  int n = 0;
  thumb.getItemCount(&n);
  int prefix = 0;
  while (prefix < n && P::loaded(thumb, prefix).width() > 0) ++prefix;
  for (int i = prefix; i < n; ++i)
    if (P::loaded(thumb, i).width() > 0) return -1;
  return prefix;
}

class Loader : public ::testing::Test {
 protected:
  // One A4 page at 300 dpi, hard-linked under 500 names: no room taken.
  static void SetUpTestSuite() {
    folder = new QString(QDir::tempPath() + "/a4");
    QDir().mkpath(*folder);
    const QString first = *folder + "/page-000.jpg";
    ASSERT_TRUE(thumbtest::writeJpeg(first, 2480, 3508, 200, 85));
    pages = new QStringList{first};
    for (int i = 1; i < 500; ++i) {
      const QString name = QStringLiteral("%1/page-%2.jpg").arg(*folder).arg(i, 3, 10, QChar('0'));
      ASSERT_EQ(::link(QFile::encodeName(first).constData(), QFile::encodeName(name).constData()), 0);
      *pages << name;
    }
  }
  static void TearDownTestSuite() {
    QDir(*folder).removeRecursively();
    delete pages;
    delete folder;
  }
  void SetUp() override {
    thumb = std::make_unique<KxImgThumb>();
    thumb->setLayoutType(1);
    thumb->resize(200, 600);
    thumb->show();
  }
  static QString* folder;
  static QStringList* pages;
  std::unique_ptr<KxImgThumb> thumb;
};

QString* Loader::folder = nullptr;
QStringList* Loader::pages = nullptr;

TEST_F(Loader, FiveHundredPagesAddAtOnceAndLoadInListOrderWhileTheGuiThreadStaysFree) {
  // Timed as the GUI thread's work, and as wall time only against a real stall.
  QElapsedTimer timer;
  timer.start();
  const qint64 before = threadMilliseconds();
  ASSERT_EQ(thumb->addItems(*pages, false), 0);
  const qint64 work = threadMilliseconds() - before;
  EXPECT_LT(work, 50 * kSlow);
  EXPECT_LT(timer.elapsed(), 1000);
  std::printf("addItems of 500 pages: %lld ms of work, %lld ms of wall time\n",
              static_cast<long long>(work), static_cast<long long>(timer.elapsed()));

  // A timer on the GUI thread every 5 ms: the longest gap between its ticks,
  // as the GUI thread's own processor time (work done instead of ticking)
  // and as wall time, which on a loaded machine also holds time the thread
  // was not scheduled.
  qint64 longestWork = 0, longestWall = 0;
  QElapsedTimer gap;
  gap.start();
  qint64 lastWork = threadMilliseconds();
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 work = threadMilliseconds();
    longestWork = std::max(longestWork, work - lastWork);
    lastWork = work;
    longestWall = std::max(longestWall, gap.restart());
  });
  probe.start(5);
  // Every repaint request finds the loaded items a prefix of the list.
  int updates = 0;
  bool inOrder = true;
  QObject context;
  QObject::connect(thumb.get(), &KxImgThumb::updateItem, &context, [&] {
    ++updates;
    inOrder = inOrder && loadedPrefix(*thumb) >= 0;
  });
  gap.restart();
  lastWork = threadMilliseconds();
  // Fewer pages under the sanitizers, whose scaling of each page is slow.
  const int wanted = kSlow > 1 ? 4 : 12;
  ASSERT_TRUE(waitFor([&] { return loadedPrefix(*thumb) >= wanted && updates >= wanted; }, 60000))
      << loadedPrefix(*thumb);
  probe.stop();
  EXPECT_TRUE(inOrder);
  EXPECT_LT(longestWork, 50 * kSlow);
  EXPECT_LT(longestWall, 1000) << "the GUI thread waited";
  std::printf("longest gap of the GUI thread while loading: %lld ms of work, %lld ms of wall time\n",
              static_cast<long long>(longestWork), static_cast<long long>(longestWall));
  EXPECT_EQ(P::loaded(*thumb, 0), QSize(2480, 3508));
  EXPECT_EQ(P::thumbnailSize(*thumb, 0), QSize(84, 120));
}

TEST_F(Loader, RemovingTheLoadingItemLeavesNoStrayThumbnail) {
  ASSERT_EQ(thumb->addItems(pages->mid(0, 40), false), 0);
  ASSERT_TRUE(waitFor([&] { return loadedPrefix(*thumb) >= 2; }, 30000));
  // The first item without a thumbnail is the one on the loader, or next.
  const int loading = loadedPrefix(*thumb);
  QString removed;
  ASSERT_EQ(thumb->getItemFileName(loading, &removed), 0);
  ASSERT_EQ(thumb->removeItems({loading, loading + 1}, 0), 0);
  ASSERT_TRUE(waitFor([&] { return loadedPrefix(*thumb) >= loading + 3; }, 30000));
  EXPECT_FALSE(P::names(*thumb).contains(removed));
  EXPECT_EQ(P::names(*thumb).size(), 38);
  EXPECT_GE(loadedPrefix(*thumb), 0);
}

TEST_F(Loader, RefreshJumpsTheQueueAndZoomRestartsFromTheFirstItem) {
  ASSERT_EQ(thumb->addItems(pages->mid(0, 200), false), 0);
  ASSERT_TRUE(waitFor([&] { return loadedPrefix(*thumb) >= 1; }, 30000));
  ASSERT_EQ(thumb->refreshItem(199), 0);
  ASSERT_TRUE(waitFor([&] { return P::loaded(*thumb, 199).width() > 0; }, 30000));
  EXPECT_LE(P::queued(*thumb), 198);
  EXPECT_GT(P::queued(*thumb), 150);  // it came next, not after the others

  ASSERT_EQ(thumb->zoomIn(), 0);
  ASSERT_TRUE(waitFor([&] { return P::thumbnailSize(*thumb, 0).height() == 144; }, 30000));
  // Item 0 came first at the new size; later items still have their old one or none.
  EXPECT_NE(P::thumbnailSize(*thumb, 100).height(), 144);
  EXPECT_EQ(P::thumbnailSize(*thumb, 199).height(), 120);
}

TEST_F(Loader, DestroyingTheStripDuringALargeLoadEndsWithinASecond) {
  ASSERT_EQ(thumb->addItems(*pages, false), 0);
  ASSERT_TRUE(waitFor([&] { return loadedPrefix(*thumb) >= 1; }, 30000));
  int counted = -1;
  QObject::connect(thumb.get(), &KxImgThumb::itemCountChanged, [&](int n) { counted = n; });
  QElapsedTimer timer;
  timer.start();
  thumb.reset();
  EXPECT_LT(timer.elapsed(), 1000);
  EXPECT_EQ(counted, 0);  // the destructor's removal still told the count
}

}  // namespace
