// Thumbnails per second of the strip's loader on A4 300 dpi JPEG pages, beside ImageMagick's convert on the same files.
//
//   QT_QPA_PLATFORM=offscreen app_thumbnail_bench [folder] [pages] [strip]
//
// With "strip" it makes one strip run only and reports the process's memory
// with every thumbnail held (the strip after a long scan).
// Writes the pages (text lines and a photo block, quality 85) into the folder
// (default a new temporary one), then times whole runs: the strip from
// addItems until the last thumbnail is stored, and ImageMagick making 120 x
// 120 thumbnails of the same files, one process for all of them, plain and
// with the JPEG size hint that lets libjpeg decode at a reduced scale.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <memory>
#include <random>

#include "KxImgFmt.h"
#include "resources/app_resources.h"
#include "thumbnails/KxImgThumb.h"
#include "thumbnails/thumbnail_image.h"

namespace {

bool writePage(const QString& path, unsigned seed) {
  const int w = 2480, h = 3508;
  QImage page(w, h, QImage::Format_RGB888);
  page.fill(QColor(250, 248, 244));
  std::mt19937 random(seed);
  QPainter painter(&page);
  QFont font(QStringLiteral("DejaVu Serif"));
  font.setPixelSize(42);
  painter.setFont(font);
  painter.setPen(QColor(30, 30, 40));
  const QString words = QStringLiteral("the quick brown fox jumps over the lazy dog 0123456789 ");
  for (int y = 300; y < h - 300; y += 62) {
    if (y > 1400 && y < 2200) continue;
    const int shift = int(random() % 40);
    painter.drawText(250, y, words.mid(shift % 10) + words + words.left(shift));
  }
  QLinearGradient gradient(400, 1450, 2000, 2150);
  gradient.setColorAt(0, QColor(int(random() % 255), 120, 60));
  gradient.setColorAt(1, QColor(40, int(random() % 255), 200));
  painter.fillRect(400, 1450, 1680, 700, gradient);
  painter.end();
  KxImage image = nullptr;
  KxImageInfo info{uint32_t(w), uint32_t(h), KXBASE_IMGTYPE_RGB, uint32_t(page.bytesPerLine()), KXBASE_IMGORIGIN_TOP};
  if (KxBase_CreateImageFromData(page.constBits(), &info, nullptr, 0, 0, &image) != 0) return false;
  KxBase_SetImageDpi(image, 300, 300);
  KxImgFmtSaveInfo save{85, 0, 0};
  const int rc = KxImgFmt_SaveImage(image, 1, &save, QFile::encodeName(path).constData());
  KxBase_DestroyImage(image);
  return rc == 0;
}

// A line of /proc/self/status ("VmRSS", "VmHWM") in MB, -1 when missing.
double statusMb(const char* key) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toDouble() / 1024;
  return -1;
}

// Seconds for one whole run of a program, or -1 when it failed.
double runProgram(const QString& program, const QStringList& arguments) {
  QElapsedTimer timer;
  timer.start();
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(-1) || process.exitCode() != 0) {
    std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
    return -1;
  }
  return timer.elapsed() / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QApplication app(argc, argv);
  initAppResources();
  QTemporaryDir temporary;
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
  const int count = argc > 2 ? std::atoi(argv[2]) : 40;
  const bool stripOnly = argc > 3 && QByteArray(argv[3]) == "strip";
  QDir().mkpath(folder);
  QStringList pages;
  for (int i = 0; i < count; ++i) {
    const QString name = QStringLiteral("%1/page-%2.jpg").arg(folder).arg(i, 3, 10, QChar('0'));
    if (!QFile::exists(name) && !writePage(name, unsigned(i))) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
      return 1;
    }
    pages << name;
  }
  std::printf("%d A4 300 dpi JPEG pages (2480 x 3508, quality 85) in %s\n", count, qPrintable(folder));

  // The loader's two steps on the first page, by themselves (median of 5).
  {
    std::vector<qint64> decode, scale;
    for (int i = 0; i < 5; ++i) {
      QElapsedTimer timer;
      timer.start();
      KxImage image = nullptr;
      KxImgFmt_LoadImage(QFile::encodeName(pages[0]).constData(), 0, nullptr, KXBASE_IMGTYPE_RGB,
                         KXBASE_IMGORIGIN_TOP, &image);
      decode.push_back(timer.restart());
      auto thumbnail = createThumbnail(thumbnailSource(image), 120);
      scale.push_back(timer.elapsed());
      KxBase_DestroyImage(image);
    }
    std::sort(decode.begin(), decode.end());
    std::sort(scale.begin(), scale.end());
    std::printf("one page: decode %lld ms, thumbnail %lld ms\n", static_cast<long long>(decode[2]),
                static_cast<long long>(scale[2]));
  }

  std::printf("before the strip: resident %.0f MB\n", statusMb("VmRSS"));
  for (int run = 0; run < (stripOnly ? 1 : 3); ++run) {
    auto strip = std::make_unique<KxImgThumb>();
    strip->resize(200, 600);
    int stored = 0;
    QObject::connect(strip.get(), &KxImgThumb::updateItem, [&] { ++stored; });
    QElapsedTimer timer;
    timer.start();
    strip->addItems(pages, false);
    const qint64 added = timer.elapsed();
    while (stored < count) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double seconds = timer.elapsed() / 1000.0;
    std::printf("strip, run %d: addItems %lld ms, all %d thumbnails in %.2f s: %.1f thumbnails/s\n", run + 1,
                static_cast<long long>(added), count, seconds, count / seconds);
    std::printf("strip of %d pages: resident %.0f MB, peak %.0f MB\n", count, statusMb("VmRSS"), statusMb("VmHWM"));
  }
  if (stripOnly) return 0;

  const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
  const QString mogrify = QStandardPaths::findExecutable(QStringLiteral("mogrify"));
  if (mogrify.isEmpty() || convert.isEmpty()) {
    std::printf("ImageMagick not found\n");
    return 0;
  }
  const QString version = [&] {
    QProcess process;
    process.start(convert, {QStringLiteral("-version")});
    process.waitForFinished(-1);
    return QString::fromLocal8Bit(process.readAllStandardOutput()).section('\n', 0, 0);
  }();
  std::printf("%s\n", qPrintable(version));
  QTemporaryDir out;
  for (const bool hint : {false, true}) {
    std::printf("before the strip: resident %.0f MB\n", statusMb("VmRSS"));
  for (int run = 0; run < (stripOnly ? 1 : 3); ++run) {
      QStringList arguments{QStringLiteral("-path"), out.path()};
      if (hint) arguments << QStringLiteral("-define") << QStringLiteral("jpeg:size=240x240");
      arguments << QStringLiteral("-thumbnail") << QStringLiteral("120x120") << pages;
      const double seconds = runProgram(mogrify, arguments);
      std::printf("mogrify -thumbnail 120x120%s, run %d: %.2f s: %.1f thumbnails/s\n",
                  hint ? " -define jpeg:size=240x240" : "", run + 1, seconds, count / seconds);
    }
  }
  return 0;
}
