// Tests of the OCR queue: scanned files become documents with their words, in order, behind the waiting dialog; failures keep the files.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QWidget>

#include "dialogs/Dialog_WaitingOcr.h"
#include "modal_driver.h"
#include "saving/OcrQueue.h"
#include "saving_fixture.h"

namespace {

using namespace savingtest;

// Drives the queue with real files and a real window: scans are written as image streams under
// document names, posted, and examined once stop has returned. Because stop joins the worker, the
// tests can read the files afterwards without further waiting. stop also blocks in the waiting
// dialog, so what is to happen while it is shown has to be set up before the call. The tests cover
// finished documents, failed files, refused posts, and the end of an idle or still running queue.
std::string utf8(const QString& s) { return s.toStdString(); }

// A scanned file as the intake writes it for an OCR scheme: a TIFF stream
// (no compression) under the document's name, one page per number.
void writeScannedFile(const QString& file, const std::vector<int>& numbers) {
  KxImgFmtWriter writer = nullptr;
  ASSERT_EQ(KxImgFmt_OpenImageWriter(utf8(file).c_str(), KXIMGFMT_TYPE_TIFF, &writer), KXBASE_ERR_OK);
  const KxImgFmtSaveInfo info{100, 1, 100};
  for (int number : numbers) {
    const std::string png = ocr_fixture::work_path("number-" + std::to_string(number) + ".png");
    ocr_fixture::render_numbered_page(png, number);
    Image page = loadImage(QString::fromStdString(png));
    ASSERT_TRUE(page);
    EXPECT_EQ(KxImgFmt_SaveImageToWriter(writer, page.get(), &info), KXBASE_ERR_OK);
  }
  ASSERT_EQ(KxImgFmt_CloseImageWriter(writer), KXBASE_ERR_OK);
}

// Stays 0 when the format cannot be told. The type is taken from the content, which is what
// separates a scan named .pdf from a real PDF.
uint32_t formatOf(const QString& file) {
  uint32_t type = 0;
  KxImgFmt_GetImgFmtType(utf8(file).c_str(), &type);
  return type;
}

// Gives -1 for a file that cannot be opened, so it cannot pass for an empty one.
int pageCount(const QString& file) {
  KxImgFmtReader reader = nullptr;
  if (KxImgFmt_OpenImageReader(utf8(file).c_str(), 0, &reader) != KXBASE_ERR_OK) return -1;
  uint32_t count = 0;
  KxImgFmt_GetImagePageCount(reader, &count);
  KxImgFmt_CloseImageReader(reader);
  return static_cast<int>(count);
}

// The waiting dialog of the queue, which closes by itself: only looked at.
void expectWaitingDialog(const std::function<void()>& whileShown = [] {}) {
  // Only registers the check; it runs later, inside the event loop of the dialog.
  apptest::onNextModal(
      [=](QWidget* modal) {
        EXPECT_TRUE(qobject_cast<Dialog_WaitingOcr*>(modal)) << modal->metaObject()->className();
        whileShown();
      },
      60000);
}

TEST(OcrQueue, ThreeScannedFilesBecomeThreeDocumentsWithTheirWords) {
  const QString dir = folder("three");
  QWidget window;
  OcrQueue queue;
  queue.start(&window);
  ASSERT_TRUE(queue.running());
  for (int n = 1; n <= 3; ++n) {
    // Pads the number to three digits with zeros: 1 gives RyScan001.pdf.
    const QString file = dir + QString("RyScan%1.pdf").arg(n, 3, 10, QChar('0'));
    writeScannedFile(file, {n});
    queue.post(file);
  }
  expectWaitingDialog();
  queue.stop();
  // The dialog closed only after the last document was written.
  for (int n = 1; n <= 3; ++n) {
    const QString file = dir + QString("RyScan%1.pdf").arg(n, 3, 10, QChar('0'));
    SCOPED_TRACE(utf8(file));
    EXPECT_EQ(formatOf(file), KXIMGFMT_TYPE_PDF);
    const std::string text = pdfText(file);
    // Each document must hold its own number, which would catch results written to the wrong file.
    EXPECT_NE(text.find("Page number " + std::to_string(n)), std::string::npos) << text;
  }
  EXPECT_TRUE(apptest::modalsAnswered());
  EXPECT_FALSE(queue.running());
  EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 3) << "temporary files left";
  // The dialog is a child of the window, so one that stop did not free would be found here.
  EXPECT_TRUE(window.findChildren<Dialog_WaitingOcr*>().isEmpty());
}

TEST(OcrQueue, AMultiPageFileBecomesOneDocumentOfItsPages) {
  const QString dir = folder("multi");
  QWidget window;
  OcrQueue queue;
  queue.start(&window);
  writeScannedFile(dir + "RyScan001.pdf", {4, 5});
  // The second file has another extension and page count, so the kind of document must follow each
  // file's name.
  writeScannedFile(dir + "RyScan002.ofd", {6, 7, 8});
  queue.post(dir + "RyScan001.pdf");
  queue.post(dir + "RyScan002.ofd");
  expectWaitingDialog();
  queue.stop();
  EXPECT_EQ(formatOf(dir + "RyScan001.pdf"), KXIMGFMT_TYPE_PDF);
  EXPECT_EQ(pageCount(dir + "RyScan001.pdf"), 2);
  const std::string text = pdfText(dir + "RyScan001.pdf");
  for (const char* words : {"Page number 4", "Page number 5"}) EXPECT_NE(text.find(words), std::string::npos) << text;
  EXPECT_EQ(formatOf(dir + "RyScan002.ofd"), KXIMGFMT_TYPE_OFD);
  EXPECT_EQ(pageCount(dir + "RyScan002.ofd"), 3);
  EXPECT_TRUE(apptest::modalsAnswered());
}

TEST(OcrQueue, AFailedRecognitionKeepsTheScannedFile) {
  const QString dir = folder("failing");
  writeScannedFile(dir + "big.pdf", {9});
  QFile garbage(dir + "unreadable.pdf");
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
  garbage.write("neither an image nor a document");
  garbage.close();
  // Taken before the queue starts, as the comparison needs the scan untouched.
  const QByteArray scanned = bytes(dir + "big.pdf");
  QWidget window;
  OcrQueue queue;
  queue.start(&window);
  // Two files that fail come first, so the worker must carry on after an error to reach big.pdf.
  queue.post(dir + "unreadable.pdf");
  queue.post(dir + "missing.pdf");
  {
    // Set before big.pdf is posted and lifted only after stop has joined the worker, so it covers
    // the whole attempt to write that document.
    FileSizeLimit fullDisk(4096);
    queue.post(dir + "big.pdf");
    expectWaitingDialog();
    queue.stop();
  }
  EXPECT_EQ(bytes(dir + "big.pdf"), scanned);
  EXPECT_EQ(bytes(dir + "unreadable.pdf"), "neither an image nor a document");
  // missing.pdf must not have been created, and no temporary file may remain.
  EXPECT_EQ(QDir(dir).entryList(QDir::Files), (QStringList{"big.pdf", "unreadable.pdf"}));
  EXPECT_TRUE(apptest::modalsAnswered());
}

TEST(OcrQueue, PostsWithoutAQueueOrAfterItsEndAreFreedAndChangeNothing) {
  const QString dir = folder("refused");
  writeScannedFile(dir + "kept.pdf", {3});
  writeScannedFile(dir + "busy.pdf", {2});
  const QByteArray scanned = bytes(dir + "kept.pdf");
  QWidget window;
  OcrQueue queue;
  // Neither call has a queue yet, so both must do nothing.
  queue.post(dir + "kept.pdf");
  queue.stop();
  queue.start(&window);
  queue.post(dir + "busy.pdf");
  // Posts that arrive while the dialog waits (a nested event loop) are refused.
  expectWaitingDialog([&] { queue.post(dir + "kept.pdf"); });
  queue.post(QString());
  queue.stop();
  queue.post(dir + "kept.pdf");
  EXPECT_EQ(bytes(dir + "kept.pdf"), scanned);
  // The file posted in time is still done, although later posts were refused.
  EXPECT_EQ(formatOf(dir + "busy.pdf"), KXIMGFMT_TYPE_PDF);
  EXPECT_TRUE(apptest::modalsAnswered());
}

TEST(OcrQueue, AnEmptyQueueClosesItsDialogAtOnceAndARunningOneIsJoinedOnDestruction) {
  QWidget window;
  {
    OcrQueue queue;
    queue.start(&window);
    // With nothing posted the worker may be done before the dialog appears, so it may be shown but
    // need not be.
    apptest::onModalIfShown([](QWidget*) {}, 300);
    queue.stop();
    EXPECT_TRUE(apptest::modalsAnswered());
    // The same object starts again after a stop, and this time the destructor has to end the
    // worker.
    queue.start(&window);
    EXPECT_TRUE(queue.running());
  }
  EXPECT_TRUE(window.findChildren<Dialog_WaitingOcr*>().isEmpty());
}

}  // namespace
