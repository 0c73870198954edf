// Tests of the small input dialogs: the empty name, the stored insert position and the page ranges.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <utility>

#include "config/app_config.h"
#include "dialogs/Dialog_Input.h"
#include "dialogs/Dialog_InsertIndex.h"
#include "dialogs/Dialog_MoveTo.h"
#include "dialogs/Dialog_OpenImageIndex.h"
#include "modal_driver.h"
#include "screenshot.h"

namespace {

using apptest::clickButton;
using apptest::modalsAnswered;

// Shows the dialog, lets `act` work on it as a user would and gives the
// result it was closed with.
template <typename Dialog>
int runWith(Dialog& dialog, std::function<void(Dialog&)> act) {
  // Minus one is neither Rejected (0) nor Accepted (1), so a dialog that `act` leaves without a
  // result cannot pass for a cancelled one.
  dialog.setResult(-1);
  dialog.show();
  act(dialog);
  // The dialog is shown without exec(), so the clicks in `act` run straight through and must have
  // closed it by now.
  EXPECT_FALSE(dialog.isVisible());
  return dialog.result();
}

// The refusal covers an empty line only. The dialog stays open after it, so the same run can go on
// to type blanks and be accepted.
TEST(NameDialog, RefusesAnEmptyLineAndHandsBackAnyOtherTextAsTyped) {
  Dialog_Input dialog;
  EXPECT_EQ(dialog.windowTitle(), "configuration scheme name change");
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
  auto* line = dialog.findChild<QLineEdit*>("lineEdit");
  auto* ok = dialog.findChild<QPushButton*>("pushButton");
  dialog.setText("Invoices");
  // The text handed in is selected, so the user's first key replaces the old name.
  EXPECT_EQ(line->selectedText(), "Invoices");

  const int result = runWith<Dialog_Input>(dialog, [&](Dialog_Input&) {
    line->clear();
    // The answer is set up before the click, because the message box opens inside it.
    apptest::answerNextMessageBox("tips", "The content can not be empty", QMessageBox::Ok);
    ok->click();
    // Still open after the refusal; blanks are a name.
    EXPECT_TRUE(dialog.isVisible());
    // Three blanks go through the same button that has just refused an empty line, which shows
    // that the check does not trim.
    QTest::keyClicks(line, "   ");
    ok->click();
  });
  EXPECT_TRUE(modalsAnswered());
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(dialog.getText(), "   ");
}

TEST(NameDialog, CancelRejects) {
  Dialog_Input dialog;
  dialog.setText("a");
  EXPECT_EQ(runWith<Dialog_Input>(dialog,
                                  [](Dialog_Input& d) {
                                    d.findChild<QPushButton*>("pushButton_2")->click();
                                  }),
            QDialog::Rejected);
}

// The stored numbers 0 to 3 each pick a button. No value, 9 and -1 fall back to the last position,
// 3. The second half proves that only OK writes the choice back.
TEST(InsertDialog, OpensOnTheStoredPositionAndStoresTheChoiceOnOkOnly) {
  struct Row {
    const char* stored;  // nullptr: no "insertScan" section
    const char* checked;
    int type;
  };
  // The row without a section has to come first: once a later row writes the key, nothing in the
  // loop removes it.
  const Row rows[] = {{nullptr, "rbtn_last", 3},       {"0", "rbtn_first", 0},
                      {"1", "rbtn_beforeCurr", 1},     {"2", "rbtn_afterCurr", 2},
                      {"3", "rbtn_last", 3},           {"9", "rbtn_last", 3},
                      {"-1", "rbtn_last", 3}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stored ? row.stored : "absent");
    if (row.stored) setConfigString("insertScan", "insertType", row.stored);
    Dialog_InsertIndex dialog;
    EXPECT_TRUE(dialog.findChild<QRadioButton*>(row.checked)->isChecked());
    // The member already matches the checked button after construction, before any click.
    EXPECT_EQ(dialog.insertType, row.type);
  }

  // The start value 3 differs from the choice clicked below, 1, so a write on Cancel would show.
  setConfigInt("insertScan", "insertType", 3);
  {
    Dialog_InsertIndex dialog;
    const int result = runWith<Dialog_InsertIndex>(dialog, [](Dialog_InsertIndex& d) {
      d.findChild<QRadioButton*>("rbtn_beforeCurr")->click();
      clickButton(&d, QDialogButtonBox::RejectRole);
    });
    EXPECT_EQ(result, QDialog::Rejected);
    // The fallback -5 is no position, so a lost key cannot be mistaken for the stored 3.
    EXPECT_EQ(getConfigInt("insertScan", "insertType", -5), 3);
  }
  {
    Dialog_InsertIndex dialog;
    const int result = runWith<Dialog_InsertIndex>(dialog, [](Dialog_InsertIndex& d) {
      d.findChild<QRadioButton*>("rbtn_beforeCurr")->click();
      clickButton(&d, QDialogButtonBox::AcceptRole);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(dialog.insertType, 1);
    EXPECT_EQ(getConfigInt("insertScan", "insertType", -5), 1);
  }
}

// The constructors take a page index from zero, the box shows a page number from one, and the
// getters return the index again. With 12 pages and current 4 the box shows 5 and the getters give
// 4.
TEST(PageDialogs, StartAtTheCurrentPageAndKeepToOneToThePageCount) {
  struct Row {
    int count, current;
    int shown;
    int set, kept;  // a value set into the box, and what the box keeps
  };
  // In the first row 99 is pulled down to 12, which reads back as index 11. In the second, 0 is
  // raised to 1, index 0. The last row's 7 is within range and stays.
  const Row rows[] = {
      {12, 4, 5, 99, 12}, {12, 4, 5, 0, 1}, {1, 0, 1, 2, 1}, {3, 2, 3, -7, 1}, {12, 11, 12, 7, 7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.count << " pages, current " << row.current);
    Dialog_MoveTo moveTo(row.count, row.current);
    Dialog_OpenImageIndex open(row.count, row.current);
    // The pointers are cast to the common base so that one loop can hold both dialogs to the same
    // range.
    for (QDialog* dialog : {static_cast<QDialog*>(&moveTo), static_cast<QDialog*>(&open)}) {
      auto* spin = dialog->findChild<QSpinBox*>("spinBox");
      EXPECT_EQ(spin->minimum(), 1);
      EXPECT_EQ(spin->maximum(), row.count);
      EXPECT_EQ(spin->value(), row.shown);
    }
    EXPECT_EQ(moveTo.getMoveToIndex(), row.shown - 1);
    EXPECT_EQ(open.getPageIndex(), row.shown - 1);
    moveTo.findChild<QSpinBox*>("spinBox")->setValue(row.set);
    open.findChild<QSpinBox*>("spinBox")->setValue(row.set);
    EXPECT_EQ(moveTo.getMoveToIndex(), row.kept - 1);
    EXPECT_EQ(open.getPageIndex(), row.kept - 1);
  }
}

TEST(PageDialogs, ATypedNumberBeyondThePageCountIsNotTaken) {
  Dialog_MoveTo dialog(12, 4);
  const int result = runWith<Dialog_MoveTo>(dialog, [](Dialog_MoveTo& d) {
    auto* spin = d.findChild<QSpinBox*>("spinBox");
    // Without the selection the digits would join the 5 already in the box instead of replacing
    // it.
    spin->selectAll();
    QTest::keyClicks(spin, "99");
    clickButton(&d, QDialogButtonBox::AcceptRole);
  });
  EXPECT_EQ(result, QDialog::Accepted);
  // Only the range is checked, 0 to 11 for 12 pages, and not which of the typed digits the box
  // kept.
  EXPECT_GE(dialog.getMoveToIndex(), 0);
  EXPECT_LE(dialog.getMoveToIndex(), 11);
}

TEST(InputDialogs, TheirTextsInEachLanguage) {
  struct Row {
    const char* language;
    const char* nameLabel;
    const char* ok;
    const char* title;
  };
  // The English title here begins with a capital, while the first test, which installs no
  // translator, sees a small one. The English row therefore needs its catalogue as much as the
  // Chinese one.
  const Row rows[] = {{"english", "Enter:", "OK", "Configuration scheme name change"},
                      {"chinese", "输入：", "确定", "配置方案名称修改"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.language);
    const QString language = row.language;
    // The translators must exist before the dialogs, whose texts are looked up during
    // construction, and they live until the end of this pass.
    Translators translators(language);
    Dialog_Input input;
    EXPECT_EQ(input.windowTitle(), QString::fromUtf8(row.title));
    EXPECT_EQ(input.findChild<QLabel*>("label")->text(), QString::fromUtf8(row.nameLabel));
    Dialog_InsertIndex insert;
    EXPECT_EQ(insert.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->text(),
              QString::fromUtf8(row.ok));
  }
  // A scheme name a user of that language would type, so each picture holds one language.
  for (const auto& [language, schemeName] : {std::pair<const char*, const char*>{"english", "Scheme 1"},
                                             std::pair<const char*, const char*>{"chinese", "方案 1"}}) {
    using dialogtest::screenshot;
    // The name is copied in through an initialiser, because C++17 does not let a lambda capture a
    // structured binding directly.
    EXPECT_TRUE(screenshot("Dialog_Input", language, [name = QString::fromUtf8(schemeName)] {
      auto dialog = std::make_unique<Dialog_Input>();
      dialog->setText(name);
      return dialog;
    }));
    EXPECT_TRUE(screenshot("Dialog_InsertIndex", language,
                           [] { return std::make_unique<Dialog_InsertIndex>(); }));
    // Index 4 of 12 pages, so both page dialogs are pictured with a 5 in the box.
    EXPECT_TRUE(screenshot("Dialog_MoveTo", language,
                           [] { return std::make_unique<Dialog_MoveTo>(12, 4); }));
    EXPECT_TRUE(screenshot("Dialog_OpenImageIndex", language,
                           [] { return std::make_unique<Dialog_OpenImageIndex>(12, 4); }));
  }
}

}  // namespace
