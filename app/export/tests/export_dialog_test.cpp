// Tests of the export dialog: its replaced name field in both languages, format flags, page range and stored choices; screenshots.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "config/app_config.h"
#include "dialogs/tests/config_file.h"
#include "dialogs/tests/dialog_child.h"
#include "dialogs/tests/file_dialog_steps.h"
#include "dialogs/tests/screenshot.h"
#include "export/Dialog_Export.h"
#include "export/Dialog_ExportImageFile.h"
#include "image_files.h"
#include "modal_driver.h"
#include "progress_modal.h"
#include "startup/language.h"

namespace {

using dialogtest::child;
using dialogtest::chooseFilter;
using dialogtest::files;
using dialogtest::freshFolder;

// Drives the real dialog through its modal loop and reads the outcome from its getters and from
// the stored configuration. Each run queues a handler with onNextModal, calls exec, which blocks
// until that handler closes the dialog, and then confirms with modalsAnswered that the handler
// ran. The fixture removes the configuration before each test, so the stored format and page
// choice start from their defaults unless a test sets them. Widgets are found by object name,
// which ties these tests to the names given in the form and the dialog's code.
class Export : public ::testing::Test {
 protected:
  void SetUp() override { dialogtest::removeConfig(); }
};

// Typing into our own field fills the file dialog's hidden one, suffix
// added; Save (found by role) is enabled only with a name; after Save the
// name comes without the format's suffix. In both languages.
TEST_F(Export, TypedNamesGetTheSuffixInBothLanguages) {
  struct Case {
    const char* typed;
    const char* field;
    const char* name;
  };
  const Case cases[] = {{"scan", "scan.jpg", "scan"}, {"scan.JPG", "scan.JPG", "scan"}, {"scan.png", "scan.png.jpg", "scan.png"}};
  for (const char* language : {"english", "chinese"}) {
    // Has to exist before the dialog is built and outlive it, because the dialog's texts are
    // translated while this object is alive.
    Translators translators(language);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(language) + " " + c.typed);
      const QString folder = freshFolder("names");
      Dialog_Export dialog(8, {0, 2});
      files(dialog)->setDirectory(folder);
      auto* own = files(dialog)->findChild<QLineEdit*>("exportNameEdit");
      auto* hidden = files(dialog)->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_TRUE(own && hidden);
      // Queued before exec, as exec does not return until the dialog closes. The references it
      // captures stay valid because the handler runs inside that call.
      apptest::onNextModal([&](QWidget*) {
        QPushButton* save = nullptr;
        auto* box = files(dialog)->findChild<QDialogButtonBox*>();
        for (QAbstractButton* b : box->buttons())
          if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) save = qobject_cast<QPushButton*>(b);
        ASSERT_TRUE(save);
        // Emptied first, so the disabled Save button is seen as an effect of the empty name and
        // the later enabling as an effect of the typed one.
        own->setText(QString());
        EXPECT_FALSE(save->isEnabled());
        own->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(hidden->text(), c.field);
        EXPECT_TRUE(save->isEnabled());
        own->setFocus();
        // Emits the signal that Enter in the field would give. No button is clicked here, so an
        // accepted dialog proves that Enter in our own field saves.
        QMetaObject::invokeMethod(own, "returnPressed");
      });
      ASSERT_EQ(dialog.exec(), QDialog::Accepted);
      EXPECT_TRUE(apptest::modalsAnswered());
      EXPECT_EQ(dialog.getSavePath(), folder + "/");
      EXPECT_EQ(dialog.getSaveName(), c.name);
      EXPECT_EQ(dialog.getSaveExt(), ".jpg");
      // No page choice was made or stored, so the pages handed to the constructor come back
      // unchanged.
      EXPECT_EQ(dialog.getPageIndexes(), QList<uint32_t>({0, 2}));
    }
  }
}

TEST_F(Export, FormatsSetTheMultiPageBoxAndOptionButton) {
  Dialog_Export dialog(3, {0});
  auto* multi = child<QCheckBox>(dialog, "check_saveAsMulti");
  auto* option = child<QPushButton>(dialog, "btn_option");
  // One filter for each row 0 to 12 of the format table; chooseFilter below takes the same row
  // numbers.
  ASSERT_EQ(files(dialog)->nameFilters().size(), 13);
  EXPECT_EQ(files(dialog)->nameFilters().first(), "JPG - JPEG / JFIF(*.jpg)");
  // The file dialog is embedded as a child widget and must not turn into a window of its own.
  EXPECT_FALSE(files(dialog)->isWindow());
  EXPECT_FALSE(multi->isEnabled());
  EXPECT_TRUE(option->isEnabled());
  // Row 6 allows several pages in one file, and so does row 9. The tick set under the first must
  // survive the change to the second.
  chooseFilter(dialog, 6);
  multi->setChecked(true);
  chooseFilter(dialog, 9);
  EXPECT_TRUE(multi->isEnabled() && multi->isChecked());
  chooseFilter(dialog, 1);
  // A format without multi-page support clears the tick as well as disabling the box, so no hidden
  // "multi" choice reaches the save.
  EXPECT_FALSE(multi->isEnabled() || multi->isChecked());
  // Row 2 has no save options. Going back to row 0 afterwards shows that the button follows the
  // current format and is not switched off for good.
  chooseFilter(dialog, 2);
  EXPECT_FALSE(option->isEnabled());
  chooseFilter(dialog, 0);
  EXPECT_TRUE(option->isEnabled());
  // isVisibleTo answers whether the box would show along with the dialog; isVisible would be false
  // for everything here, as the dialog is never shown.
  EXPECT_FALSE(child<QComboBox>(dialog, "comboBox_ocrType")->isVisibleTo(&dialog));
}

TEST_F(Export, StoredChoicesOpenTheDialogAndAreWrittenOnSave) {
  // 13 is one past the last row, so the dialog must open on row 0, JPG. The exportType of 2
  // selects the nominated pages.
  setConfigInt("export", "suffix", 13);
  setConfigInt("export", "exportType", 2);
  {
    Dialog_Export dialog(8, {1});
    EXPECT_EQ(files(dialog)->selectedNameFilter(), "JPG - JPEG / JFIF(*.jpg)");
    EXPECT_TRUE(child<QRadioButton>(dialog, "radio_nominatedPages")->isChecked());
    EXPECT_TRUE(child<QLineEdit>(dialog, "lineEdit_nominatePages")->text().isEmpty());
    auto* warning = child<QLabel>(dialog, "lab_warning");
    // The range field starts empty, and an empty range counts as invalid, so the warning is up
    // before anything is typed.
    EXPECT_TRUE(warning->isVisibleTo(&dialog));
    EXPECT_EQ(warning->text(), "Input is not valid.\nPage range will be 'Chosen Pages'.");
    child<QLineEdit>(dialog, "lineEdit_nominatePages")->setText("3-6,1,3");
    EXPECT_FALSE(warning->isVisibleTo(&dialog));
    chooseFilter(dialog, 7);
    child<QCheckBox>(dialog, "check_saveAsMulti")->setChecked(true);
    const QString folder = freshFolder("stored");
    files(dialog)->setDirectory(folder);
    apptest::onNextModal([&](QWidget*) {
      files(dialog)->findChild<QLineEdit*>("exportNameEdit")->setText("doc");
      apptest::clickButton(files(dialog), QDialogButtonBox::AcceptRole);
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(apptest::modalsAnswered());
    // The text "3-6,1,3" wins over the constructor's {1}: pages 1, 3, 4, 5 and 6, counted from 0.
    EXPECT_EQ(dialog.getPageIndexes(), QList<uint32_t>({0, 2, 3, 4, 5}));
    EXPECT_EQ(dialog.getSaveExt(), ".pdf");
    EXPECT_TRUE(dialog.isSaveAsMulti());
    EXPECT_FALSE(dialog.isOcr());
    EXPECT_EQ(dialog.getJpegQuality(), 80);
  }
  // The default of -5 is no value the dialog stores, so a missing key cannot pass for a written
  // one. The suffix has gone from the invalid 13 to row 7, PDF.
  EXPECT_EQ(getConfigInt("export", "suffix", -5), 7);
  EXPECT_EQ(getConfigInt("export", "exportType", -5), 2);
  EXPECT_TRUE(getConfigBool("export", "saveAsMulti", false));
  // Cancel writes nothing.
  const QByteArray before = dialogtest::configBytes();
  // Built after the bytes were taken, so the comparison covers opening the dialog as well as
  // cancelling it.
  Dialog_Export dialog(8, {1});
  apptest::onNextModal([&](QWidget*) { apptest::clickButton(files(dialog), QDialogButtonBox::RejectRole); });
  EXPECT_NE(dialog.exec(), QDialog::Accepted);
  EXPECT_TRUE(apptest::modalsAnswered());
  EXPECT_EQ(dialogtest::configBytes(), before);
}

TEST_F(Export, Screenshots) {
  const QString src = freshFolder("shotsrc");
  QStringList sources;
  for (int i = 0; i < 4; ++i) {
    sources << src + QString("/p%1.tif").arg(i);
    // Four files of two pages make the eight pages that the dialog below is told about.
    ASSERT_TRUE(apptest::writeTiffPages(sources.last(), {{1200, 1600}, {1200, 1600}}));
  }
  for (const QString language : {"english", "chinese"}) {
    setConfigInt("export", "exportType", 2);
    EXPECT_TRUE(dialogtest::screenshot("Dialog_Export", language, [] {
      auto dialog = std::make_unique<Dialog_Export>(8, QList<uint32_t>{0});
      // The empty part between the commas makes the range invalid, so the picture includes the
      // warning.
      dialog->findChild<QLineEdit*>("lineEdit_nominatePages")->setText("1,,3");
      return dialog;
    }));
    // The progress window while the export runs: a grab after the first file.
    Translators translators(language);
    const QString out = freshFolder("shotout");
    Dialog_ExportImageFile progress(out + "/", "all", ".pdf", true, 80, 1, 1, 80, false, sources);
    bool grabbed = false;
    QObject::connect(&progress, &Dialog_ExportImageFile::updateProgress, &progress, [&](int index) {
      // Index 1 is announced before the second file is read, which catches the window part way
      // through. Without KX_SCREENSHOTS the export still runs, but no picture is taken.
      if (index != 1 || grabbed || !std::getenv("KX_SCREENSHOTS")) return;
      grabbed = true;
      QDir().mkpath(std::getenv("KX_SCREENSHOTS"));
      progress.adjustSize();
      progress.grab().save(QString("%1/Dialog_ExportImageFile_%2.png").arg(std::getenv("KX_SCREENSHOTS"), language));
    });
    // Looked up while this language's translators are installed, so the expected texts match the
    // box in either language.
    exporttest::answerProgressThenBox(QCoreApplication::translate("Dialog_ExportImageFile", "tip"),
                                      QCoreApplication::translate("Dialog_ExportImageFile", "export succeed"));
    progress.exec();
    EXPECT_TRUE(apptest::modalsAnswered());
  }
}

}  // namespace
