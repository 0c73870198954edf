// The scan commands of the main window over the real road: the application library, our TWAIN manager, the data source, the SANE library, the driver and an emulated scanner.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "KxImgFmt.h"
#include "config/app_config.h"
#include "dialogs/aquire_into_schemes.h"
#include "main_window_probe.h"
#include "mainwindow/MainWindow.h"
#include "modal_driver.h"
#include "saved_scheme.h"
#include "scan_road.h"
#include "scanimage_pages.h"
#include "scanning/scan_checks.h"
#include "startup/language.h"
#include "thumbnails/KxImgThumb.h"

namespace {

using apptest::answerNextMessageBox;
using apptest::clickButton;
using apptest::modalsAnswered;
using apptest::onNextModal;
using ds_test::page;
using namespace scanroad;

// A page already in the strip before a scan.
QString addEarlierPage(MainWindow& window) {
  const QString file = QDir::homePath() + "/earlier.png";
  QImage picture(40, 30, QImage::Format_RGB888);
  picture.fill(Qt::white);
  picture.save(file);
  window.findChild<KxImgThumb*>()->addItem(file, false);
  return file;
}

QString statusText(MainWindow& window) { return window.findChild<QLabel*>("lbl_devSts")->text(); }

// The program's page file (its first page) as top-down RGB rows.
page loadPage(const QString& file) {
  const std::vector<page> pages = loadPages(file);
  return pages.empty() ? page{} : pages.front();
}

// The page as the cache keeps it: JPEG at quality 100, read back.
page asCacheJpeg(const page& p, const QString& file) {
  const KxImageInfo info{static_cast<uint32_t>(p.width), static_cast<uint32_t>(p.height),
                         p.channels == 1 ? KXBASE_IMGTYPE_GRAY : KXBASE_IMGTYPE_RGB,
                         static_cast<uint32_t>(p.width * p.channels), KXBASE_IMGORIGIN_TOP};
  KxImage image = nullptr;
  if (KxBase_CreateImageFromData(p.pixels.data(), &info, nullptr, 0, 0, &image)) return {};
  const KxImgFmtSaveInfo save{100, 5, 0};
  const int rc = KxImgFmt_SaveImage(image, 0, &save, file.toUtf8().constData());
  KxBase_DestroyImage(image);
  return rc ? page{} : loadPage(file);
}

// Root mean square difference over every sample; -1 when the sizes differ.
double rmse(const page& a, const page& b) {
  if (a.width != b.width || a.height != b.height || a.channels != b.channels || a.pixels.empty()) return -1;
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    const double d = double(a.pixels[i]) - double(b.pixels[i]);
    sum += d * d;
  }
  return std::sqrt(sum / double(a.pixels.size()));
}

// The page as gray levels, its first sample of each pixel (a page read back as RGB).
page asGray(const page& p) {
  if (p.channels == 1) return p;
  page gray{p.width, p.height, 1, {}};
  for (size_t i = 0; i < p.pixels.size(); i += size_t(p.channels)) gray.pixels.push_back(p.pixels[i]);
  return gray;
}

QString run(const QString& program, const QStringList& arguments) {
  QProcess p;
  p.start(program, arguments);
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

TEST_F(ScanRoad, ACancelledSourceListLeavesNoSource) {
  plug(ds_test::fremo_device(1, false));
  MainWindow window("english");
  ASSERT_TRUE(MainWindowProbe::devUser(window)) << "the remembered source opens at start";
  EXPECT_TRUE(statusText(window).startsWith("Device ")) << statusText(window).toStdString();
  onNextModal([](QWidget* list) {
    QTest::mouseClick(list->findChild<QPushButton*>("pushButton_Cancel"), Qt::LeftButton);
  });
  trigger(window, "act_selectDevice");
  EXPECT_TRUE(modalsAnswered());
  EXPECT_FALSE(MainWindowProbe::devUser(window));
  EXPECT_EQ(statusText(window), "Please go to 'Menu Bar ->Scan' to select a device");
  EXPECT_TRUE(MainWindowProbe::canClose(window));
  EXPECT_TRUE(window.isEnabled());

  // Chosen again: open, named in the status bar.
  onNextModal([](QWidget* list) {
    QTest::mouseClick(list->findChild<QPushButton*>("pushButton_OK"), Qt::LeftButton);
  });
  trigger(window, "act_selectDevice");
  EXPECT_TRUE(modalsAnswered());
  ASSERT_TRUE(MainWindowProbe::devUser(window));
  EXPECT_EQ(statusText(window), "Device " + MainWindowProbe::devUser(window)->getDSDeviceName() + " is open");
}

// Yes to "continue" in single-sheet mode scans exactly one more sheet; "Do
// NOT clear" appends to the pages there are.
TEST_F(ScanRoad, SingleSheetsOneAtATimeAppendedWhenNotCleared) {
  plug(ds_test::fremo_device(4, true));
  MainWindow window("english");
  const QString earlier = addEarlierPage(window);
  onNextModal([](QWidget* box) { clickButton(box, QDialogButtonBox::NoRole); });  // "Do NOT clear"
  armPass(QMessageBox::Yes);
  armPass(QMessageBox::No);
  trigger(window, "act_acquireSingle");
  ASSERT_TRUE(scansAnswered());
  const QStringList pages = MainWindowProbe::pages(window);
  ASSERT_EQ(pages.size(), 1 + 2 * 2) << "two sheets, both sides";
  EXPECT_EQ(pages.first(), earlier);
  for (const QString& file : pages.mid(1)) EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
  EXPECT_FALSE(MainWindowProbe::scanning(window));
}

// Each check of each scan command, in order: with every check failing, the
// command stops at the first; that one mended, at the next; with all mended
// the scan runs.
enum class Check { Cache, Space, Scanning, Clear, Dialog, AquireInto, Position };

struct CheckRow {
  const char* command;
  std::vector<Check> order;
};

class CheckOrder : public ScanRoad, public ::testing::WithParamInterface<CheckRow> {
 protected:
  // A folder under a regular file cannot be made, whoever runs the test.
  QString blocked(const QString& name) {
    QFile(QDir::homePath() + "/file").open(QIODevice::WriteOnly);
    return QDir::homePath() + "/file/" + name + "/";
  }
  void storeSchemeFolder(const QString& folder) {
    AquireIntoScheme scheme;
    scheme.aquireIntoPath = folder;
    // The stored current scheme, and the default scheme the dialog saves.
    saveAquireIntoScheme("aquire", scheme);
    saveAquireIntoScheme("default scheme", scheme);
  }
  void fail(MainWindow& window, Check check) {
    switch (check) {
      case Check::Cache: setConfigString("save", "cachePath", blocked("Cache")); break;
      case Check::Space: setFreeSpaceProbe([](const QString&) { return qint64(512) << 20; }); break;
      case Check::Scanning: MainWindowProbe::scanning(window) = true; break;
      case Check::Clear: addEarlierPage(window); break;
      case Check::AquireInto: storeSchemeFolder(blocked("Into")); break;
      case Check::Dialog:
      case Check::Position: break;
    }
  }
  void mend(MainWindow& window, Check check) {
    switch (check) {
      case Check::Cache: setConfigString("save", "cachePath", QDir::homePath() + "/Cache/"); break;
      case Check::Space: setFreeSpaceProbe([](const QString&) { return qint64(2) << 30; }); break;
      case Check::Scanning: MainWindowProbe::scanning(window) = false; break;
      case Check::AquireInto: storeSchemeFolder(QDir::homePath() + "/Into/"); break;
      case Check::Clear:
      case Check::Dialog:
      case Check::Position: break;
    }
  }
  // The answer of a check that asks: refusing (failing) or passing.
  void arm(Check check, bool passing) {
    switch (check) {
      case Check::Cache:
        if (!passing)
          answerNextMessageBox("error", "cache path folder limit:" + blocked("Cache"), QMessageBox::Ok);
        break;
      case Check::Space:
        if (passing) break;  // room enough: no question
        answerNextMessageBox("tips", "Detected that there is less than 1GB of disk space. Do you want to continue?",
                             QMessageBox::No);
        break;
      case Check::Scanning: break;
      case Check::Clear:
        onNextModal([passing](QWidget* box) {
          EXPECT_EQ(box->windowTitle(), "Question");
          clickButton(box, passing ? QDialogButtonBox::NoRole : QDialogButtonBox::RejectRole);
        });
        break;
      case Check::Dialog:
        onNextModal([passing](QWidget* dialog) {
          EXPECT_EQ(dialog->objectName(), "Dialog_AquireInto");
          QTest::mouseClick(dialog->findChild<QPushButton*>(passing ? "pushButton_okAndScan" : "pushButton_Cancel"),
                            Qt::LeftButton);
        });
        break;
      case Check::AquireInto:
        if (!passing)
          answerNextMessageBox("error", "aquireinto folder limit:" + blocked("Into"), QMessageBox::Ok);
        break;
      case Check::Position:
        onNextModal([passing](QWidget* dialog) {
          EXPECT_EQ(dialog->objectName(), "Dialog_InsertIndex");
          clickButton(dialog, passing ? QDialogButtonBox::AcceptRole : QDialogButtonBox::RejectRole);
        });
        break;
    }
  }
  void start(MainWindow& window, const char* command) {
    if (QString(command) == "AcquireInto2") {
      MainWindowProbe::acquireInto2(window);
    } else {
      trigger(window, command);
    }
  }
};

// A check that passes without asking (space with room, a folder that can be
// made) is not armed; the space check is armed while it still fails only.
TEST_P(CheckOrder, EachCheckInTurn) {
  const CheckRow& row = GetParam();
  plug(ds_test::fremo_device(1, false));
  MainWindow window("english");
  ASSERT_TRUE(MainWindowProbe::devUser(window));
  // The space check would pass in any later mended state only by room.
  for (Check c : {Check::Cache, Check::Space, Check::Scanning, Check::Clear, Check::AquireInto}) fail(window, c);
  for (size_t failing = 0; failing <= row.order.size(); ++failing) {
    SCOPED_TRACE(testing::Message() << row.command << " with " << failing << " checks mended");
    for (size_t i = 0; i < failing; ++i) arm(row.order[i], true);
    if (failing < row.order.size()) {
      arm(row.order[failing], false);
    } else {
      armPass(QMessageBox::No);
    }
    start(window, row.command);
    ASSERT_TRUE(failing < row.order.size() ? modalsAnswered() : scansAnswered());
    if (failing < row.order.size()) {
      EXPECT_EQ(MainWindowProbe::pages(window).size(), 1) << "no scan started";
      mend(window, row.order[failing]);
    }
  }
  EXPECT_FALSE(MainWindowProbe::scanning(window));
  EXPECT_EQ(MainWindowProbe::pages(window).size(), 3) << "the earlier page and both sides of the sheet";
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CheckOrder,
    ::testing::Values(
        CheckRow{"act_acquire", {Check::Cache, Check::Space, Check::Scanning, Check::Clear}},
        CheckRow{"act_acquireSingle", {Check::Cache, Check::Scanning, Check::Clear}},
        CheckRow{"act_acquireInto", {Check::Scanning, Check::Clear, Check::Dialog, Check::AquireInto}},
        CheckRow{"AcquireInto2", {Check::Scanning, Check::Clear, Check::AquireInto, Check::Space}},
        CheckRow{"act_insertFromScanner", {Check::Cache, Check::Scanning, Check::Position, Check::AquireInto}}),
    [](const ::testing::TestParamInfo<CheckRow>& info) { return std::string(info.param.command); });

// Acquire-into over the real road: five duplex sheets, the odd pages kept,
// two pages to a TIFF file; a sheet the feeder finds missing ends the pass,
// and the continued pass numbers on from there.
// The stored current scheme: the odd pages as TIFF files of two pages each.
AquireIntoScheme storeOddPagesTiffScheme(const QString& folder) {
  AquireIntoScheme scheme;
  scheme.aquireIntoPath = folder;
  scheme.format = 6;  // TIFF
  scheme.evenOdd = 1;
  scheme.multiFile = true;
  scheme.multiAll = false;
  scheme.multiCustom = true;
  scheme.multiPages = 2;
  saveAquireIntoScheme("aquire", scheme);
  return scheme;
}

TEST_F(ScanRoad, AcquireIntoMultiPageFilesNumberOnAcrossAContinuedPass) {
  nlohmann::json device = ds_test::fremo_device(7, true);
  const std::vector<page> expected = ds_test::scanimage_pages(ds_test::fremo_device(7, true), 14);
  ASSERT_EQ(expected.size(), 14u);
  device["paper"]["conditions"] = {{{"sheet", 6}, {"event", "no_paper"}}};
  plug(device);
  const AquireIntoScheme scheme = storeOddPagesTiffScheme(QDir::homePath() + "/Into/");
  MainWindow window("english");
  armPass(QMessageBox::Yes);
  armPass(QMessageBox::No);
  MainWindowProbe::acquireInto2(window);
  ASSERT_TRUE(scansAnswered());
  const QString folder = scheme.aquireIntoPath;
  const QStringList files{folder + "RyScan001.tif", folder + "RyScan002.tif", folder + "RyScan003.tif",
                          folder + "RyScan004.tif"};
  EXPECT_EQ(MainWindowProbe::pages(window), files);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"RyScan001.tif", "RyScan002.tif", "RyScan003.tif",
                                                              "RyScan004.tif"}));
  // Pages 1, 3, 5, 7, 9 of the first pass, then page 11 of the count (the
  // front of the seventh sheet) in the second: the count goes on across the
  // passes.
  const std::vector<std::vector<size_t>> kept{{0, 2}, {4, 6}, {8}, {12}};
  for (int f = 0; f < files.size(); ++f) {
    SCOPED_TRACE(files[f].toStdString());
    const QString info = run("tiffinfo", {files[f]});
    EXPECT_EQ(info.count("TIFF Directory at offset"), int(kept[f].size())) << info.toStdString();
    EXPECT_EQ(info.count("Compression Scheme: LZW"), int(kept[f].size())) << info.toStdString();
    const std::vector<page> pages = loadPages(files[f]);
    ASSERT_EQ(pages.size(), kept[f].size());
    for (size_t i = 0; i < pages.size(); ++i)
      EXPECT_TRUE(pages[i] == expected[kept[f][i]]) << "page " << kept[f][i] + 1 << " of scanimage's";
  }
  EXPECT_EQ(MainWindowProbe::schemeFiles(window), files);
}

// Black and white pages (the device's saved scheme) into two-page TIFF files
// with Group 4, as the save parameters choose for them: the odd pages of five
// duplex sheets give files of 2, 2 and 1 pages, each scanimage's page in
// lineart exactly.
TEST_F(ScanRoad, AcquireIntoBlackAndWhitePagesAsGroup4Tiffs) {
  const nlohmann::json device = ds_test::fremo_device(5, true);
  const std::vector<page> expected = ds_test::scanimage_pages(device, 10, "0.05", "--mode Lineart");
  ASSERT_EQ(expected.size(), 10u);
  plug(device);
  ds_test::write_saved_scheme(static_cast<unsigned>(device["product_id"].get<int>()), {{"mode", "黑白"}});
  const AquireIntoScheme scheme = storeOddPagesTiffScheme(QDir::homePath() + "/IntoBlackAndWhite/");
  setConfigInt("saveParam", "tiffCompBW", 2);  // the second choice: Group 4
  MainWindow window("english");
  armPass(QMessageBox::No);
  MainWindowProbe::acquireInto2(window);
  ASSERT_TRUE(scansAnswered());
  const QString folder = scheme.aquireIntoPath;
  const QStringList files{folder + "RyScan001.tif", folder + "RyScan002.tif", folder + "RyScan003.tif"};
  EXPECT_EQ(MainWindowProbe::pages(window), files);
  const std::vector<std::vector<size_t>> kept{{0, 2}, {4, 6}, {8}};
  for (int f = 0; f < files.size(); ++f) {
    SCOPED_TRACE(files[f].toStdString());
    const QString info = run("tiffinfo", {files[f]});
    EXPECT_EQ(info.count("TIFF Directory at offset"), int(kept[f].size())) << info.toStdString();
    EXPECT_EQ(info.count("Compression Scheme: CCITT Group 4"), int(kept[f].size())) << info.toStdString();
    EXPECT_EQ(info.count("Bits/Sample: 1"), int(kept[f].size())) << info.toStdString();
    const std::vector<page> pages = loadPages(files[f]);
    ASSERT_EQ(pages.size(), kept[f].size());
    for (size_t i = 0; i < pages.size(); ++i)
      EXPECT_TRUE(asGray(pages[i]) == expected[kept[f][i]]) << "page " << kept[f][i] + 1 << " of scanimage's";
  }
}

// A blank back side ends a batch: the next page that is not blank opens the
// next batch folder.
TEST_F(ScanRoad, ABlankPageClosesItsBatch) {
  nlohmann::json device = ds_test::fremo_device(3, true);
  device["paper"]["conditions"] = {{{"sheet", 2}, {"event", "blank_back"}}};
  plug(device);
  AquireIntoScheme scheme;
  scheme.aquireIntoPath = QDir::homePath() + "/Batches/";
  scheme.subFolderByBlank = true;
  saveAquireIntoScheme("aquire", scheme);
  MainWindow window("english");
  armPass(QMessageBox::No);
  MainWindowProbe::acquireInto2(window);
  ASSERT_TRUE(scansAnswered());
  const QString folder = scheme.aquireIntoPath;
  EXPECT_EQ(MainWindowProbe::pages(window),
            QStringList({folder + "batch1/RyScan001.jpg", folder + "batch1/RyScan002.jpg",
                         folder + "batch1/RyScan003.jpg", folder + "batch1/RyScan004.jpg",
                         folder + "batch2/RyScan005.jpg", folder + "batch2/RyScan006.jpg"}));
}

// The scanner unplugged after its third sheet: the pass ends, the pages
// written before stay in the strip and on disk, the status bar says why;
// the settings then find the device offline and the source is dropped.
TEST_F(ScanRoad, AnUnplugMidScanKeepsThePagesAndDropsTheSourceAtTheSettings) {
  nlohmann::json device = ds_test::fremo_device(5, true);
  device["paper"]["conditions"] = {{{"sheet", 3}, {"event", "unplug"}}};
  plug(device);
  setConfigString("save", "cachePath", QDir::homePath() + "/UnplugCache/");
  MainWindow window("english");
  ASSERT_TRUE(MainWindowProbe::devUser(window));
  armPass(QMessageBox::No);
  trigger(window, "act_acquire");
  ASSERT_TRUE(scansAnswered());
  EXPECT_FALSE(MainWindowProbe::scanning(window));
  const QStringList pages = MainWindowProbe::pages(window);
  // The unplug may take the pages still on the wire with it; every page that
  // arrived is written, in the strip, and stays.
  EXPECT_LE(pages.size(), 6);
  QStringList written;
  for (const QString& file : QDir(getCachePath()).entryList(QDir::Files)) written << getCachePath() + file;
  QStringList shown = pages;
  shown.sort();
  EXPECT_EQ(written, shown);
  EXPECT_EQ(statusText(window), "Scanning stopped: the scanner is offline.");

  answerNextMessageBox("Prompt", "Device is offline", QMessageBox::Ok);
  trigger(window, "act_scannerSettings");
  EXPECT_TRUE(modalsAnswered());
  EXPECT_FALSE(MainWindowProbe::devUser(window));
  EXPECT_EQ(statusText(window), "Please go to 'Menu Bar ->Scan' to select a device");
  EXPECT_EQ(MainWindowProbe::pages(window), pages);
}

// Writes "<KX_SCREENSHOTS>/<name>.png" when a folder is given.
void screenshot(QWidget* widget, const QString& name) {
  const char* folder = std::getenv("KX_SCREENSHOTS");
  if (!folder || !widget) return;
  QDir().mkpath(folder);
  EXPECT_TRUE(widget->grab().save(QStringLiteral("%1/%2.png").arg(folder, name))) << name.toStdString();
}

// Pictures of a scan in each language: the main window while pages arrive
// with the source's progress window over it, the continue question, and the
// window with its thumbnails after.
TEST_F(ScanRoad, ScreenshotsOfAScanInEachLanguage) {
  for (const char* language : {"english", "chinese"}) {
    SCOPED_TRACE(language);
    plug(ds_test::fremo_device(3, true));
    Translators translators(language);
    const QString name = QStringLiteral("scan_%1_").arg(language);
    {
      MainWindow window(language);
      window.show();
      onNextModal(
          [&](QWidget* question) {
            screenshot(question, name + "continue_question");
            clickButton(question, QDialogButtonBox::NoRole);
          },
          kScanLimitMs);
      trigger(window, "act_acquire");
      QElapsedTimer waited;
      waited.start();
      const auto waitFor = [&waited](const std::function<bool()>& done) {
        while (waited.elapsed() < kScanLimitMs && !done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
      };
      EXPECT_TRUE(waitFor([] { return progressWindow() != nullptr; }));
      screenshot(progressWindow(), name + "progress");
      EXPECT_TRUE(waitFor([&window] { return !MainWindowProbe::pages(window).isEmpty(); }));
      screenshot(&window, name + "scanning");
      ASSERT_TRUE(scansAnswered());
      EXPECT_EQ(MainWindowProbe::pages(window).size(), 6);
      // The last page current and shown.
      EXPECT_TRUE(waitFor([&window] {
        const WindowState state = MainWindowProbe::state(window);
        return state.currentIndex == 5 && state.imageShown;
      }));
      screenshot(&window, name + "finished");
    }
    flushDeferredDeletes();
  }
}

// Each model family through the whole road into the cache: ten pages of five
// duplex sheets, each as scanimage gives it for the same scenario, in the
// device's default colour and in black and white, which the user chose in the
// settings window of an earlier session (the device's saved scheme, applied
// when the source opens).
struct FamilyScan {
  const char* family;
  bool blackAndWhite;
};

class Families : public ScanRoad, public ::testing::WithParamInterface<FamilyScan> {};

TEST_P(Families, ScanPutsEveryPageIntoTheCache) {
  const FamilyScan& row = GetParam();
  const nlohmann::json device = ds_test::family_device(row.family, 5);
  const std::string timeScale = ds_test::scan_time_scale(row.family);
  const std::vector<page> expected =
      ds_test::scanimage_pages(device, 10, timeScale, row.blackAndWhite ? "--mode Lineart" : "");
  ASSERT_EQ(expected.size(), 10u);
  plug(device);
  const auto productId = static_cast<unsigned>(device["product_id"].get<int>());
  if (row.blackAndWhite) {
    ds_test::write_saved_scheme(productId, {{"mode", "黑白"}});
  } else {
    ds_test::write_saved_scheme(productId, {});
  }
  setenv("KX_TIME_SCALE", timeScale.c_str(), 1);
  MainWindow window("english");
  armPass(QMessageBox::No);
  trigger(window, "act_acquire");
  ASSERT_TRUE(scansAnswered());
  const QStringList pages = MainWindowProbe::pages(window);
  ASSERT_EQ(pages.size(), 10);
  const QString cache = QDir::homePath() + "/Documents/" + QCoreApplication::applicationName() + "/Cache/";
  EXPECT_EQ(getCachePath(), cache);
  const QString suffix = row.blackAndWhite ? "bmp" : "jpg";
  const QRegularExpression uuidName("^" + QRegularExpression::escape(cache) + "[0-9a-f]{32}\\." + suffix + "$");
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(pages[i].toStdString());
    EXPECT_TRUE(uuidName.match(pages[i]).hasMatch());
    const page p = loadPage(pages[i]);
    // BMP keeps its resolution per centimetre.
    const QString size = run("identify", {"-units", "PixelsPerInch", "-format", "%w %h %x %z", pages[i]});
    EXPECT_EQ(size, QString("%1 %2 %3 %4")
                        .arg(expected[i].width)
                        .arg(expected[i].height)
                        .arg(200)
                        .arg(row.blackAndWhite ? 1 : 8))
        << size.toStdString();
    if (row.blackAndWhite) {
      // One bit a pixel kept as it came: scanimage's page exactly, black
      // where it is black (an inverted palette or a flip is far off).
      EXPECT_TRUE(asGray(p) == expected[i]) << "against scanimage's page: " << rmse(asGray(p), expected[i]);
      continue;
    }
    // JPEG alone costs scanimage's own page a few levels on colour edges; the
    // program's page must be that same page (a swap or a flip is far off).
    const page reference = asCacheJpeg(expected[i], QDir::homePath() + "/reference.jpg");
    const double difference = rmse(p, reference);
    EXPECT_GE(difference, 0.0) << p.width << "x" << p.height;
    EXPECT_LT(difference, 1.0) << "against scanimage's page: " << rmse(p, expected[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(Families, Families,
                         ::testing::Values(FamilyScan{"fremo", false}, FamilyScan{"fremo", true},
                                           FamilyScan{"brelo", false}, FamilyScan{"brelo", true},
                                           FamilyScan{"cindra", false}, FamilyScan{"cindra", true}),
                         [](const ::testing::TestParamInfo<FamilyScan>& info) {
                           return std::string(info.param.family) + (info.param.blackAndWhite ? "_black_and_white" : "");
                         });

}  // namespace
