// The intake of scanned pages: names, folders, page filter, multi-page files and the insert renaming, over a temporary folder.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "KxBase.h"
#include "scanning/ScanIntake.h"
#include "scanning/insert_renaming.h"
#include "startup/language.h"

namespace {

// Feeds synthetic pages to a ScanIntake and compares the names, folders and numbers that come out.
// A test sets the fixture's param, calls begin() to open the run and then the scheme, and passes
// pages to scan(), which hands them over on one thread and collects files on another. A multi-page
// file still open comes out through closeOpenFile(). The two insert tests call finishInsertMode()
// with callbacks over a plain list of names.
struct ImageDeleter {
  void operator()(KxImage_* image) const { KxBase_DestroyImage(image); }
};
using Image = std::unique_ptr<KxImage_, ImageDeleter>;

// A page of the type: white, or with dark strokes that make it not blank.
Image page(uint32_t type, bool blank = false) {
  KxImage image = nullptr;
  EXPECT_EQ(KxBase_CreateImage(300, 400, type, KXBASE_IMGORIGIN_TOP, &image), 0);
  KxImageInfo info{};
  uint8_t* data = nullptr;
  KxBase_GetImageInfo(image, &info);
  KxBase_GetImageData(image, &data);
  std::memset(data, 0xFF, static_cast<size_t>(info.widthStep) * info.height);
  if (!blank) {
    // Five bars of six rows, at 150, 170, 190, 210 and 230, each start four bytes in and run for
    // half a row, which keeps them inside the row for the types used here.
    for (uint32_t y = 150; y < 250; y += 20)
      for (uint32_t row = y; row < y + 6; ++row) std::memset(data + row * info.widthStep + 4, 0, info.widthStep / 2);
  }
  KxBase_SetImageDpi(image, 200, 200);
  return Image(image);
}

// The pages handed over on a thread of their own, as the library's transfer
// thread does, the finished files taken meanwhile as the GUI thread takes
// them; their names, in order.
QStringList scan(ScanIntake& intake, const std::vector<Image>& pages) {
  std::atomic<bool> done{false};
  std::thread transfer([&] {
    // Only raw pointers cross to the thread; the caller's vector keeps the pages alive until the
    // join.
    for (const Image& p : pages) intake.takePage(p.get());
    done = true;
  });
  QStringList files;
  // A file can finish after the last take in this loop and before done is seen, so the take after
  // the join is needed to lose none.
  while (!done) {
    files << intake.takeFinishedFiles();
    std::this_thread::yield();
  }
  transfer.join();
  return files << intake.takeFinishedFiles();
}

std::vector<Image> pages(int n, uint32_t type = KXBASE_IMGTYPE_RGB) {
  std::vector<Image> out;
  for (int i = 0; i < n; ++i) out.push_back(page(type));
  return out;
}

QString tool(const QString& program, const QStringList& arguments) {
  QProcess p;
  p.start(program, arguments);
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

class Intake : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    folder = dir.path() + "/AquireInto/";
    param.aquireIntoPath = folder;
    param.namePrefix = "RyScan";
    param.startIndex = 1;
    param.digit = 3;
    param.suffix = "jpg";
  }
  // Changes to param count only when made before this call. The intake advances its own
  // startIndex, read through intake.param(), while the fixture's stays put, so a loop can begin
  // again at 001.
  void begin(uint32_t mode = 3, bool insert = false) {
    intake.beginRun({mode, insert, dir.path() + "/Cache/", ColourFolderNames::translated()});
    intake.beginScheme(param);
  }
  QStringList names(const QStringList& files) {
    QStringList out;
    for (const QString& f : files) out << QString(f).remove(dir.path() + "/");
    return out;
  }
  // Declared before intake and so destroyed after it: the intake is gone before the directory is
  // removed.
  QTemporaryDir dir;
  QString folder;
  AquireIntoParam param;
  ScanIntake intake;
};

TEST_F(Intake, CachePagesGetFreshNamesBinaryAsBmpOthersAsJpeg) {
  begin(1);
  std::vector<Image> scanned;
  for (uint32_t type : {KXBASE_IMGTYPE_BINARY, KXBASE_IMGTYPE_GRAY, KXBASE_IMGTYPE_RGB, KXBASE_IMGTYPE_BGR,
                        KXBASE_IMGTYPE_BINARY})
    scanned.push_back(page(type));
  const QStringList files = scan(intake, scanned);
  ASSERT_EQ(files.size(), 5);
  const QRegularExpression uuidName("^" + QRegularExpression::escape(dir.path()) + "/Cache/[0-9a-f]{32}\\.(jpg|bmp)$");
  for (int i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].toStdString());
    EXPECT_TRUE(uuidName.match(files[i]).hasMatch());
    EXPECT_TRUE(files[i].endsWith(i == 0 || i == 4 ? ".bmp" : ".jpg"));
    EXPECT_TRUE(QFileInfo(files[i]).size() > 0);
  }
  EXPECT_EQ(QSet<QString>(files.begin(), files.end()).size(), 5);
  // JPEG quality 100, the page's size and resolution.
  const QString jpeg = tool("identify", {"-format", "%w %h %x %Q", files[2]});
  EXPECT_EQ(jpeg, "300 400 200 100") << jpeg.toStdString();
}

TEST_F(Intake, NumbersSkipFilesThatExistAndGrowPastTheirDigits) {
  QDir().mkpath(folder);
  // Each temporary QFile closes at the end of its statement and leaves an empty file, which is
  // enough to make its number taken: from 1 the intake passes over 001 and 002, uses 003 and 004,
  // and stands at 5.
  for (const char* name : {"RyScan001.jpg", "RyScan002.jpg"}) QFile(folder + name).open(QIODevice::WriteOnly);
  begin();
  EXPECT_EQ(names(scan(intake, pages(2))), (QStringList{"AquireInto/RyScan003.jpg", "AquireInto/RyScan004.jpg"}));
  EXPECT_EQ(intake.param().startIndex, 5);

  // The three digits are a minimum width, so 1234 is written whole; likewise 7 gives p7 at width 1
  // and p00007 at width 5.
  param.startIndex = 1234;
  begin();
  EXPECT_EQ(names(scan(intake, pages(1))), QStringList{"AquireInto/RyScan1234.jpg"});
  EXPECT_EQ(numberedName("/f/", "p", 7, 1, "tif"), "/f/p7.tif");
  EXPECT_EQ(numberedName("/f/", "p", 7, 5, "tif"), "/f/p00007.tif");
}

TEST_F(Intake, ThePageFilterCountsOnAcrossAContinuedPass) {
  const struct {
    int evenOdd;
    QStringList first, second;
  } cases[] = {
      {1, {"AquireInto/RyScan001.jpg", "AquireInto/RyScan002.jpg", "AquireInto/RyScan003.jpg"},
       {"AquireInto/RyScan004.jpg"}},  // pages 1, 3, 5, then 7 of 6..8
      {2, {"AquireInto/RyScan001.jpg", "AquireInto/RyScan002.jpg"},
       {"AquireInto/RyScan003.jpg", "AquireInto/RyScan004.jpg"}},  // 2, 4, then 6, 8
  };
  // The second pass tells a running count from a restarted one: restarted, its three pages would
  // give two odd files instead of one, and one even file instead of two.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.evenOdd);
    // Files left by the case before would make the intake skip their numbers, and the expected
    // names start at 001.
    QDir(folder).removeRecursively();
    param.evenOdd = c.evenOdd;
    begin();
    EXPECT_EQ(names(scan(intake, pages(5))), c.first);
    // Yes to "continue": the intake is not begun again.
    EXPECT_EQ(names(scan(intake, pages(3))), c.second);
  }
}

TEST_F(Intake, MultiPageFilesTakeTheirCountAndTheLastClosesAtTheEnd) {
  QDir().mkpath(folder);
  param.suffix = "tif";
  param.multiFile = true;
  param.multiCustom = 1;
  param.multiPages = 2;
  param.tiffCompBW = 2;
  const struct {
    uint32_t type;
    const char* compression;
  } cases[] = {{KXBASE_IMGTYPE_RGB, "LZW"}, {KXBASE_IMGTYPE_BINARY, "CCITT Group 4"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.compression);
    QDir(folder).removeRecursively();
    begin();
    // Five pages at two to a file fill 001 and 002; the fifth waits in a third file that is not
    // yet to be found under its final name.
    QStringList files = scan(intake, pages(5, c.type));
    EXPECT_EQ(names(files), (QStringList{"AquireInto/RyScan001.tif", "AquireInto/RyScan002.tif"}));
    EXPECT_FALSE(QFileInfo::exists(folder + "RyScan003.tif")) << "still being written";
    files << intake.closeOpenFile();
    EXPECT_EQ(intake.closeOpenFile(), QString());
    ASSERT_EQ(files.size(), 3);
    const int expected[] = {2, 2, 1};
    for (int i = 0; i < 3; ++i) {
      const QString info = tool("tiffinfo", {files[i]});
      // tiffinfo prints one directory for each page, so this counts pages; the compression line
      // must occur equally often, which covers every page of the file.
      EXPECT_EQ(info.count("TIFF Directory at offset"), expected[i]) << info.toStdString();
      EXPECT_EQ(info.count(QString("Compression Scheme: %1").arg(c.compression)), expected[i]) << info.toStdString();
    }
    // Numbers are used up by files, not pages: three files from 1 leave 4.
    EXPECT_EQ(intake.param().startIndex, 4);
  }
}

TEST_F(Intake, BlankPagesEndTheirBatchAndALeadingBlankGoesToBatchZero) {
  param.subFolderByBlank = true;
  const struct {
    std::vector<bool> blank;
    QStringList expected;
  } cases[] = {
      {{false, true, false, false, true},
       {"batch1/RyScan001.jpg", "batch1/RyScan002.jpg", "batch2/RyScan003.jpg", "batch2/RyScan004.jpg",
        "batch2/RyScan005.jpg"}},
      {{true, false}, {"batch0/RyScan001.jpg", "batch1/RyScan002.jpg"}},
  };
  // A blank page is stored in the batch it ends, and the next page that is not blank opens
  // another. In the first case page 2 closes batch1 and page 3 opens batch2; page 5 closes batch2
  // and no batch3 appears. The file numbers run on through the folders.
  for (const auto& c : cases) {
    QDir(folder).removeRecursively();
    begin();
    std::vector<Image> scanned;
    for (bool blank : c.blank) scanned.push_back(page(KXBASE_IMGTYPE_GRAY, blank));
    QStringList files = names(scan(intake, scanned));
    files.replaceInStrings("AquireInto/", "");
    EXPECT_EQ(files, c.expected);
  }
}

TEST_F(Intake, ColourFoldersAreNamedInTheInterfaceLanguage) {
  param.subFolderByColor = true;
  const struct {
    const char* language;
    QStringList folders;
  } cases[] = {{"english", {"Black and white", "Grayscale", "Color"}},
               {"chinese", {QStringLiteral("黑白"), QStringLiteral("256级灰度"), QStringLiteral("24位彩色")}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    QDir(folder).removeRecursively();
    // Must exist before begin(), which is where the translated folder names are fetched.
    const Translators translators(c.language);
    begin();
    std::vector<Image> scanned;
    for (uint32_t type : {KXBASE_IMGTYPE_BINARY, KXBASE_IMGTYPE_GRAY, KXBASE_IMGTYPE_BGR})
      scanned.push_back(page(type));
    const QStringList files = names(scan(intake, scanned));
    ASSERT_EQ(files.size(), 3);
    // The number runs on over the folders, 001 to 003, and even the one-bit page is a .jpg here,
    // unlike in the cache.
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(files[i], QString("AquireInto/%1/RyScan00%2.jpg").arg(c.folders[i]).arg(i + 1));
  }
}

// Two pages inserted before RyScan002 of 001..003.
TEST_F(Intake, InsertedPagesTakeTheNumbersOfThePagesBehindThem) {
  QDir().mkpath(folder);
  QStringList thumbnails, schemeFiles;
  for (int i = 1; i <= 3; ++i) {
    const QString name = folder + QString("RyScan00%1.jpg").arg(i);
    QFile f(name);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray::number(i));  // the old page's number, to follow it
    thumbnails << name;
    schemeFiles << name;
  }
  param.startIndex = 4;
  begin(4, true);
  const QStringList inserted = scan(intake, pages(2));
  ASSERT_EQ(inserted.size(), 2);
  // The strip now becomes old page 1, the two new pages, old 2 and old 3, so the 3 passed to
  // finishInsertMode() is the index of old 2, the first page behind the inserted ones.
  thumbnails.insert(1, inserted[0]);
  thumbnails.insert(2, inserted[1]);
  QStringList insertedFiles = inserted;
  // The renaming reaches the strip only through these callbacks. The last one finds an entry by
  // its old name, so two entries must not share a name while it runs.
  const PageNames list{[&] { return thumbnails.size(); }, [&](int i) { return thumbnails[i]; },
                       [&](const QString& from, const QString& to) { thumbnails[thumbnails.indexOf(from)] = to; }};
  finishInsertMode(list, 3, schemeFiles, insertedFiles, intake.param());

  EXPECT_EQ(names(thumbnails), (QStringList{"AquireInto/RyScan001.jpg", "AquireInto/RyScan002.jpg",
                                            "AquireInto/RyScan003.jpg", "AquireInto/RyScan004.jpg",
                                            "AquireInto/RyScan005.jpg"}));
  EXPECT_TRUE(insertedFiles.isEmpty());
  QStringList sorted = schemeFiles;
  sorted.sort();
  EXPECT_EQ(sorted, thumbnails);
  auto content = [&](int n) {
    QFile f(folder + QString("RyScan00%1.jpg").arg(n));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  };
  EXPECT_EQ(content(4), "2");
  EXPECT_EQ(content(5), "3");
  // The bytes FF D8 open a JPEG, while the old pages hold a single digit, so this tells a new page
  // from an old one.
  EXPECT_TRUE(content(2).startsWith("\xFF\xD8")) << "an inserted page";
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 5);
  EXPECT_EQ(intake.param().startIndex, 6);
}

TEST_F(Intake, ARefusedRenameKeepsTheOldNameEverywhere) {
  QDir().mkpath(folder);
  // The inserted page's file went away meanwhile: the file system refuses its rename.
  const QString inserted = folder + "0123456789abcdef0123456789abcdef.jpg";
  QStringList thumbnails{inserted}, schemeFiles, insertedFiles{inserted};
  const PageNames list{[&] { return thumbnails.size(); }, [&](int i) { return thumbnails[i]; },
                       [&](const QString& from, const QString& to) { thumbnails[thumbnails.indexOf(from)] = to; }};
  // The lists name a file that was never made, so its rename fails. The page still joins
  // schemeFiles, under its old name, and startIndex stays at 1 for the next page.
  finishInsertMode(list, 1, schemeFiles, insertedFiles, param);
  EXPECT_EQ(thumbnails, QStringList{inserted});
  EXPECT_EQ(schemeFiles, QStringList{inserted});
  EXPECT_EQ(param.startIndex, 1) << "no number used";
}

TEST_F(Intake, PagesThatCannotBeWrittenAreCountedAndTheNextPageTriesAgain) {
  // A folder under a regular file cannot be made, whoever runs the test.
  QFile(dir.path() + "/file").open(QIODevice::WriteOnly);
  param.aquireIntoPath = dir.path() + "/file/AquireInto/";
  begin();
  EXPECT_TRUE(scan(intake, pages(2)).isEmpty());
  // Reading the count also clears it: the second call gives 0, and each later step of this test
  // counts only its own failures.
  EXPECT_EQ(intake.takeFailedPages(), 2);
  EXPECT_EQ(intake.takeFailedPages(), 0);
  EXPECT_EQ(intake.param().startIndex, 1) << "no number used";
  intake.beginRun({1, false, dir.path() + "/file/Cache/", ColourFolderNames::translated()});
  EXPECT_TRUE(scan(intake, pages(1)).isEmpty());
  EXPECT_EQ(intake.takeFailedPages(), 1);
  param.multiFile = true;
  param.suffix = "tif";
  begin();
  EXPECT_TRUE(scan(intake, pages(2)).isEmpty());
  EXPECT_EQ(intake.closeOpenFile(), QString());
  // Both pages count, not one for the file they would have shared, and closeOpenFile() had nothing
  // to hand out.
  EXPECT_EQ(intake.takeFailedPages(), 2);
}

}  // namespace
