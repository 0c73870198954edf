// Tests of the save-as dialog, the save question and the OCR waiting dialog, with screenshots in both languages.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QTimer>

#include <thread>

#include "config/app_config.h"
#include "config_file.h"
#include "dialog_child.h"
#include "dialogs/Dialog_SaveAs.h"
#include "dialogs/Dialog_SaveMessageBox.h"
#include "dialogs/Dialog_WaitingOcr.h"
#include "dialogs/Dialog_WriteSettings.h"
#include "file_dialog_steps.h"
#include "modal_driver.h"
#include "screenshot.h"

namespace {

using apptest::clickButton;
using apptest::modalsAnswered;
using apptest::onNextModal;

using dialogtest::child;
using dialogtest::chooseFilter;
using dialogtest::files;
using dialogtest::freshFolder;

// Types the name into the file dialog and presses its Save button (found by
// its role, whatever the language); the dialog's result.
int saveWithName(Dialog_SaveAs& dialog, const QString& folder, const QString& name) {
  dialog.setDirectory(folder);
  // The handler is set up first because exec() blocks; it runs inside that call, once the dialog
  // is up.
  onNextModal([&](QWidget* modal) {
    // Makes sure the save-as dialog itself came up, and not some other modal window.
    EXPECT_EQ(modal, &dialog);
    auto* edit = files(dialog)->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_TRUE(edit);
    edit->setText(name);
    // The Save button belongs to the embedded file dialog, so it is looked for there and not in
    // the outer dialog.
    clickButton(files(dialog), QDialogButtonBox::AcceptRole);
  });
  const int result = dialog.exec();
  EXPECT_TRUE(modalsAnswered());
  return result;
}

// Each test of this fixture starts without config.ini, so a format or folder choice stored by an
// earlier one cannot decide what the dialog opens with.
class SaveAs : public ::testing::Test {
 protected:
  void SetUp() override { dialogtest::removeConfig(); }
};

// Mode 0 is "Save" with 12 formats, mode 1 is "Save As" with 13, the last of them RTF through OCR.
TEST_F(SaveAs, TheModesOfferTwelveOrThirteenFormatsAndTitles) {
  Dialog_SaveAs save(0);
  EXPECT_EQ(save.windowTitle(), "Save");
  EXPECT_EQ(files(save)->nameFilters().size(), 12);
  EXPECT_EQ(files(save)->nameFilters().first(), "JPG - JPEG / JFIF(*.jpg)");
  Dialog_SaveAs saveAs(1);
  EXPECT_EQ(saveAs.windowTitle(), "Save As");
  ASSERT_EQ(files(saveAs)->nameFilters().size(), 13);
  EXPECT_EQ(files(saveAs)->nameFilters().last(), "OCR->RTF - Rich Text Format(*.rtf)");
  EXPECT_EQ(files(saveAs)->acceptMode(), QFileDialog::AcceptSave);
  // Only Qt's own file dialog can be embedded as a child widget and has the inner widgets that
  // these tests look up by name.
  EXPECT_TRUE(files(saveAs)->testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_TRUE(files(saveAs)->testOption(QFileDialog::ReadOnly));
  EXPECT_FALSE(files(saveAs)->isWindow());
  // The dialog is never shown here, so isVisible() would be false for every child; isHidden()
  // tells which ones were hidden on purpose.
  EXPECT_TRUE(child<QLabel>(saveAs, "label_ocrType")->isHidden());
  EXPECT_TRUE(child<QComboBox>(saveAs, "comboBox_ocrType")->isHidden());
}

// A stored 12 or 11 opens on 10 and -3 opens on 0. The option button is enabled for formats such
// as 0, 6 and 7, and disabled for 1, 9, 10 and 12.
TEST_F(SaveAs, TheStoredFormatIsClampedAndDecidesTheOptionButton) {
  const struct {
    int stored, shown;
    bool option;
  } rows[] = {{12, 10, false}, {11, 10, false}, {-3, 0, true}, {6, 6, true}, {9, 9, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.stored);
    setConfigInt("saveAs", "suffix", row.stored);
    Dialog_SaveAs dialog(1);
    EXPECT_EQ(files(dialog)->selectedNameFilter(), files(dialog)->nameFilters().at(row.shown));
    EXPECT_EQ(child<QPushButton>(dialog, "btn_option")->isEnabled(), row.option);
    // Indexes from 10 up are the OCR formats, so a stored 9 is the highest here that is not one.
    EXPECT_EQ(dialog.isOcr(), row.shown > 9);
  }
  Dialog_SaveAs dialog(1);
  // From 7 on, each choice flips the button's state, so a button that ignores the filter change is
  // caught. Index 12 can be chosen here although a stored 12 is not restored.
  for (const auto& [index, option] : {std::pair{1, false}, {7, true}, {10, false}, {0, true}, {12, false}}) {
    chooseFilter(dialog, index);
    EXPECT_EQ(child<QPushButton>(dialog, "btn_option")->isEnabled(), option) << index;
  }
}

// The comparison is case-sensitive: "Page1.JPG" does not end in ".jpg" and becomes
// "Page1.JPG.jpg". Another format's suffix counts as part of the name, so "scan.png" saved as TIFF
// becomes "scan.png.tif".
TEST_F(SaveAs, TheSuffixIsAddedUnlessTheNameEndsWithItInTheSameCase) {
  const QString folder = freshFolder("suffix");
  const struct {
    int format;
    const char* typed;
    const char* file;
    bool ocr;
  } rows[] = {{0, "Page1.JPG", "Page1.JPG.jpg", false},
              {0, "Page1.jpg", "Page1.jpg", false},
              {0, "Page1", "Page1.jpg", false},
              {6, "scan.png", "scan.png.tif", false},
              {10, "words", "words.pdf", true},
              {12, "words.rtf", "words.rtf", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    Dialog_SaveAs dialog(1);
    // The format is chosen before the name is typed, as the suffix to add depends on it.
    chooseFilter(dialog, row.format);
    ASSERT_EQ(saveWithName(dialog, folder, row.typed), QDialog::Accepted);
    EXPECT_EQ(dialog.getSaveFileName(), folder + "/" + row.file);
    EXPECT_EQ(dialog.isOcr(), row.ocr);
    EXPECT_EQ(dialog.getSaveParam().ocr, row.ocr);
    // The chosen index is stored as it is, 12 included; it is brought down to 10 only when a
    // dialog next opens.
    EXPECT_EQ(getConfigInt("saveAs", "suffix", -1), row.format);
  }
}

TEST_F(SaveAs, TheDateSubFolderIsCreatedAndRemembered) {
  const QString folder = freshFolder("dated");
  // Written before the dialog is built, which reads it to set its check box.
  setConfigBool("saveAs", "subFolderByTime", true);
  Dialog_SaveAs dialog(0);
  ASSERT_TRUE(child<QCheckBox>(dialog, "cbox_subFolder")->isChecked());
  // The folder is named after the current second, and the clock may tick during the save. Taking
  // the time on both sides allows either name, for instance one ending in 10.00.00 or in 10.00.01.
  const QDateTime before = QDateTime::currentDateTime();
  ASSERT_EQ(saveWithName(dialog, folder, "page"), QDialog::Accepted);
  const QDateTime after = QDateTime::currentDateTime();
  const QString format = QStringLiteral("yy-MM-dd hh.mm.ss");
  const QStringList made = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  // The test must stop unless there is exactly one folder, because its name is read below.
  ASSERT_EQ(made.size(), 1);
  EXPECT_TRUE(made[0] == before.toString(format) || made[0] == after.toString(format)) << made[0].toStdString();
  EXPECT_EQ(dialog.getSaveFileName(), folder + "/" + made[0] + "/page.jpg");
  EXPECT_TRUE(getConfigBool("saveAs", "subFolderByTime", false));
}

TEST_F(SaveAs, CancelWritesNothingAndTheOptionButtonOpensTheParametersOfTheFormat) {
  setConfigInt("saveAs", "suffix", 6);
  // Taken after the format is stored, so this write is part of what must stay the same.
  const QByteArray before = dialogtest::configBytes();
  Dialog_SaveAs dialog(1);
  onNextModal([&](QWidget*) {
    chooseFilter(dialog, 1);
    // The filter and the check box are both changed first, so there is something that Cancel could
    // wrongly store.
    child<QCheckBox>(dialog, "cbox_subFolder")->setChecked(true);
    // Back to TIFF: the option button is disabled for format 1, and the TIFF rows are what the
    // parameters dialog is checked for.
    chooseFilter(dialog, 6);
    // The parameters dialog runs after this handler, as a click from the
    // event loop would; its handler then cancels the save-as dialog.
    onNextModal([&](QWidget* modal) {
      ASSERT_TRUE(qobject_cast<Dialog_WriteSettings*>(modal));
      EXPECT_FALSE(modal->findChild<QComboBox*>("cbox_tif_bw")->isHidden());
      clickButton(modal, QDialogButtonBox::RejectRole);
      // The delay lets the parameters dialog close before the dialog beneath it is cancelled.
      QTimer::singleShot(0, &dialog, [&] { clickButton(files(dialog), QDialogButtonBox::RejectRole); });
    });
    // Clicked from a timer, because by then the handler above is in place for the window that the
    // click opens.
    QTimer::singleShot(0, &dialog, [&] { child<QPushButton>(dialog, "btn_option")->click(); });
  });
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
  EXPECT_TRUE(modalsAnswered());
  // Covers both cancelled dialogs at once, the parameters as well as the save-as.
  EXPECT_EQ(dialogtest::configBytes(), before);
}

// The two kinds of yes both return Accepted, so only choice() tells them apart. Closing the window
// counts as No.
TEST(SaveMessageBox, EachAnswerAndTheCloseButton) {
  const struct {
    const char* button;
    int choice, result;
  } rows[] = {{"pbtn_yes", Dialog_SaveMessageBox::Yes, QDialog::Accepted},
              {"pbtn_yesToAll", Dialog_SaveMessageBox::YesToAll, QDialog::Accepted},
              {"pbtn_No", Dialog_SaveMessageBox::No, QDialog::Rejected},
              {nullptr, Dialog_SaveMessageBox::No, QDialog::Rejected}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.button ? row.button : "close");
    Dialog_SaveMessageBox box;
    EXPECT_EQ(child<QLabel>(box, "label")->text(), "modified, save it?");
    EXPECT_EQ(child<QPushButton>(box, "pbtn_yesToAll")->text(), "save, do not remind again");
    onNextModal([&](QWidget*) {
      // The row without a button name closes the window itself instead of clicking.
      if (row.button)
        child<QPushButton>(box, row.button)->click();
      else
        box.close();
    });
    EXPECT_EQ(box.exec(), row.result);
    EXPECT_TRUE(modalsAnswered());
    EXPECT_EQ(box.choice(), row.choice);
  }
}

TEST(WaitingOcr, ClosesWhenTheOcrThreadFinishesBeforeOrDuringExec) {
  Dialog_WaitingOcr early;
  EXPECT_EQ(early.windowTitle(), "Processing ocr...");
  EXPECT_EQ(child<QLabel>(early, "label_text")->text(), "Ocr in progress, please wait...");
  QMovie* movie = child<QLabel>(early, "label_gif")->movie();
  ASSERT_TRUE(movie);
  EXPECT_TRUE(movie->isValid());
  EXPECT_EQ(movie->state(), QMovie::Running);
  // More than one frame means that the picture really is animated.
  EXPECT_GT(movie->frameCount(), 1);
  EXPECT_EQ(movie->scaledSize(), QSize(41, 41));
  // The signal comes from another thread before exec() starts. join() makes sure it has been sent,
  // so the close must be waiting in the queue when the event loop begins.
  std::thread([&] { emit early.ocrFinish(); }).join();
  QElapsedTimer timer;
  timer.start();
  // Closed by the queued signal, most often before the driver sees it.
  apptest::onModalIfShown([](QWidget*) {}, 300);
  EXPECT_EQ(early.exec(), QDialog::Accepted);
  // A lost early signal would leave the dialog waiting; the limit of three seconds tells that from
  // a prompt close.
  EXPECT_LT(timer.elapsed(), 3000);
  EXPECT_TRUE(modalsAnswered());

  Dialog_WaitingOcr late;
  std::thread worker;
  onNextModal([&](QWidget* modal) {
    EXPECT_EQ(modal, &late);
    // Started from inside exec(), so this time the signal arrives while the event loop is running.
    worker = std::thread([&] { emit late.ocrFinish(); });
  });
  EXPECT_EQ(late.exec(), QDialog::Accepted);
  // A thread must be joined before its object is destroyed, or the program terminates.
  worker.join();
  EXPECT_TRUE(modalsAnswered());
}

TEST(SaveDialogs, ScreenshotsInEachLanguage) {
  // This test does not use the fixture, so it clears the stored format and check box itself to
  // picture the defaults.
  dialogtest::removeConfig();
  for (const char* language : {"english", "chinese"}) {
    EXPECT_TRUE(dialogtest::screenshot("Dialog_SaveAs_saveAs", language, [] {
      auto dialog = std::make_unique<Dialog_SaveAs>(1);
      // A fixed folder, so that the picture does not depend on where the program was started.
      dialog->setDirectory(QDir::tempPath());
      return dialog;
    }));
    EXPECT_TRUE(dialogtest::screenshot("Dialog_SaveAs_save", language,
                                       [] { return std::make_unique<Dialog_SaveAs>(0); }));
    EXPECT_TRUE(dialogtest::screenshot("Dialog_SaveMessageBox", language,
                                       [] { return std::make_unique<Dialog_SaveMessageBox>(); }));
    EXPECT_TRUE(dialogtest::screenshot("Dialog_WaitingOcr", language,
                                       [] { return std::make_unique<Dialog_WaitingOcr>(); }));
  }
  // The translators inside screenshot() end with each call, so the checks below need their own,
  // installed before the dialogs are built.
  Translators chinese("chinese");
  Dialog_SaveMessageBox box;
  EXPECT_EQ(child<QPushButton>(box, "pbtn_No")->text(), QStringLiteral("否"));
  Dialog_WaitingOcr waiting;
  EXPECT_EQ(waiting.windowTitle(), QStringLiteral("正在文字识别……"));
}

}  // namespace
