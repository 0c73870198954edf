// Pages per minute of the main program's "Scan" (the application library, our
// manager, the data source, the SANE library, the driver, an emulated DS-500;
// A4, 300 dpi, colour, duplex) beside scanimage on the same scenario; the
// per-page intake time from the program's own timing lines; and the time from
// the last page written to its thumbnail stored.
// Run by hand under tests/kx-test-env.sh with QT_QPA_PLATFORM=offscreen (see bench/README.md).
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <vector>

#include "mainwindow/MainWindow.h"
#include "resources/app_resources.h"
#include "road_bench.h"
#include "thumb_probe.h"
#include "thumbnails/KxImgThumb.h"

namespace {

using namespace road_bench;
const int sheets = 20;
const int dpi = 300;

// The device's scheme for 300 dpi, applied when the program opens the source.
bool prepareScheme() {
  KxTwainDSM dsm = nullptr;
  KxTwainDS ds = nullptr;
  bool ok = KxTwain_CreateDSM(reinterpret_cast<KxTwainWindow>(1), &dsm) == 0 &&
            KxTwain_CreateDS(dsm, 0, &ds) == 0 && KxTwain_OpenDS(ds) == 0 && save_scheme(ds, dpi);
  if (ds) KxTwain_DestroyDS(ds);
  if (dsm) KxTwain_DestroyDSM(dsm);
  // The settings library lets its window manager go with a deferred delete
  // at the close; run now, before the program's source makes a new one.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return ok;
}

// The seconds of every "on_newImage end" line of the program's log.
std::vector<double> intakeSeconds() {
  std::vector<double> seconds;
  const QDir logs(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/" + QCoreApplication::applicationName() +
                  "/Log/");
  const QRegularExpression line("on_newImage end, m_currScanCount=\\d+, seconds=([0-9.]+)");
  for (const QString& name : logs.entryList({"*.log"}, QDir::Files)) {
    QFile file(logs.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) continue;
    auto it = line.globalMatch(QString::fromUtf8(file.readAll()));
    while (it.hasNext()) seconds.push_back(it.next().captured(1).toDouble());
  }
  std::sort(seconds.begin(), seconds.end());
  return seconds;
}

void throughTheProgram() {
  kxsim::reset();
  kxsim::plug(fremo_device(sheets, true, "A4", dpi));
  if (!prepareScheme()) {
    printf("the source does not open with the scheme for %d dpi\n", dpi);
    return;
  }
  MainWindow window("english");
  window.show();
  KxImgThumb* strip = window.findChild<KxImgThumb*>();
  std::atomic<int> written{0};
  std::atomic<int64_t> lastWritten{0};
  const auto origin = clock_type::now();
  const auto sinceOrigin = [origin] {
    return std::chrono::duration_cast<std::chrono::microseconds>(clock_type::now() - origin).count();
  };
  // On the transfer thread, after each page was taken (into the cache: its file is complete).
  QObject::connect(
      &window, &MainWindow::post_new_image, &window,
      [&] {
        lastWritten = sinceOrigin();
        ++written;
      },
      Qt::DirectConnection);
  double scanSeconds = 0;
  int64_t thumbnailAt = 0;
  const auto start = clock_type::now();
  // The continue question ends the pass: answered No. Meanwhile the last
  // page's thumbnail is watched for.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    int count = 0;
    strip->getItemCount(&count);
    if (!thumbnailAt && written == 2 * sheets && count == 2 * sheets &&
        KxImgThumbProbe::loaded(*strip, count - 1).isValid() && !KxImgThumbProbe::loaded(*strip, count - 1).isEmpty())
      thumbnailAt = sinceOrigin();
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box && scanSeconds == 0) {
      scanSeconds = seconds_since(start);
      box->button(QMessageBox::No)->click();
    }
    if (scanSeconds > 0 && thumbnailAt) QCoreApplication::quit();
  });
  watch.start(1);
  QAction* scan = window.findChild<QAction*>("act_acquire");
  scan->setEnabled(true);
  scan->trigger();
  QTimer::singleShot(600000, [] { QCoreApplication::quit(); });
  QCoreApplication::exec();
  const int pages = written;
  printf("main program \"Scan\": %d pages in %.1f s (enable to the continue question), %.0f pages per minute\n",
         pages, scanSeconds, scanSeconds > 0 ? pages * 60 / scanSeconds : 0.0);
  const std::vector<double> intake = intakeSeconds();
  if (!intake.empty())
    printf("intake per page (on_newImage, JPEG q100 into the cache): median %.0f ms, max %.0f ms over %zu pages\n",
           intake[intake.size() / 2] * 1000, intake.back() * 1000, intake.size());
  if (thumbnailAt)
    printf("last page written to its thumbnail stored: %.0f ms\n", (thumbnailAt - lastWritten) / 1000.0);
}

}  // namespace

int main(int argc, char** argv) {
  prepare_environment("");
  through_scanimage(sheets, dpi);
  QApplication application(argc, argv);
  initAppResources();
  throughTheProgram();
  kxsim::reset();
  return 0;
}
