// Tests of the acquire-into dialog: first use, the scheme buttons on "config.ini", the start index, the format rules and the run record.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include "config/app_config.h"
#include "config_file.h"
#include "dialog_child.h"
#include "dialogs/Dialog_AquireInto.h"
#include "modal_driver.h"
#include "screenshot.h"

namespace {

using apptest::modalsAnswered;
using apptest::onNextModal;

using dialogtest::child;

QPushButton* button(QWidget& dialog, const char* name) { return child<QPushButton>(dialog, name); }

// Answers the next name dialog with `name`; `proposed` is what it must offer.
void answerName(const QString& proposed, const QString& name) {
  // The lambda runs later, while the name dialog is open, so it captures both strings by value.
  // Tests call answerName before the click that opens that dialog, because the click returns only
  // after the dialog has closed.
  onNextModal([=](QWidget* modal) {
    auto* line = modal->findChild<QLineEdit*>("lineEdit");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), proposed);
    // The proposed name must be fully selected, so that typing replaces it instead of adding to
    // it.
    EXPECT_EQ(line->selectedText(), proposed);
    line->setText(name);
    modal->findChild<QPushButton*>("pushButton")->click();
  });
}

class AquireInto : public ::testing::Test {
 protected:
  // Each test starts without a stored configuration, so schemes left by an earlier test cannot
  // change its list or defaults.
  void SetUp() override { dialogtest::removeConfig(); }
};

TEST_F(AquireInto, FirstUseShowsTheDefaultsAndOnlyTheDefaultScheme) {
  // With -1 the dialog takes the start index from the scheme, here the default 1; a later test
  // passes 25 and sees that number instead.
  Dialog_AquireInto dialog(-1);
  auto* list = child<QComboBox>(dialog, "comboBox_cfgScheme");
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->currentText(), "default scheme");
  EXPECT_TRUE(child<QLineEdit>(dialog, "lineEdit_directory")->text().endsWith("/Documents/DornellScan2/AquireInto/"));
  EXPECT_EQ(child<QLineEdit>(dialog, "lineEdit_fileName")->text(), "RyScan");
  EXPECT_EQ(child<QSpinBox>(dialog, "spin_index")->value(), 1);
  EXPECT_EQ(child<QComboBox>(dialog, "cbox_digit")->currentText(), "3");
  EXPECT_EQ(child<QComboBox>(dialog, "cbox_evenOdd")->currentIndex(), 0);
  EXPECT_EQ(child<QComboBox>(dialog, "cbox_format")->currentIndex(), 0);
  EXPECT_EQ(child<QComboBox>(dialog, "cbox_format")->count(), 12);
  // The digit box shows "3", so start index 1 is padded to 001 behind the prefix.
  EXPECT_EQ(child<QLabel>(dialog, "lab_digitExp")->text(), "e.g. 'RyScan001'");
  for (const char* box : {"cbtn_subFolder", "cbtn_subFolderByBlank", "cbtn_subFolderByColor", "cbtn_multiFile"})
    EXPECT_FALSE(child<QCheckBox>(dialog, box)->isChecked()) << box;
  for (const char* off : {"pbtn_changeName", "pbtn_delete", "pushButton_save"})
    EXPECT_FALSE(button(dialog, off)->isEnabled()) << off;
  EXPECT_TRUE(button(dialog, "pushButton_okAndScan")->isEnabled());
  EXPECT_TRUE(button(dialog, "btn_option")->isEnabled());
  EXPECT_FALSE(child<QRadioButton>(dialog, "radio_multiAll")->isEnabled());
  // Opening the dialog only reads: the defaults on screen are not written until a button stores
  // them.
  EXPECT_TRUE(dialogtest::configBytes().isEmpty());

  // "found scheme" proposes "aquire", a name the program uses itself.
  answerName("aquire", "aquire");
  // Queued before the click as well, since the name dialog and the refusal that follows it both
  // run inside that one click.
  apptest::answerNextMessageBox("tips", "The name \"aquire\" is used by the program itself",
                                QMessageBox::Ok);
  button(dialog, "pbtn_foundScheme")->click();
  EXPECT_TRUE(modalsAnswered());
  EXPECT_EQ(list->count(), 1);
}

TEST_F(AquireInto, FoundRenameDeleteAndDeleteAllWriteTheirSchemes) {
  // A value of an unrelated section, checked again at the end to show that deleting all schemes
  // leaves it in place.
  setConfigString("login", "password", "hash");
  Dialog_AquireInto dialog(-1);
  // Counts one signal for each change that goes through: found Invoices, rename to Bills, found
  // Letters, delete, delete all. The two refused names add nothing, hence the 5 below.
  QSignalSpy reloads(&dialog, &Dialog_AquireInto::reloadAcquireIntoCfg);
  auto* list = child<QComboBox>(dialog, "comboBox_cfgScheme");

  // The prefix is edited before the scheme is created, which shows that a new scheme takes the
  // values on screen and not the built-in ones.
  child<QLineEdit>(dialog, "lineEdit_fileName")->setText("Invoice");
  answerName("aquire", "Invoices");
  button(dialog, "pbtn_foundScheme")->click();
  ASSERT_TRUE(modalsAnswered());
  EXPECT_EQ(list->currentText(), "Invoices");
  EXPECT_TRUE(button(dialog, "pbtn_delete")->isEnabled());
  EXPECT_EQ(aquireIntoSchemeNames(), QStringList({"Invoices"}));
  EXPECT_EQ(loadAquireIntoScheme("Invoices").namePrefix, "Invoice");
  // Creating a scheme selects it in the box but does not make it the stored current one; "(none)"
  // is the fallback returned for the absent key.
  EXPECT_EQ(getConfigString("aquire", "currentKeyName", "(none)"), "(none)");

  // The reserved name and a duplicate are refused; nothing changes.
  answerName("aquire", "LOGIN");
  apptest::answerNextMessageBox("tips", "The name \"LOGIN\" is used by the program itself", QMessageBox::Ok);
  button(dialog, "pbtn_foundScheme")->click();
  // Renaming proposes the scheme's present name, and confirming it unchanged counts as a
  // duplicate.
  answerName("Invoices", "Invoices");
  apptest::answerNextMessageBox("tips", "The configuration scheme already exists", QMessageBox::Ok);
  button(dialog, "pbtn_changeName")->click();
  ASSERT_TRUE(modalsAnswered());
  // The default scheme and Invoices; the refused names left no entry behind.
  EXPECT_EQ(list->count(), 2);

  answerName("Invoices", "Bills");
  button(dialog, "pbtn_changeName")->click();
  ASSERT_TRUE(modalsAnswered());
  EXPECT_EQ(list->currentText(), "Bills");
  EXPECT_EQ(aquireIntoSchemeNames(), QStringList({"Bills"}));
  // The prefix entered under the old name has moved along, and the old section is gone, so the
  // rename leaves no copy.
  EXPECT_EQ(loadAquireIntoScheme("Bills").namePrefix, "Invoice");
  EXPECT_FALSE(dialogtest::configBytes().contains("[Invoices]"));

  answerName("aquire", "Letters");
  button(dialog, "pbtn_foundScheme")->click();
  ASSERT_TRUE(modalsAnswered());
  // Delete works on the scheme shown, here Letters, which was just created. The selection then
  // falls back to index 0, the default scheme, which is stored as the current one.
  button(dialog, "pbtn_delete")->click();
  EXPECT_EQ(list->currentIndex(), 0);
  EXPECT_EQ(aquireIntoSchemeNames(), QStringList({"Bills"}));
  EXPECT_FALSE(dialogtest::configBytes().contains("[Letters]"));
  EXPECT_EQ(getConfigString("aquire", "currentKeyName", ""), "default scheme");

  button(dialog, "pbtn_deleteAll")->click();
  EXPECT_EQ(list->count(), 1);
  EXPECT_TRUE(aquireIntoSchemeNames().isEmpty());
  EXPECT_FALSE(dialogtest::configBytes().contains("[Bills]"));
  EXPECT_EQ(getConfigString("login", "password", ""), "hash");
  EXPECT_EQ(reloads.count(), 5);
}

// Compares the two cases of a start index passed to the constructor: it is written at once when
// the default scheme is current, but only shown when a named scheme is.
TEST_F(AquireInto, AStartIndexIsStoredAtOnceForTheDefaultSchemeOnly) {
  setConfigString("aquire", "currentKeyName", "default scheme");
  {
    Dialog_AquireInto dialog(25);
    EXPECT_EQ(child<QSpinBox>(dialog, "spin_index")->value(), 25);
    EXPECT_EQ(child<QLabel>(dialog, "lab_digitExp")->text(), "e.g. 'RyScan025'");
  }
  // No button was pressed, so the constructor itself has stored the 25.
  EXPECT_EQ(getConfigInt("default scheme", "startIndex", -1), 25);

  AquireIntoScheme named;
  named.startIndex = 7;
  saveAquireIntoScheme("Invoices", named);
  storeAquireIntoSchemeNames({"Invoices"});
  setConfigString("aquire", "currentKeyName", "Invoices");
  // The box shows the 25 that was passed in, while the section of Invoices keeps its 7.
  Dialog_AquireInto dialog(25);
  EXPECT_EQ(child<QComboBox>(dialog, "comboBox_cfgScheme")->currentText(), "Invoices");
  EXPECT_EQ(child<QSpinBox>(dialog, "spin_index")->value(), 25);
  EXPECT_EQ(getConfigInt("Invoices", "startIndex", -1), 7);
}

TEST_F(AquireInto, TheFormatDecidesTheMultiPageBoxAndTheCompressionButton) {
  Dialog_AquireInto dialog(-1);
  auto* format = child<QComboBox>(dialog, "cbox_format");
  auto* multi = child<QCheckBox>(dialog, "cbtn_multiFile");
  auto* option = button(dialog, "btn_option");
  // Each row gives a format index and the state expected after switching to it from a checked
  // multi-page box. Formats 10 and 11 leave the box enabled but clear its check; 0, 1 and 2
  // disable and clear it. The compression button is on for 0, 6, 7 and 8.
  const struct {
    int format;
    bool multiEnabled, multiStaysChecked, option;
  } rows[] = {{6, true, true, true},    {7, true, true, true},   {8, true, true, true},
              {9, true, true, false},   {10, true, false, false}, {11, true, false, false},
              {1, false, false, false}, {0, false, false, true},  {2, false, false, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.format);
    // Going back to format 6 and checking the box gives each row the same start; otherwise a check
    // cleared by one row would carry over into the next.
    format->setCurrentIndex(6);
    multi->setChecked(true);
    format->setCurrentIndex(row.format);
    EXPECT_EQ(multi->isEnabled(), row.multiEnabled);
    EXPECT_EQ(multi->isChecked(), row.multiStaysChecked);
    EXPECT_EQ(option->isEnabled(), row.option);
  }
  format->setCurrentIndex(6);
  multi->setChecked(true);
  auto* pages = child<QSpinBox>(dialog, "spinBox_multiPages");
  // The page count needs both the multi-page check and the custom choice: checking the box alone
  // leaves it disabled.
  EXPECT_FALSE(pages->isEnabled());
  child<QRadioButton>(dialog, "radio_multiCustom")->setChecked(true);
  EXPECT_TRUE(pages->isEnabled());
  // Custom is still the selected choice here, yet clearing the multi-page box disables the page
  // count and the choices with it.
  multi->setChecked(false);
  EXPECT_FALSE(pages->isEnabled());
  EXPECT_FALSE(child<QRadioButton>(dialog, "radio_multiAll")->isEnabled());

  // Without a target directory a scan cannot be started from the dialog.
  child<QLineEdit>(dialog, "lineEdit_directory")->clear();
  EXPECT_FALSE(button(dialog, "pushButton_okAndScan")->isEnabled());
}

TEST_F(AquireInto, APrefixRefusesPathCharactersAtTheKeystroke) {
  Dialog_AquireInto dialog(-1);
  auto* prefix = child<QLineEdit>(dialog, "lineEdit_fileName");
  prefix->clear();
  QTest::keyClicks(prefix, "a/b:c*d?e\"f<g>h|i\\j k");
  EXPECT_EQ(prefix->text(), "abcdefghij k");
}

TEST_F(AquireInto, TheRecordOfANeverShownDialogIsTheStoredSchemePlusTheSaveParameters) {
  AquireIntoScheme s;
  s.aquireIntoPath = "/scans/";
  s.namePrefix = "Doc";
  s.subFolderByBlank = true;
  s.startIndex = 12;
  s.digit = 4;
  s.evenOdd = 2;
  s.format = 10;
  // Format 10 is stored together with the multi-page check. Choosing that format by hand clears
  // the check, so loading a scheme must restore the check after the format for the record to hold
  // true.
  s.multiFile = true;
  s.multiAll = false;
  s.multiCustom = true;
  s.multiPages = 3;
  saveAquireIntoScheme("Docs", s);
  storeAquireIntoSchemeNames({"Docs"});
  setConfigString("aquire", "currentKeyName", "Docs");
  setConfigInt("saveParam", "jpegQuality", 33);
  setConfigInt("saveParam", "tiffCompBW", 2);

  // The dialog is a temporary that is never shown, so the record has to be complete from
  // construction alone.
  const AquireIntoParam p = Dialog_AquireInto(-1).getParam();
  // Supplies the expected values for the two save parameters that this test does not store, so
  // their defaults are not repeated here.
  const AquireIntoParam expected = makeAquireIntoParam(s);
  EXPECT_EQ(p.aquireIntoPath, "/scans/");
  EXPECT_EQ(p.namePrefix, "Doc");
  EXPECT_TRUE(p.subFolderByBlank);
  EXPECT_FALSE(p.subFolderByTime);
  EXPECT_EQ(p.startIndex, 12);
  // The scheme holds the list index 4, the record the number of digits, 5.
  EXPECT_EQ(p.digit, 5);
  EXPECT_EQ(p.evenOdd, 2);
  EXPECT_EQ(p.suffix, "pdf");
  EXPECT_TRUE(p.ocr);
  EXPECT_TRUE(p.multiFile);
  // The record holds this choice as a number, so the scheme's true arrives as 1.
  EXPECT_EQ(p.multiCustom, 1);
  EXPECT_EQ(p.multiPages, 3);
  EXPECT_EQ(p.jpegQuality, 33);
  EXPECT_EQ(p.tiffCompBW, 2);
  EXPECT_EQ(p.tiffCompClr, expected.tiffCompClr);
  EXPECT_EQ(p.tiffQuality, expected.tiffQuality);
}

TEST_F(AquireInto, OkAndScanStoresTheDefaultSchemeButNotTheEditsOfANamedOne) {
  {
    Dialog_AquireInto dialog(-1);
    child<QLineEdit>(dialog, "lineEdit_fileName")->setText("First");
    button(dialog, "pushButton_okAndScan")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  // For the default scheme the button writes the edited values and also makes that scheme the
  // current one.
  EXPECT_EQ(getConfigString("default scheme", "namePrefix", ""), "First");
  EXPECT_EQ(getConfigString("aquire", "currentKeyName", ""), "default scheme");

  AquireIntoScheme docs;
  docs.aquireIntoPath = "/scans/";
  saveAquireIntoScheme("Docs", docs);
  storeAquireIntoSchemeNames({"Docs"});
  setConfigString("aquire", "currentKeyName", "Docs");
  Dialog_AquireInto dialog(-1);
  // This edit reaches the run through getParam() below, but the section of Docs keeps the prefix
  // it was saved with, the default "RyScan".
  child<QLineEdit>(dialog, "lineEdit_fileName")->setText("Edited");
  button(dialog, "pushButton_okAndScan")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.getParam().namePrefix, "Edited");
  EXPECT_EQ(getConfigString("Docs", "namePrefix", ""), "RyScan");
}

TEST_F(AquireInto, SetCurrentSchemeStoresTheNamedSchemeWhole) {
  // Only one of the scheme's keys is stored, so the check further down can tell whether the others
  // get written.
  setConfigString("Docs", "namePrefix", "Doc");
  storeAquireIntoSchemeNames({"Docs"});
  Dialog_AquireInto dialog(-1);
  // A name that is not in the list is ignored: the current scheme's key stays absent.
  dialog.setCurrentScheme("Nope");
  EXPECT_EQ(getConfigString("aquire", "currentKeyName", "(none)"), "(none)");
  dialog.setCurrentScheme("Docs");
  EXPECT_EQ(getConfigString("aquire", "currentKeyName", ""), "Docs");
  // This key was missing before; its default 1 is now in the file, so selecting the scheme wrote
  // its values out and not just its name.
  EXPECT_EQ(getConfigInt("Docs", "multiPages", -1), 1);
  EXPECT_EQ(dialog.getParam().namePrefix, "Doc");
}

TEST_F(AquireInto, ScreenshotsInEachLanguage) {
  for (const char* language : {"english", "chinese"})
    EXPECT_TRUE(dialogtest::screenshot("Dialog_AquireInto", language,
                                       [] { return std::make_unique<Dialog_AquireInto>(-1); }));
  // Declared before the dialog, so the translation is in place when the dialog is built and
  // outlives it.
  Translators chinese("chinese");
  Dialog_AquireInto dialog(-1);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("批量扫描"));
  // The default scheme's entry is translated too, so its text depends on the language.
  EXPECT_EQ(child<QComboBox>(dialog, "comboBox_cfgScheme")->currentText(), QStringLiteral("默认配置方案"));
}

}  // namespace
