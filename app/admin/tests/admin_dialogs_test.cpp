// Tests of the sign-in and password-change dialogs: their checks, the password rules of the fields, and their pictures.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include "admin/Dialog_Admin.h"
#include "admin/Dialog_PasswordChange.h"
#include "modal_driver.h"
#include "screenshot.h"

namespace {

// Made on the first call and kept for the whole run, so the 600000 rounds of hashing are paid once
// and the reference stays valid for every dialog that is given it.
const AdminCredential& credential() {
  static const AdminCredential made = makeAdminCredential("pelbrink");
  return made;
}

TEST(SignInDialog, AcceptsTheRightPasswordAndWarnsOnAWrongOne) {
  Dialog_Admin dialog(credential());
  dialog.show();
  auto* line = dialog.findChild<QLineEdit*>("lineEdit");
  auto* signIn = dialog.findChild<QPushButton*>("btn_signIn");
  EXPECT_EQ(dialog.windowTitle(), "Account sign in");
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
  EXPECT_EQ(line->echoMode(), QLineEdit::Password);
  EXPECT_EQ(line->maxLength(), 20);
  EXPECT_EQ(line->placeholderText(), "Type password");
  EXPECT_FALSE(dialog.findChild<QLabel*>("lab_adminIcon")->pixmap(Qt::ReturnByValue).isNull());
  // The button follows the line: disabled while it is empty, enabled by any text, right or wrong.
  // The password itself is checked only on the click.
  EXPECT_FALSE(signIn->isEnabled());

  // No validator here: a blank or "+" is typed, and is simply wrong.
  QTest::keyClicks(line, "pelbrink+ ");
  EXPECT_EQ(line->text(), "pelbrink+ ");
  EXPECT_TRUE(signIn->isEnabled());
  // The answer is queued before the click, because a modal box runs its own event loop and the
  // click does not return until the box is closed.
  apptest::answerNextMessageBox("Warning", "Password incorrect. Please try again.", QMessageBox::Ok);
  signIn->click();
  EXPECT_TRUE(apptest::modalsAnswered());
  // A wrong password leaves the dialog open with the typed text still in the line, so it can be
  // corrected.
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(line->text(), "pelbrink+ ");

  dialog.findChild<QCheckBox*>("cbtn_showPassword")->setChecked(true);
  EXPECT_EQ(line->echoMode(), QLineEdit::Normal);
  dialog.findChild<QCheckBox*>("cbtn_showPassword")->setChecked(false);
  EXPECT_EQ(line->echoMode(), QLineEdit::Password);

  line->clear();
  EXPECT_FALSE(signIn->isEnabled());
  QTest::keyClicks(line, "pelbrink");
  // No answer is queued this time, since the right password closes the dialog without a message
  // box.
  signIn->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(PasswordChangeDialog, RefusesBlankPlusAndA21stCharacterWithTheRule) {
  Dialog_PasswordChange dialog(credential());
  dialog.show();
  const char* names[] = {"lineEdit_oldPassword", "lineEdit_newPassword", "lineEdit_confirmPassword"};
  for (const char* name : names) {
    auto* field = dialog.findChild<QLineEdit*>(name);
    EXPECT_EQ(field->echoMode(), QLineEdit::Password) << name;
    // QLineEdit emits inputRejected both when the validator refuses a key and when the text is
    // already at its maximum length, so one spy covers both rules.
    QSignalSpy rejected(field, &QLineEdit::inputRejected);
    for (const char* refused : {" ", "+", "-", "$"}) {
      QTest::keyClicks(field, refused);
      EXPECT_EQ(field->text(), "") << name << " took " << refused;
    }
    // One rejection for each of the four refused characters, which also shows that none of them
    // was dropped silently.
    EXPECT_EQ(rejected.count(), 4);
    EXPECT_EQ(QToolTip::text(), "Password only allowed to use numbers, English and special characters.");
    // The string fills the field exactly: 3 letters and digits, 9 symbols, an underscore and 7
    // letters make 20. The count must stay at 4, so none of them was refused.
    QTest::keyClicks(field, "aZ9!@#%^&*()_bcdefgh");  // 20, every kind allowed
    EXPECT_EQ(field->text(), "aZ9!@#%^&*()_bcdefgh");
    EXPECT_EQ(rejected.count(), 4);
    // "x" is a permitted character, so only the length can refuse it; the count goes from 4 to 5
    // and the text stays at 20.
    QTest::keyClicks(field, "x");
    EXPECT_EQ(field->text().size(), 20) << name;
    EXPECT_EQ(rejected.count(), 5) << name;
    field->clear();
  }
}

TEST(PasswordChangeDialog, OkNeedsEightInEachFieldWhicheverWasEditedLast) {
  Dialog_PasswordChange dialog(credential());
  dialog.show();
  auto* old = dialog.findChild<QLineEdit*>("lineEdit_oldPassword");
  auto* fresh = dialog.findChild<QLineEdit*>("lineEdit_newPassword");
  auto* confirm = dialog.findChild<QLineEdit*>("lineEdit_confirmPassword");
  auto* ok = dialog.findChild<QPushButton*>("btn_ok");
  EXPECT_FALSE(ok->isEnabled());
  // The old field is filled first and left at 7 characters. The later edits bring the other two to
  // 8, and OK must still look at all three fields, not just the one being edited.
  QTest::keyClicks(old, "pelbrin");
  QTest::keyClicks(fresh, "Abcdefg1");
  QTest::keyClicks(confirm, "Abcdefg1");
  EXPECT_FALSE(ok->isEnabled()) << "7 in the old field";
  QTest::keyClicks(old, "k");
  EXPECT_TRUE(ok->isEnabled());
  // Backspace takes the final "1" off "Abcdefg1", leaving 7 characters; typing it again restores 8
  // and with it the button.
  QTest::keyClick(fresh, Qt::Key_Backspace);
  EXPECT_FALSE(ok->isEnabled()) << "7 in the new field";
  QTest::keyClicks(fresh, "1");
  EXPECT_TRUE(ok->isEnabled());

  dialog.findChild<QCheckBox*>("cbtn_showPassword")->setChecked(true);
  EXPECT_EQ(confirm->echoMode(), QLineEdit::Normal);
  dialog.findChild<QCheckBox*>("cbtn_showPassword")->setChecked(false);
  // Unticking puts the confirmation field in PasswordEchoOnEdit, which shows characters while they
  // are being typed, not in the Password mode the field starts with.
  EXPECT_EQ(confirm->echoMode(), QLineEdit::PasswordEchoOnEdit);
}

TEST(PasswordChangeDialog, ChecksTheOldPasswordAndTheConfirmationBeforeAccepting) {
  Dialog_PasswordChange dialog(credential());
  dialog.show();
  auto* old = dialog.findChild<QLineEdit*>("lineEdit_oldPassword");
  auto* fresh = dialog.findChild<QLineEdit*>("lineEdit_newPassword");
  auto* confirm = dialog.findChild<QLineEdit*>("lineEdit_confirmPassword");
  auto* ok = dialog.findChild<QPushButton*>("btn_ok");
  // Eight characters long, so OK is enabled, but wrong in the case of the last letter. The button
  // counts characters; whether the password is right is checked on the click.
  QTest::keyClicks(old, "pelbrinK");
  QTest::keyClicks(fresh, "New_pass1");
  QTest::keyClicks(confirm, "New_pass2");
  // Both faults are present at once, a wrong old password and two different new ones. Only the box
  // for the old password is expected, which fixes the order of the checks.
  apptest::answerNextMessageBox("Warning", "Old password incorrect.\nPlease try again.",
                                QMessageBox::Ok);
  ok->click();
  EXPECT_TRUE(apptest::modalsAnswered());
  // With the old password right, the same click now gets as far as comparing the two new ones.
  old->setText("pelbrink");
  apptest::answerNextMessageBox("Warning",
                                "New password and confirm password are not matched.\nPlease make "
                                "sure the two passwords are the same.",
                                QMessageBox::Ok);
  ok->click();
  EXPECT_TRUE(apptest::modalsAnswered());
  EXPECT_TRUE(dialog.isVisible());
  // After two refusals the new password is still empty, so a caller cannot pick up one that was
  // not accepted.
  EXPECT_EQ(dialog.getNewPassword(), "");
  confirm->setText("New_pass1");
  ok->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.getNewPassword(), "New_pass1");
}

TEST(AdminDialogs, Pictures) {
  for (const QString language : {"english", "chinese"}) {
    // The dialog is passed as a function that builds it, so it does not exist before the helper
    // has been called with the language, and each picture gets a new one.
    EXPECT_TRUE(dialogtest::screenshot("admin_sign_in", language, [] {
      return std::make_unique<Dialog_Admin>(credential());
    }));
    EXPECT_TRUE(dialogtest::screenshot("admin_password_change", language, [] {
      return std::make_unique<Dialog_PasswordChange>(credential());
    }));
  }
}

}  // namespace
