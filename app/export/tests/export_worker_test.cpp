// Tests of the export run and its progress window on real files, judged by pdfinfo, qpdf, pdfimages, tiffinfo and identify.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>

#include "export/Dialog_ExportImageFile.h"
#include "export/export_worker.h"
#include "image_files.h"
#include "modal_driver.h"
#include "progress_modal.h"

namespace {

// Runs exports on small pictures written for each test and lets outside programs judge the
// results, so a fault shared by the writer and its own reader would still show. Most tests call
// exportPages directly and look at its code and the files left behind; two go through
// Dialog_ExportImageFile to cover the window, its stop button and its result box. Sources and
// results lie in separate folders under the temporary directory, emptied at the start, because
// several tests compare a complete folder listing. The folder path ends in "/", as ExportJob
// requires, and file names are appended to it directly.
QString freshFolder(const QString& name) {
  const QString path = QDir::tempPath() + "/" + name + "/";
  QDir(path).removeRecursively();
  QDir().mkpath(path);
  return path;
}

// The program's standard output; a test failure when it does not exit 0.
QString run(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  // Gives the program 30 seconds. The checks do not end the function, so the caller still gets
  // whatever output there was, and its own comparison fails as well.
  EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
  EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

// Reads the count from the "Pages:" line of pdfinfo; -1 when there is none, which no expected
// count can equal.
int pdfPages(const QString& file) {
  for (const QString& line : run("pdfinfo", {file}).split('\n'))
    if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
  return -1;
}

// The four save parameters, 80, 1, 1 and 80, are the same ones the window tests pass to their
// constructor, so both roads export alike.
ExportJob job(const QString& folder, const QString& name, const QString& suffix, bool multi,
              const QStringList& files) {
  ExportJob j;
  j.folder = folder;
  j.name = name;
  j.suffix = suffix;
  j.saveAsMulti = multi;
  j.param.jpegQuality = 80;
  j.param.tiffCompBW = 1;
  j.param.tiffCompClr = 1;
  j.param.tiffQuality = 80;
  j.files = files;
  return j;
}

// A stop flag that stays 0, for the runs that go to their end.
const std::atomic<int> kRun{0};
void noProgress(int) {}

// Two three-page TIFF files of 300 dpi pages (the helper's resolution).
QStringList twoTiffs(const QString& folder) {
  const QStringList files{folder + "a.tif", folder + "b.tif"};
  // Widths and heights grow by 10 from page to page and on into the second file, so a page's size
  // tells its place in the joined order. The second file differs in resolution, 150 against 300
  // dpi.
  EXPECT_TRUE(apptest::writeTiffPages(files[0], {{200, 300}, {210, 310}, {220, 320}}, 300));
  EXPECT_TRUE(apptest::writeTiffPages(files[1], {{230, 330}, {240, 340}, {250, 350}}, 150));
  return files;
}

TEST(ExportWorker, TwoThreePageTiffsBecomeOneSixPagePdf) {
  const QString out = freshFolder("pdf");
  const QStringList files = twoTiffs(freshFolder("pdfsrc"));
  ASSERT_EQ(exportPages(job(out, "joined", ".pdf", true, files), kRun, noProgress), 0);
  const QString pdf = out + "joined.pdf";
  EXPECT_EQ(pdfPages(pdf), 6);
  run("qpdf", {"--check", pdf});
  // Each page's picture keeps its size and resolution; pdfimages -list rows:
  // page num type width height color comp bpc enc interp object ID x-ppi y-ppi ...
  const QStringList rows = run("pdfimages", {"-list", pdf}).split('\n', Qt::SkipEmptyParts).mid(2);
  // The two heading lines of the listing are already dropped, leaving one row for each page's
  // picture.
  ASSERT_EQ(rows.size(), 6);
  for (int i = 0; i < 6; ++i) {
    const QStringList cols = rows[i].simplified().split(' ');
    EXPECT_EQ(cols[0].toInt(), i + 1);
    // Page i is 200 + 10 * i wide: the first page of the second file, i = 3, is 230. "object ID"
    // fills two columns, so the resolutions stand in columns 12 and 13.
    EXPECT_EQ(cols[3].toInt(), 200 + 10 * i) << rows[i].toStdString();
    EXPECT_EQ(cols[4].toInt(), 300 + 10 * i) << rows[i].toStdString();
    EXPECT_EQ(cols[12].toInt(), i < 3 ? 300 : 150) << rows[i].toStdString();
    EXPECT_EQ(cols[13].toInt(), i < 3 ? 300 : 150) << rows[i].toStdString();
  }
}

TEST(ExportWorker, StopDuringTheSecondFileLeavesTheFirstFilesPages) {
  const QString out = freshFolder("stop");
  const QStringList files = twoTiffs(freshFolder("stopsrc"));
  std::atomic<int> stop{0};
  const int code = exportPages(job(out, "part", ".pdf", true, files), stop, [&stop](int index) {
    // progress is called before the file is read, so the flag is up before any page of the second
    // file is taken. That makes the count exactly 3 here, and a stopped run still answers 0.
    if (index == 1) stop = 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(pdfPages(out + "part.pdf"), 3);
  run("qpdf", {"--check", out + "part.pdf"});
}

TEST(ExportWorker, MultiPageTiffHoldsEveryPage) {
  const QString out = freshFolder("tif");
  const QStringList files = twoTiffs(freshFolder("tifsrc"));
  ASSERT_EQ(exportPages(job(out, "all", ".tif", true, files), kRun, noProgress), 0);
  // tiffinfo prints this line once for each page of the file.
  EXPECT_EQ(run("tiffinfo", {out + "all.tif"}).count("TIFF Directory at offset"), 6);
}

TEST(ExportWorker, GifCanvasIsTheLargestPage) {
  const QString out = freshFolder("gif");
  const QString src = freshFolder("gifsrc");
  // No page is 300 by 250: the width comes from this one and the height from the 120 by 250 page,
  // so the canvas must take the largest of each separately. The format prints the canvas once per
  // frame, hence three equal pairs.
  ASSERT_TRUE(apptest::writeTiffPages(src + "a.tif", {{300, 100}}));
  ASSERT_TRUE(apptest::writeTiffPages(src + "b.tif", {{120, 250}, {80, 80}}));
  ASSERT_EQ(exportPages(job(out, "anim", ".gif", true, {src + "a.tif", src + "b.tif"}), kRun, noProgress), 0);
  EXPECT_EQ(run("identify", {"-format", "%W,%H;", out + "anim.gif"}), "300,250;300,250;300,250;");
}

TEST(ExportWorker, OneFilePerPageNames) {
  const QString src = freshFolder("namesrc");
  QStringList singles;
  for (int i = 0; i < 3; ++i) {
    singles << src + QString("s%1.jpg").arg(i);
    // Widths 50, 51 and 52 mark the order, so page003.jpg must be 52 wide.
    ASSERT_TRUE(apptest::writeJpeg(singles.last(), {50 + i, 40}));
  }
  const QString three = freshFolder("three");
  ASSERT_EQ(exportPages(job(three, "page", ".jpg", false, singles), kRun, noProgress), 0);
  EXPECT_EQ(QDir(three).entryList(QDir::Files), QStringList({"page001.jpg", "page002.jpg", "page003.jpg"}));
  EXPECT_EQ(run("identify", {"-format", "%w", three + "page003.jpg"}), "52");

  const QString one = freshFolder("one");
  // A single page keeps the plain name; the number is added only when there are several.
  ASSERT_EQ(exportPages(job(one, "page", ".png", false, singles.mid(0, 1)), kRun, noProgress), 0);
  EXPECT_EQ(QDir(one).entryList(QDir::Files), QStringList({"page.png"}));

  // One file of three pages: every page its own name, none replacing another.
  const QString pages = freshFolder("pages");
  ASSERT_TRUE(apptest::writeTiffPages(src + "m.tif", {{60, 60}, {70, 70}, {80, 80}}));
  // One source file, yet three numbered names: numbering goes by pages and not by files.
  ASSERT_EQ(exportPages(job(pages, "p", ".bmp", false, {src + "m.tif"}), kRun, noProgress), 0);
  EXPECT_EQ(QDir(pages).entryList(QDir::Files), QStringList({"p001.bmp", "p002.bmp", "p003.bmp"}));
}

TEST(ExportWorker, UnreadableSourceEndsTheRunAndKeepsEarlierFiles) {
  const QString src = freshFolder("badsrc");
  ASSERT_TRUE(apptest::writeJpeg(src + "good.jpg", {40, 40}));
  // The file exists and opens, so the failure comes from its content and not from a missing path.
  QFile bad(src + "bad.jpg");
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not a picture at all");
  bad.close();
  const QString out = freshFolder("badout");
  // A good file follows the bad one. Only x001.jpg may exist afterwards, which shows both that the
  // first page was written before the failure and that the run did not skip ahead to the third
  // file.
  const int code = exportPages(job(out, "x", ".jpg", false, {src + "good.jpg", src + "bad.jpg", src + "good.jpg"}),
                               kRun, noProgress);
  EXPECT_NE(code, 0);
  EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList({"x001.jpg"}));

  // The window reports it with the code's text.
  const QString expected = "export failed: " + errorCodeText(code);
  // No translators are installed in this test, so the window's texts are the untranslated ones.
  exporttest::answerProgressThenBox("tip", expected);
  Dialog_ExportImageFile dialog(freshFolder("badout2"), "x", ".jpg", false, 80, 1, 1, 80, false,
                                {src + "good.jpg", src + "bad.jpg"});
  dialog.exec();
  EXPECT_TRUE(apptest::modalsAnswered());
  // The run behind the window keeps the page written before the failure too.
  EXPECT_TRUE(QFile::exists(QDir::tempPath() + "/badout2/x001.jpg"));
}

TEST(ExportWorker, WindowStoppedDuringTheSecondFileGivesAValidPartialFile) {
  const QStringList files = twoTiffs(freshFolder("winsrc"));
  const QString out = freshFolder("win");
  // A stopped run is reported as a success, since the pages gathered so far are written.
  exporttest::answerProgressThenBox("tip", "export succeed");
  {
    Dialog_ExportImageFile dialog(out, "stopped", ".pdf", true, 80, 1, 1, 80, false, files);
    auto* stop = dialog.findChild<QPushButton*>("pushButton");
    ASSERT_TRUE(stop);
    // The user presses "stop" once the second file is under way.
    QObject::connect(&dialog, &Dialog_ExportImageFile::updateProgress, stop,
                     [stop](int index) {
                       if (index == 1) stop->click();
                     },
                     Qt::QueuedConnection);
    dialog.exec();
  }
  EXPECT_TRUE(apptest::modalsAnswered());
  const int pages = pdfPages(out + "stopped.pdf");
  // The click is queued to the window's thread while the export goes on, so how many pages of the
  // second file get in depends on timing: at least the first file's 3, at most all 6.
  EXPECT_GE(pages, 3);
  EXPECT_LE(pages, 6);
  run("qpdf", {"--check", out + "stopped.pdf"});
}

}  // namespace
