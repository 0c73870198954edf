// Times the image viewer's repaints at fit and at real size, and pointer moves over the page.
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "views/KxImgView.h"

namespace {

// Median milliseconds of `rounds` runs of fn.
template <typename Fn>
double medianMs(int rounds, Fn fn) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    QElapsedTimer timer;
    timer.start();
    fn(i);
    times.push_back(timer.nsecsElapsed() / 1e6);
  }
  std::sort(times.begin(), times.end());
  // The sorted middle is used so that one slow run does not shift the figure: 21 rounds give index
  // 10 and 5 rounds index 2. rounds must be at least 1, as an empty vector has no element to
  // return.
  return times[times.size() / 2];
}

void move(KxImgView& view, QPoint pos) {
  QMouseEvent event(QEvent::MouseMove, QPointF(pos), QPointF(view.mapToGlobal(pos)), Qt::NoButton,
                    Qt::NoButton, Qt::NoModifier);
  // sendEvent delivers the move at once instead of queuing it, and repaint paints before it
  // returns, so the cost of each move is counted and Qt cannot merge several into one paint.
  QCoreApplication::sendEvent(&view, &event);
  view.repaint();
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication, which picks its platform plugin while it is constructed. The
  // final 0 keeps a value already set in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  // A4 at 600 dpi in colour, with some texture so scaling has work to do.
  KxImage page = nullptr;
  if (KxBase_CreateImage(4960, 7016, KXBASE_IMGTYPE_RGB, KXBASE_IMGORIGIN_TOP, &page) != 0) return 1;
  KxImageInfo info{};
  uint8_t* data = nullptr;
  KxBase_GetImageInfo(page, &info);
  KxBase_GetImageData(page, &data);
  // Rows start widthStep bytes apart, which may be more than width * 3. At x = 5, y = 3 the byte
  // is (5 ^ 3) * 7 = 42.
  for (uint32_t y = 0; y < info.height; ++y)
    for (uint32_t x = 0; x < info.width * 3; ++x) data[size_t(y) * info.widthStep + x] = uint8_t((x ^ y) * 7);

  KxImgView view;
  view.resize(950, 620);
  view.setScrollEnabled(true);
  view.show();
  // Handles the events from show() before the clock starts, so they are not charged to setImage.
  QCoreApplication::processEvents();
  QElapsedTimer timer;
  timer.start();
  view.setImage(page);
  const double shown = timer.nsecsElapsed() / 1e6;
  timer.restart();
  view.repaint();
  const double firstFit = timer.nsecsElapsed() / 1e6;
  const double fit = medianMs(21, [&](int) { view.repaint(); });
  const double fitMoves = medianMs(5, [&](int) {
    // The positions run from (300, 200) to (399, 299), all inside the 950 x 620 view.
    for (int i = 0; i < 100; ++i) move(view, QPoint(300 + i, 200 + i));
  });
  view.realSize();
  // Restarted after realSize(), so the first paint is timed without the switch itself.
  timer.restart();
  view.repaint();
  const double firstReal = timer.nsecsElapsed() / 1e6;
  const double real = medianMs(21, [&](int) { view.repaint(); });
  const double realMoves = medianMs(5, [&](int) {
    for (int i = 0; i < 100; ++i) move(view, QPoint(300 + i, 200 + i));
  });
  std::printf("viewer 950x620, A4 600 dpi RGB page (4960x7016)\n");
  std::printf("setImage (clones the page): %.1f ms\n", shown);
  std::printf("fit:       first paint %.1f ms (scales the page once), repaint %.2f ms, 100 pointer moves %.1f ms (%.2f ms each)\n",
              firstFit, fit, fitMoves, fitMoves / 100);
  std::printf("real size: first paint %.1f ms, repaint %.2f ms, 100 pointer moves %.1f ms (%.2f ms each)\n",
              firstReal, real, realMoves, realMoves / 100);
  KxBase_DestroyImage(page);
  return 0;
}
