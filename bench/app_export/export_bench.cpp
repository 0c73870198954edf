// Pages per second of the export into one PDF and one multi-page TIFF, beside img2pdf and tiffcp on the same files.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "KxImgFmt.h"
#include "editor/owned_image.h"
#include "export/export_worker.h"

namespace {

using Clock = std::chrono::steady_clock;

// A4 at 300 dpi, page n: a light colour gradient, text-like bars and a
// colour block whose place changes with n.
OwnedImage a4Page(int n) {
  // 210 x 297 mm at 300 dots per 25.4 mm, rounded to whole pixels.
  const int w = 2480, h = 3508;
  KxImage image = nullptr;
  if (KxBase_CreateImage(w, h, KXBASE_IMGTYPE_RGB, KXBASE_IMGORIGIN_TOP, &image) != 0) return nullptr;
  // `page` owns the image from here on; `image` stays usable as the plain handle for the calls
  // below.
  OwnedImage page(image);
  KxImageInfo info{};
  uint8_t* data = nullptr;
  KxBase_GetImageInfo(image, &info);
  KxBase_GetImageData(image, &data);
  // The product is taken before the remainder: page 0 gives 300, page 25 gives 300 + 2425 % 2400 =
  // 325. The largest value is 2699, so the block of 600 rows always ends above the bottom edge at
  // 3508.
  const int blockY = 300 + 97 * n % 2400;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Rows are `widthStep` bytes apart, which may be more than 3 * w.
      uint8_t* p = data + size_t(y) * info.widthStep + 3 * size_t(x);
      // Bars fill rows 30 to 59 of every 90, broken by a gap of 40 columns in every 240, within
      // side margins of about 200 pixels.
      const bool bar = (y / 30) % 3 == 1 && (x / 40) % 6 != 5 && x > 200 && x < w - 200;
      const bool block = y >= blockY && y < blockY + 600 && x >= 1400 && x < 2200;
      // Bars win over the block, and the block over the gradient. The gradient peaks at 225 + 30 *
      // 2479 / 2480 = 254 in whole numbers, so it fits a byte.
      p[0] = bar ? 20 : block ? 200 : uint8_t(225 + 30 * x / w);
      p[1] = bar ? 25 : block ? 60 : uint8_t(230 + 25 * y / h);
      p[2] = bar ? 30 : block ? 40 : 240;
    }
  KxBase_SetImageDpi(image, 300, 300);
  return page;
}

// Answers 0 when the file cannot be opened, so an unreadable output shows up in the table instead
// of stopping the run.
uint32_t pageCount(const QString& file) {
  KxImgFmtReader reader = nullptr;
  uint32_t pages = 0;
  if (KxImgFmt_OpenImageReader(QFile::encodeName(file).constData(), 0, &reader) != 0) return 0;
  KxImgFmt_GetImagePageCount(reader, &pages);
  KxImgFmt_CloseImageReader(reader);
  return pages;
}

// Median wall time of runs, in seconds; each run starts without the output.
double median(int runs, const QString& output, const std::function<bool()>& run) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    // Removed before the clock starts, so deleting is not timed and an old file cannot pass for
    // this run's result.
    if (!output.isEmpty()) QFile::remove(output);
    const auto start = Clock::now();
    if (!run()) {
      std::fprintf(stderr, "failed: %s\n", qPrintable(output));
      std::exit(1);
    }
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  // With an even number of runs this is the upper of the two middle times: index 2 of 4.
  return times[times.size() / 2];
}

// The measured time of an outside tool includes starting the shell and the process. Anything but
// exit status 0 counts as failure, which makes `median` end the program.
bool shell(const QString& command) { return std::system(command.toLocal8Bit().constData()) == 0; }

QString quoted(const QStringList& files) {
  QStringList out;
  for (const QString& file : files) out << "'" + file + "'";
  return out.join(' ');
}

// Writes "ours" plus the suffix into the folder. `main` builds the same path for removing the old
// output and counting pages, so the name must be changed in both places.
bool exportTo(const QString& folder, const QString& suffix, const QStringList& files) {
  ExportJob job;
  job.folder = folder + "/";
  job.name = "ours";
  job.suffix = suffix;
  job.saveAsMulti = true;
  job.param = SaveParam{80, 1, 1, 80, false};  // JPEG 80; LZW for colour TIFF pages
  job.files = files;
  // Stays 0, so nothing interrupts the export.
  const std::atomic<int> stop{0};
  return exportPages(job, stop, [](int) {}) == 0;
}

// The rate uses the number of pages asked for, while the last column is counted from the file
// itself, so a file that came out short is visible.
void row(const char* what, int pages, double seconds, const QString& output) {
  std::printf("| %s | %.2f | %.1f | %u |\n", what, seconds, pages / seconds, pageCount(output));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER [PAGES] [RUNS]\n", argv[0]);
    return 2;
  }
  const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  const int pages = argc > 2 ? std::atoi(argv[2]) : 20;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
  QDir().mkpath(folder);

  // The same pages as JPEG files (quality 85) and as LZW TIFF files.
  QStringList jpegs, tiffs;
  const KxImgFmtSaveInfo save{85, 5, 80};
  for (int n = 0; n < pages; ++n) {
    const OwnedImage page = a4Page(n);
    // Padded to three digits: page 7 becomes "page007".
    const QString base = folder + QString("/page%1").arg(n, 3, 10, QChar('0'));
    jpegs << base + ".jpg";
    tiffs << base + ".tif";
    // The null check comes first, so a page that could not be made is never passed to the writer.
    if (!page || KxImgFmt_SaveImage(page.get(), 0, &save, QFile::encodeName(jpegs.last()).constData()) != 0 ||
        KxImgFmt_SaveImage(page.get(), 0, &save, QFile::encodeName(tiffs.last()).constData()) != 0) {
      std::fprintf(stderr, "cannot write the pages in %s\n", qPrintable(folder));
      return 1;
    }
  }

  std::printf("| %d A4 300 dpi colour pages, median of %d | seconds | pages/s | pages in the file |\n", pages, runs);
  std::printf("|---|---|---|---|\n");
  const QString ourPdf = folder + "/ours.pdf", theirPdf = folder + "/img2pdf.pdf";
  // `median` has finished by the time `row` opens the file, so the count belongs to the last run's
  // output.
  row("export, JPEG files into one PDF", pages, median(runs, ourPdf, [&] { return exportTo(folder, ".pdf", jpegs); }),
      ourPdf);
  row("img2pdf, the same JPEG files", pages,
      median(runs, theirPdf, [&] { return shell("img2pdf -o '" + theirPdf + "' " + quoted(jpegs)); }), theirPdf);
  const QString ourTiff = folder + "/ours.tif", theirTiff = folder + "/tiffcp.tif";
  row("export, LZW TIFF files into one LZW TIFF", pages,
      median(runs, ourTiff, [&] { return exportTo(folder, ".tif", tiffs); }), ourTiff);
  row("tiffcp -c lzw, the same TIFF files", pages,
      median(runs, theirTiff, [&] { return shell("tiffcp -c lzw " + quoted(tiffs) + " '" + theirTiff + "'"); }),
      theirTiff);
  // Where the TIFF export's time goes: reading the pages alone.
  const double reading = median(runs, QString(), [&] {
    for (const QString& file : tiffs) {
      KxImgFmtLoadInfo info{};
      KxImage image = nullptr;
      if (KxImgFmt_LoadImage(QFile::encodeName(file).constData(), 0, &info, 0, KXBASE_IMGORIGIN_TOP, &image) != 0)
        return false;
      // Each image is released before the next is loaded, so memory does not grow with the number
      // of pages.
      KxBase_DestroyImage(image);
    }
    return true;
  });
  std::printf("| of which reading the LZW TIFF files | %.2f | %.1f | |\n", reading, pages / reading);
  // Uses the same output path as the earlier TIFF row; `median` removes that file first, and its
  // row is already printed.
  row("export, JPEG files into one LZW TIFF", pages,
      median(runs, ourTiff, [&] { return exportTo(folder, ".tif", jpegs); }), ourTiff);
  return 0;
}
