// Scans through acquire-into schemes over the real road: with OCR each finished file becomes its recognised document behind the waiting dialog; other schemes never show it.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QDir>
#include <QMessageBox>

#include "dialogs/Dialog_WaitingOcr.h"
#include "dialogs/aquire_into_schemes.h"
#include "main_window_probe.h"
#include "modal_driver.h"
#include "saving_fixture.h"
#include "scan_road.h"

namespace {

using namespace savingtest;
using namespace scanroad;

std::string utf8(const QString& s) { return s.toStdString(); }

// The format list's index of the first format with this extension and OCR choice.
int formatIndex(const char* suffix, bool ocr) {
  for (int i = 0; i < kAquireIntoFormatCount; ++i)
    if (aquireIntoFormat(i)->suffix == std::string(suffix) && aquireIntoFormat(i)->ocr == ocr) return i;
  ADD_FAILURE() << suffix;
  return 0;
}

QString intoFolder() { return QDir::homePath() + "/Into/"; }

// The current scheme (the tool bar's "Scan to..." takes it without the
// dialog): the odd pages, the fronts (the scanner gives both sides), into an
// empty intoFolder, one file per page, or perFile pages a file.
void storeScheme(int format, int perFile = 0) {
  QDir(intoFolder()).removeRecursively();
  AquireIntoScheme scheme;
  scheme.aquireIntoPath = intoFolder();
  scheme.format = format;
  scheme.evenOdd = 1;
  if (perFile > 0) {
    scheme.multiFile = true;
    scheme.multiAll = false;
    scheme.multiCustom = true;
    scheme.multiPages = perFile;
  }
  saveAquireIntoScheme("aquire", scheme);
}

// Sheets, each side of sheet n printed with a 300-dpi line "Page number n of the batch".
nlohmann::json sheetsWithWords(int sheets) {
  nlohmann::json device = ds_test::fremo_device(sheets, true, "A5");
  nlohmann::json pictures = nlohmann::json::array();
  for (int n = 1; n <= sheets; ++n) {
    const std::string png = ocr_fixture::work_path("sheet-" + std::to_string(n) + ".png");
    ocr_fixture::render_numbered_page(png, n);
    pictures.push_back(png);
  }
  device["paper"]["pictures"] = pictures;
  return device;
}

// The document's text with every run of white space one blank.
std::string textOf(const QString& pdf) {
  return QString::fromStdString(pdfText(pdf)).simplified().toStdString();
}

uint32_t formatOf(const QString& file) {
  uint32_t type = 0;
  KxImgFmt_GetImgFmtType(utf8(file).c_str(), &type);
  return type;
}

QStringList filesInto() {
  QStringList files;
  for (const QString& name : QDir(intoFolder()).entryList(QDir::Files, QDir::Name)) files << intoFolder() + name;
  return files;
}

// The waiting dialog: only looked at, it closes by itself.
void expectWaitingDialog() {
  apptest::onNextModal(
      [](QWidget* modal) {
        EXPECT_TRUE(qobject_cast<Dialog_WaitingOcr*>(modal)) << modal->metaObject()->className();
      },
      kScanLimitMs);
}

// The continue question after the waiting dialog: by then every document is
// written (the dialog closed after the last file).
void expectDocumentsThenStop(const QStringList& documents) {
  apptest::onNextModal(
      [documents](QWidget* box) {
        EXPECT_EQ(qobject_cast<QMessageBox*>(box)->text(), kContinue);
        for (const QString& file : documents) EXPECT_EQ(formatOf(file), KXIMGFMT_TYPE_PDF) << utf8(file);
        apptest::clickButton(box, QDialogButtonBox::NoRole);
      },
      kScanLimitMs);
}

class OcrScan : public ScanRoad {};

TEST_F(OcrScan, ThreePagesGiveThreeDocumentsEachWithItsWords) {
  plug(sheetsWithWords(3));
  storeScheme(formatIndex("pdf", true));
  MainWindow window("english");
  ASSERT_TRUE(MainWindowProbe::devUser(window));
  const QStringList documents{intoFolder() + "RyScan001.pdf", intoFolder() + "RyScan002.pdf",
                              intoFolder() + "RyScan003.pdf"};
  expectWaitingDialog();
  expectDocumentsThenStop(documents);
  MainWindowProbe::acquireInto2(window);
  ASSERT_TRUE(scansAnswered());
  EXPECT_EQ(filesInto(), documents) << "no scanned stream or temporary file left";
  EXPECT_EQ(MainWindowProbe::pages(window), documents);
  for (int n = 1; n <= 3; ++n) {
    const QString& file = documents[n - 1];
    SCOPED_TRACE(utf8(file));
    EXPECT_EQ(ocr_fixture::pdf_pages(utf8(file)), 1);
    const std::string text = textOf(file);
    EXPECT_NE(text.find("Page number " + std::to_string(n)), std::string::npos) << text;
  }
  EXPECT_TRUE(window.findChildren<Dialog_WaitingOcr*>().isEmpty());
}

// The last file, closed when the scan ends, is still recognised before the
// waiting dialog lets the scan finish.
TEST_F(OcrScan, MultiPageFilesGiveOneDocumentEach) {
  plug(sheetsWithWords(3));
  storeScheme(formatIndex("pdf", true), 2);
  MainWindow window("english");
  const QStringList documents{intoFolder() + "RyScan001.pdf", intoFolder() + "RyScan002.pdf"};
  expectWaitingDialog();
  expectDocumentsThenStop(documents);
  MainWindowProbe::acquireInto2(window);
  ASSERT_TRUE(scansAnswered());
  ASSERT_EQ(filesInto(), documents);
  const std::vector<std::vector<int>> numbers{{1, 2}, {3}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(utf8(documents[i]));
    EXPECT_EQ(ocr_fixture::pdf_pages(utf8(documents[i])), int(numbers[i].size()));
    const std::string text = textOf(documents[i]);
    for (int n : numbers[i]) EXPECT_NE(text.find("Page number " + std::to_string(n)), std::string::npos) << text;
  }
}

// Any modal but the continue question fails the test (the modal driver).
class OtherScheme : public OcrScan, public ::testing::WithParamInterface<const char*> {};

TEST_P(OtherScheme, NeverShowsTheWaitingDialog) {
  const std::string suffix = GetParam();
  plug(sheetsWithWords(1));
  storeScheme(formatIndex(suffix.c_str(), false));
  MainWindow window("english");
  armPass(QMessageBox::No);
  MainWindowProbe::acquireInto2(window);
  ASSERT_TRUE(scansAnswered());
  const QString file = intoFolder() + "RyScan001." + QString::fromStdString(suffix);
  EXPECT_EQ(MainWindowProbe::pages(window), QStringList{file});
  EXPECT_EQ(filesInto(), QStringList{file});
  EXPECT_EQ(formatOf(file), suffix == "jpg" ? KXIMGFMT_TYPE_JPEG : KXIMGFMT_TYPE_PDF);
  if (suffix == "pdf") {
    EXPECT_EQ(textOf(file), std::string()) << "no text layer";
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, OtherScheme, ::testing::Values("jpg", "pdf"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
