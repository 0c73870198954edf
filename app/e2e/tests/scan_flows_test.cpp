// The program end to end on a real X server, in each language: a scan into a scheme made in the acquire-into dialog as multi-page TIFF files, a scanned page of known words saved as a recognised PDF, and the scanner unplugged in the middle of a scan.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>

#include <functional>

#include "config_file.h"
#include "dialogs/Dialog_SaveAs.h"
#include "end_to_end.h"
#include "fremo/page_render.h"
#include "file_dialog_steps.h"
#include "main_window_probe.h"
#include "ocr_fixture.h"
#include "scan_road.h"

namespace {

using namespace endtoend;
using apptest::clickButton;
using apptest::modalsAnswered;
using apptest::onNextModal;
using scanroad::kScanLimitMs;

QString translated(const char* context, const char* source) { return QCoreApplication::translate(context, source); }

// Processes events until done() or the scan limit; done() at the end.
bool waitFor(const std::function<bool()>& done) {
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < kScanLimitMs && !done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// A click that opens a modal of its own, made from the event loop as a
// user's click is, so that the modal driver meets the modal it opens.
void clickLater(QAbstractButton* button) {
  ASSERT_TRUE(button);
  QTimer::singleShot(0, button, [button] { button->click(); });
}

// The front and back of each page: the emulator prints the sheet and side
// on every page in a grid of squares.
QString sheetAndSide(const ds_test::page& p) {
  int sheet = 0, side = 0;
  if (!kxsim::fremo::read_page_marker(p.pixels.data(), p.width, p.height, p.channels,
                                      static_cast<size_t>(p.width) * p.channels, sheet, side))
    return "no marker";
  return QString("%1%2").arg(sheet).arg(side ? 'b' : 'f');
}

class Flows : public EndToEnd, public ::testing::WithParamInterface<const char*> {
 protected:
  QString language() const { return GetParam(); }
  QString argument() const { return "-language=" + language(); }
  QString shotName(const char* flow) const { return QString("%1_%2").arg(flow, language()); }
};

// The user makes the scheme "Letters" in the acquire-into dialog: a folder
// from the folder chooser, the prefix "Letter", TIFF, four pages a file; "Ok
// and Scan" scans three duplex sheets into Letter001.tif (four pages) and
// Letter002.tif (the last two, closed when the scan ends), every page in the
// order the scanner gave it, LZW-compressed as the save settings say.
TEST_P(Flows, ScanIntoAnAcquireIntoSchemeAsMultiPageTiff) {
  dialogtest::removeConfig();
  plug(ds_test::fremo_device(3, true, "A5"));
  Program program(argument());
  MainWindow& window = program.window();
  ASSERT_TRUE(MainWindowProbe::devUser(window));
  const QString folder = dialogtest::freshFolder("Letters") + "/";
  const auto dialogText = [](const char* source) { return translated("Dialog_AquireInto", source); };

  // The dialog, three times: before the folder chooser, before the name of
  // the new scheme, and for "Ok and Scan".
  onNextModal([&](QWidget* dialog) {
    ASSERT_EQ(dialog->objectName(), "Dialog_AquireInto");
    EXPECT_EQ(dialog->windowTitle(), dialogText("Batch scanning"));
    auto* prefix = dialog->findChild<QLineEdit*>("lineEdit_fileName");
    prefix->selectAll();
    QTest::keyClicks(prefix, "Letter");
    dialog->findChild<QComboBox*>("cbox_format")->setCurrentIndex(6);
    dialog->findChild<QCheckBox*>("cbtn_multiFile")->click();
    dialog->findChild<QRadioButton*>("radio_multiCustom")->click();
    dialog->findChild<QSpinBox*>("spinBox_multiPages")->setValue(4);
    clickLater(dialog->findChild<QPushButton*>("btn_directory"));
  });
  onNextModal([&](QWidget* modal) {
    auto* chooser = qobject_cast<QFileDialog*>(modal);
    ASSERT_TRUE(chooser) << modal->metaObject()->className();
    EXPECT_EQ(chooser->windowTitle(), dialogText("Browse directory"));
    chooser->setDirectory(folder);
    QMetaObject::invokeMethod(chooser, "accept");
  });
  onNextModal([&](QWidget* dialog) {
    ASSERT_EQ(dialog->objectName(), "Dialog_AquireInto");
    EXPECT_EQ(dialog->findChild<QLineEdit*>("lineEdit_directory")->text(), folder);
    EXPECT_EQ(dialog->findChild<QLabel*>("lab_digitExp")->text(), dialogText("e.g. '%1%2'").arg("Letter", "001"));
    clickLater(dialog->findChild<QPushButton*>("pbtn_foundScheme"));
  });
  onNextModal([&](QWidget* input) {
    auto* name = input->findChild<QLineEdit*>("lineEdit");
    ASSERT_TRUE(name) << input->metaObject()->className();
    name->selectAll();
    QTest::keyClicks(name, "Letters");
    input->findChild<QPushButton*>("pushButton")->click();
  });
  onNextModal([&](QWidget* dialog) {
    ASSERT_EQ(dialog->objectName(), "Dialog_AquireInto");
    EXPECT_EQ(dialog->findChild<QComboBox*>("comboBox_cfgScheme")->currentText(), "Letters");
    shoot(shotName("acquire_into_dialog"));
    dialog->findChild<QPushButton*>("pushButton_okAndScan")->click();
  });
  scanroad::armPass(QMessageBox::No);
  program.trigger("act_acquireInto");
  ASSERT_TRUE(scanroad::scansAnswered());
  EXPECT_FALSE(MainWindowProbe::scanning(window));
  EXPECT_TRUE(waitFor([&] { return MainWindowProbe::state(window).imageShown; }));
  shoot(shotName("acquire_into_document"));

  EXPECT_EQ(window.findChild<QComboBox*>("m_acquireIntoCfg")->currentText(), "Letters") << "the tool bar's scheme list";
  EXPECT_EQ(getConfigString("aquire", "currentKeyName", ""), "Letters");
  EXPECT_EQ(getConfigString("aquire", "cfgNameList", ""), "Letters");
  const QStringList files{folder + "Letter001.tif", folder + "Letter002.tif"};
  EXPECT_EQ(MainWindowProbe::pages(window), files);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"Letter001.tif", "Letter002.tif"}));
  const QList<QStringList> sides{{"1f", "1b", "2f", "2b"}, {"3f", "3b"}};
  for (int f = 0; f < files.size(); ++f) {
    SCOPED_TRACE(files[f].toStdString());
    const QString info = run("tiffinfo", {files[f]});
    EXPECT_EQ(info.count("TIFF Directory at offset"), sides[f].size()) << info.toStdString();
    EXPECT_EQ(info.count("Compression Scheme: LZW"), sides[f].size()) << info.toStdString();
    QStringList read;
    for (const ds_test::page& p : scanroad::loadPages(files[f])) read << sheetAndSide(p);
    EXPECT_EQ(read, sides[f]);
  }
}

// A sheet printed with known words is scanned into the cache and its page
// saved as "OCR->PDF" through the save-as dialog: the document's text layer
// holds its English and Chinese words.
TEST_P(Flows, SaveAScannedPageOfKnownWordsAsRecognisedPdf) {
  dialogtest::removeConfig();
  nlohmann::json device = ds_test::fremo_device(1, true, "A5");
  const std::string words = ocr_fixture::work_path("known-words.png");
  ocr_fixture::render_page(words);
  device["paper"]["pictures"] = {words};
  plug(device);
  Program program(argument());
  MainWindow& window = program.window();
  scanroad::armPass(QMessageBox::No);
  program.trigger("act_acquire");
  ASSERT_TRUE(scanroad::scansAnswered());
  ASSERT_EQ(MainWindowProbe::pages(window).size(), 2);
  ASSERT_TRUE(waitFor([&] { return MainWindowProbe::state(window).imageShown; }));

  const QString out = dialogtest::freshFolder("recognised");
  onNextModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<Dialog_SaveAs*>(modal);
    ASSERT_TRUE(dialog) << modal->metaObject()->className();
    dialogtest::chooseFilter(*dialog, 10);
    QFileDialog* files = dialogtest::files(*dialog);
    EXPECT_TRUE(files->selectedNameFilter().startsWith("OCR->PDF")) << files->selectedNameFilter().toStdString();
    EXPECT_FALSE(dialog->findChild<QPushButton*>("btn_option")->isEnabled());
    files->setDirectory(out);
    files->findChild<QLineEdit*>("fileNameEdit")->setText("words");
    shoot(shotName("ocr_save_as"));
    QTimer::singleShot(0, files, [files] { clickButton(files, QDialogButtonBox::AcceptRole); });
  });
  apptest::answerNextMessageBox(shown("tips"), shown("save succeed"), QMessageBox::Ok, kScanLimitMs);
  program.trigger("act_saveAs");
  ASSERT_TRUE(modalsAnswered(kScanLimitMs));
  const QString pdf = out + "/words.pdf";
  EXPECT_EQ(ocr_fixture::pdf_pages(pdf.toStdString()), 1);
  int code = -1;
  const QString check = run("qpdf", {"--check", pdf}, &code);
  EXPECT_EQ(code, 0) << check.toStdString();
  const QString text = run("pdftotext", {pdf, "-"});
  // Recognised Chinese comes with blanks between its words.
  const QString joined = QString(text).remove(QRegularExpression("\\s"));
  for (const char* word : {"quick", "brown", "lazy", "river", "扫描仪", "识别"})
    EXPECT_TRUE(joined.contains(QString::fromUtf8(word))) << text.toStdString();
  EXPECT_EQ(MainWindowProbe::pages(window).size(), 2) << "the strip keeps the cached pages";
  shoot(shotName("ocr_document"));
}

// The scanner is unplugged (through the emulator's control) while its pages
// come in: the source's progress window says why the scan stopped, the
// pass ends with the continue question, every page that arrived is kept in
// the cache and the strip, the status bar names the fault, and the window
// goes on answering: paging through the strip, then the close with its
// question about the cached pages.
TEST_P(Flows, UnplugMidScanKeepsThePagesAndSaysWhy) {
  dialogtest::removeConfig();
  // A sheet a second: the unplug comes while the feeder still holds most of them.
  nlohmann::json device = ds_test::fremo_device(20, true, "A5");
  device["timing"] = {{"feed_ms", 20000}};
  plug(device);
  Program program(argument());
  MainWindow& window = program.window();
  ASSERT_TRUE(MainWindowProbe::devUser(window));
  QString unplugged;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (unplugged.isEmpty() && MainWindowProbe::pages(window).size() >= 2) {
      unplugged = QString::fromStdString(kxsim::execute("unplug fremo1 nodev"));
      shoot(shotName("unplug_scanning"));
    }
  });
  watch.start(10);
  scanroad::armPass(QMessageBox::No);
  program.trigger("act_acquire");

  // The source's progress window stays with the fault until the user closes it.
  QPushButton* closeProgress = nullptr;
  ASSERT_TRUE(waitFor([&] {
    QWidget* progress = scanroad::progressWindow();
    closeProgress = progress ? progress->findChild<QPushButton*>("pbtn_close") : nullptr;
    return closeProgress && closeProgress->isVisible();
  }));
  watch.stop();
  EXPECT_EQ(unplugged, "ok");
  QWidget* progress = scanroad::progressWindow();
  const QString progressText = progress->findChild<QLabel*>("label")->text();
  // What the source received from the scanner: the program must keep every page of it.
  const QRegularExpressionMatch received =
      QRegularExpression("(\\d+)").match(progress->findChild<QLabel*>("label_totalImgRecived")->text());
  ASSERT_TRUE(received.hasMatch());
  EXPECT_FALSE(progressText.isEmpty());
  if (language() == "chinese") {
    EXPECT_TRUE(progressText.contains(QRegularExpression("\\p{Han}"))) << progressText.toStdString();
  }
  shoot(shotName("unplug_progress"));
  closeProgress->click();
  ASSERT_TRUE(modalsAnswered(kScanLimitMs));
  EXPECT_FALSE(MainWindowProbe::scanning(window));

  const QStringList pages = MainWindowProbe::pages(window);
  EXPECT_GE(pages.size(), 2);
  EXPECT_LT(pages.size(), 40) << "the scan ended at the unplug";
  EXPECT_EQ(pages.size(), received.captured(1).toInt()) << "every page the source received";
  const QString cache = getCachePath();
  QStringList kept;
  for (const QString& name : QDir(cache).entryList(QDir::Files, QDir::Name)) kept << cache + name;
  QStringList inStrip = pages;
  inStrip.sort();
  EXPECT_EQ(kept, inStrip);
  const QString status = window.findChild<QLabel*>("lbl_devSts")->text();
  EXPECT_EQ(status, shown("Scanning stopped: the scanner is offline."));
  if (language() == "chinese") {
    EXPECT_EQ(status, "扫描已停止：扫描仪已断开。");
  }
  EXPECT_TRUE(window.isEnabled());
  shoot(shotName("unplug_stopped"));

  // Still answering: the first page shown, then the close.
  program.trigger("act_first");
  EXPECT_TRUE(waitFor([&] {
    const WindowState state = MainWindowProbe::state(window);
    return state.currentIndex == 0 && state.imageShown;
  }));
  apptest::answerNextMessageBox(shown("Question"),
                                shown("There are pictures that have not been saved.\nAre you sure to close?"),
                                QMessageBox::Yes);
  ASSERT_TRUE(program.close());
  EXPECT_TRUE(modalsAnswered());
  EXPECT_FALSE(QFileInfo::exists(cache));
  expectCloseReported();
}

INSTANTIATE_TEST_SUITE_P(Languages, Flows, ::testing::Values("english", "chinese"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
