// Tests of multiple rotation (files turned in place, judged by identify) and of the image information rows and window; screenshots.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTreeWidget>

#include <initializer_list>

#include "KxImgFmt.h"
#include "dialogs/Dialog_ImageInfo.h"
#include "dialogs/Dialog_MultiRotate.h"
#include "dialogs/Dialog_MultiRotateImageFile.h"
#include "dialogs/image_info_rows.h"
#include "dialogs/rotate_files.h"
#include "export/tests/progress_modal.h"
#include "image_files.h"
#include "saving/image_saving.h"
#include "screenshot.h"

namespace {

// Turns image files written on the spot and compares their sizes, resolutions and bytes before and
// after, then checks the text rows and the window of the image information. A rotation test on
// files starts from a fresh folder, fills it, runs rotateFiles directly or through its dialog, and
// reads the result back with the external identify command, which must be on the path. Files that
// have to stay untouched are compared byte by byte. The folder path ends in a slash here, so file
// names are appended to it directly.
QString freshFolder(const QString& name) {
  const QString path = QDir::tempPath() + "/" + name + "/";
  QDir(path).removeRecursively();
  QDir().mkpath(path);
  return path;
}

// Runs the command with a format string and returns what it prints: %w and %h give the pixel size,
// %x and %y the resolution. It waits up to 30 seconds. The check is an EXPECT because ASSERT does
// not compile in a function that returns a value.
QString identify(const QString& format, const QString& file) {
  QProcess process;
  process.start("identify", {"-format", format, file});
  EXPECT_TRUE(process.waitForFinished(30000));
  return QString::fromUtf8(process.readAllStandardOutput());
}

// Writes a one-page image with its own resolution for each axis. No pixels are set here, so the
// tests judge sizes, resolutions and bytes, not the picture.
bool writePage(const QString& file, uint32_t w, uint32_t h, uint32_t xDpi, uint32_t yDpi) {
  KxImage image = nullptr;
  if (KxBase_CreateImage(w, h, KXBASE_IMGTYPE_RGB, KXBASE_IMGORIGIN_TOP, &image) != 0) return false;
  KxBase_SetImageDpi(image, xDpi, yDpi);
  const int code = KxImgFmt_SaveImage(image, 0, nullptr, file.toUtf8().constData());
  // The save code is kept first and returned afterwards, so the image is released on failure too.
  KxBase_DestroyImage(image);
  return code == 0;
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray bytes(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Stays false for the whole program, and the runs that get it go on to their end or to the first
// error.
const std::atomic<bool> kRun{false};

// A quarter turn swaps width and height (60 x 40 becomes 40 x 60), but the horizontal resolution
// stays 300 and the vertical 200. Unequal values are needed here, since equal ones would hide a
// swap.
TEST(MultiRotate, QuarterTurnKeepsEachAxisResolutionAndSkipsMultiPageFiles) {
  const QString dir = freshFolder("turn");
  ASSERT_TRUE(writePage(dir + "a.jpg", 60, 40, 300, 200));
  // Two pages make this the file to be skipped, and it stands between two others so that the run
  // must go on past it.
  ASSERT_TRUE(apptest::writeTiffPages(dir + "m.tif", {{30, 30}, {40, 40}}));
  ASSERT_TRUE(writePage(dir + "c.tif", 50, 20, 300, 200));
  const QByteArray multiBefore = bytes(dir + "m.tif");
  // The resolution is taken in the tool's own wording, so the later comparison does not depend on
  // how it prints numbers or units.
  const QString dpiBefore = identify("%x,%y", dir + "a.jpg");
  QStringList saved;
  const int code = rotateFiles({dir + "a.jpg", dir + "m.tif", dir + "c.tif"}, 0, kRun, [](int) {},
                               [&saved](const QString& f) { saved << f; });
  EXPECT_EQ(code, 0);
  // A skipped file is no error: the code is 0, and the file is simply not reported as saved.
  EXPECT_EQ(saved, QStringList({dir + "a.jpg", dir + "c.tif"}));
  EXPECT_EQ(identify("%w,%h", dir + "a.jpg"), "40,60");
  EXPECT_EQ(identify("%x,%y", dir + "a.jpg"), dpiBefore);
  EXPECT_TRUE(dpiBefore.startsWith("300") && dpiBefore.contains(",200")) << dpiBefore.toStdString();
  // The first five characters are the size, "20,50"; the resolution after them is compared on the
  // next line.
  EXPECT_EQ(identify("%w,%h,%x,%y", dir + "c.tif").left(5), "20,50");
  EXPECT_EQ(identify("%x,%y", dir + "c.tif"), identify("%x,%y", dir + "a.jpg"));
  EXPECT_EQ(bytes(dir + "m.tif"), multiBefore);
  EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 3);  // no temporary file left
}

// Files are handled in order and the first failure ends the run: a.jpg is already turned and stays
// so, gone.jpg fails, and c.jpg is never reached.
TEST(MultiRotate, MissingFileStopsTheRunAndLaterFilesStayUntouched) {
  const QString dir = freshFolder("missing");
  ASSERT_TRUE(writePage(dir + "a.jpg", 60, 40, 300, 300));
  ASSERT_TRUE(writePage(dir + "c.jpg", 60, 40, 300, 300));
  const QByteArray later = bytes(dir + "c.jpg");
  const int code = rotateFiles({dir + "a.jpg", dir + "gone.jpg", dir + "c.jpg"}, 2, kRun, [](int) {},
                               [](const QString&) {});
  EXPECT_NE(code, 0);
  EXPECT_EQ(identify("%w,%h", dir + "a.jpg"), "40,60");
  EXPECT_EQ(bytes(dir + "c.jpg"), later);

  // The window reports it, and refreshes only the turned file.
  ASSERT_TRUE(writePage(dir + "d.jpg", 60, 40, 300, 300));
  // Set up before exec(), which does not return until the window closes. The expected text uses
  // the code from the direct run above, since both runs fail on a missing file.
  exporttest::answerProgressThenBox("tip", "multirotate operation failed: " + errorCodeText(code));
  Dialog_MultiRotateImageFile dialog({dir + "d.jpg", dir + "gone.jpg"}, 1);
  // The spy has to be connected before exec(), or it would miss signals sent during the run.
  QSignalSpy refreshed(&dialog, &Dialog_MultiRotateImageFile::refreshImageFile);
  dialog.exec();
  EXPECT_TRUE(apptest::modalsAnswered());
  EXPECT_EQ(refreshed.size(), 1);
  // Rotation 1 keeps 60 x 40, where 0 and 2 swap the sides, so the size alone does not show that
  // the file was handled; the single signal does.
  EXPECT_EQ(identify("%w,%h", dir + "d.jpg"), "60,40");
}

// The members follow each click at once, without OK. The rotation id 2 is the value the test above
// passes to rotateFiles.
TEST(MultiRotate, ChoiceDialogGivesTheClickedIds) {
  Dialog_MultiRotate dialog;
  EXPECT_EQ(dialog.rotation, 0);
  EXPECT_EQ(dialog.pageSet, 0);
  dialog.findChild<QAbstractButton*>("rbtn_anticlockwise")->click();
  dialog.findChild<QAbstractButton*>("rbtn_oddPage")->click();
  EXPECT_EQ(dialog.rotation, 2);
  EXPECT_EQ(dialog.pageSet, 3);
}

TEST(ImageInfo, Rows) {
  struct SizeCase {
    qint64 bytes;
    const char* text;
  };
  // Exactly 1024 is still shown in bytes. 1268736 / 1048576 is 1.2099, shown as 1.21 MB, and the
  // exact count follows in brackets with separators.
  for (const SizeCase& c : {SizeCase{999, "999.00 B (999)"}, SizeCase{1024, "1024.00 B (1,024)"},
                            SizeCase{1268736, "1.21 MB (1,268,736)"}, SizeCase{1572864, "1.50 MB (1,572,864)"},
                            SizeCase{0, "0.00 B (0)"}})
    EXPECT_EQ(fileSizeText(c.bytes), c.text);
  // 2480 pixels at 300 per inch are 8.267 inches, and times 2.54 that is 21.00 cm. Each axis uses
  // its own resolution.
  EXPECT_EQ(printSizeText(2480, 3508, 300, 300), "21.00 x 29.70 cm, 8.27 x 11.69 inches");
  // A resolution of zero gives a size of zero for that axis only; the other is still worked out.
  EXPECT_EQ(printSizeText(2480, 3508, 0, 300), "0.00 x 29.70 cm, 0.00 x 11.69 inches");
  EXPECT_EQ(pixelDepth(KXBASE_IMGTYPE_BINARY), 1);
  EXPECT_EQ(pixelDepth(KXBASE_IMGTYPE_GRAY), 8);
  EXPECT_EQ(pixelDepth(KXBASE_IMGTYPE_BGR), 24);
  EXPECT_EQ(pixelDepth(KXBASE_IMGTYPE_RGBA), 32);
  // The result is as long as the list of keys: surplus values are cut off and missing ones filled
  // with the given word.
  EXPECT_EQ(fitValuesToKeys({"a", "b"}, {"1", "2", "3"}, "None"), QStringList({"1", "2"}));
  EXPECT_EQ(fitValuesToKeys({"a", "b", "c"}, {"1"}, "None"), QStringList({"1", "None", "None"}));
}

// The file branch has two names and one value, so its second row shows "None". The other has one
// name and two values, so "extra" gets no row.
TEST(ImageInfo, WindowShowsBothBranches) {
  Dialog_ImageInfo dialog({"File name", "File size"}, {"scan"}, {"Width"}, {"2480", "extra"});
  auto* tree = dialog.findChild<QTreeWidget*>("treeWidget");
  ASSERT_TRUE(tree);
  // The checks below use items 0 and 1 directly, so the test must stop here if either is absent.
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), "File");
  EXPECT_EQ(tree->topLevelItem(0)->child(1)->text(1), "None");
  EXPECT_EQ(tree->topLevelItem(1)->childCount(), 1);
  EXPECT_TRUE(tree->topLevelItem(1)->isExpanded());
  EXPECT_TRUE(tree->isHeaderHidden());
}

TEST(RotationAndInfo, Screenshots) {
  for (const QString language : {"english", "chinese"}) {
    EXPECT_TRUE(dialogtest::screenshot("Dialog_MultiRotate", language, [] { return std::make_unique<Dialog_MultiRotate>(); }));
    EXPECT_TRUE(dialogtest::screenshot("Dialog_ImageInfo", language, [] {
      // The names as the main window hands them: translated in its own context.
      const auto names = [](std::initializer_list<const char*> sources) {
        QStringList texts;
        // The lookup happens while the dialog is being built, when screenshot() has already
        // installed the language.
        for (const char* source : sources) texts << QCoreApplication::translate("MainWindow", source);
        return texts;
      };
      // Six names meet six values and eight meet eight, so no row of the picture is filled with
      // "None".
      auto d = std::make_unique<Dialog_ImageInfo>(
          names({"File name", "File path", "File size", "Creation date/time", "Modified date/time",
                 "Accessed date/time"}),
          QStringList{"scan", "/home/u/Documents/scan.jpg", fileSizeText(1268736), "2026-12-18 05:00:00",
                      "2026-12-18 05:00:00", "2026-12-18 05:00:00"},
          names({"Format", "Width", "Height", "depth", "Color model", "DPI", "Print size", "Frame"}),
          QStringList{"jpg", "2480", "3508", "24", QCoreApplication::translate("MainWindow", "Color"), "300 x 300",
                      printSizeText(2480, 3508, 300, 300), "0"});
      // Sized before it is handed over, because screenshot() shows the widget at the size it
      // brings along.
      d->resize(600, 400);
      return d;
    }));
  }
}

}  // namespace
