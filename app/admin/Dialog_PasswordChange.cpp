// The password-change dialog: the fields' character rule, the OK rule and the checks before acceptance.
#include "admin/Dialog_PasswordChange.h"

#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QToolTip>

#include "ui_Dialog_PasswordChange.h"

// Takes the old password once and the new one twice, and gives the new one out after the checks
// pass. Each text change runs updateOk, which decides whether OK can be pressed; OK then verifies
// the old password against the credential copied at construction and compares the other two.
// Characters the validator refuses lead to showRule. Nothing is stored here: the caller reads
// getNewPassword after acceptance and has to save it.
Dialog_PasswordChange::Dialog_PasswordChange(const AdminCredential& credential, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::Dialog_PasswordChange>()),
      m_credential(credential) {
  ui->setupUi(this);
  // One validator serves the three fields and is deleted with the dialog, its parent. An empty
  // text counts as incomplete and not as wrong, so a field can still be cleared.
  auto* validator = new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[a-zA-Z0-9!@#%^&*()_]+$")), this);
  const std::pair<QLineEdit*, QString> fields[] = {
      {ui->lineEdit_oldPassword, tr("Type old password")},
      {ui->lineEdit_newPassword, tr("Type new password")},
      {ui->lineEdit_confirmPassword, tr("Retype new password")}};
  for (const auto& [field, placeholder] : fields) {
    field->setEchoMode(QLineEdit::Password);
    field->setMaxLength(20);
    field->setValidator(validator);
    field->setPlaceholderText(placeholder);
  }
  // The rule text wraps: the window grows past its form size when the fonts need it, so it reads whole.
  adjustSize();
}

Dialog_PasswordChange::~Dialog_PasswordChange() = default;

void Dialog_PasswordChange::on_cbtn_showPassword_toggled(bool checked) {
  for (QLineEdit* field :
       {ui->lineEdit_oldPassword, ui->lineEdit_newPassword, ui->lineEdit_confirmPassword})
    field->setEchoMode(checked ? QLineEdit::Normal : QLineEdit::PasswordEchoOnEdit);
}

void Dialog_PasswordChange::on_lineEdit_oldPassword_textChanged(const QString&) { updateOk(); }
void Dialog_PasswordChange::on_lineEdit_newPassword_textChanged(const QString&) { updateOk(); }
void Dialog_PasswordChange::on_lineEdit_confirmPassword_textChanged(const QString&) { updateOk(); }

void Dialog_PasswordChange::updateOk() {
  // The sizes equal the number of characters because the validator admits ASCII only. The built-in
  // default "pelbrink" has exactly eight and so just passes as the old password.
  ui->btn_ok->setEnabled(ui->lineEdit_oldPassword->text().size() >= 8 &&
                         ui->lineEdit_newPassword->text().size() >= 8 &&
                         ui->lineEdit_confirmPassword->text().size() >= 8);
}

void Dialog_PasswordChange::on_btn_ok_clicked() {
  // Checked first, so a mismatch of the new pair is reported only once the old password is right.
  // The derivation runs on the GUI thread and holds the window up for its duration.
  if (!verifyAdminPassword(m_credential, ui->lineEdit_oldPassword->text())) {
    QMessageBox::warning(this, tr("Warning"), tr("Old password incorrect.\nPlease try again."),
                         QMessageBox::Ok);
    return;
  }
  if (ui->lineEdit_newPassword->text() != ui->lineEdit_confirmPassword->text()) {
    QMessageBox::warning(this, tr("Warning"),
                         tr("New password and confirm password are not matched.\nPlease make sure "
                            "the two passwords are the same."),
                         QMessageBox::Ok);
    return;
  }
  // Set before accept(), so the value is there as soon as the caller sees the result; a cancelled
  // dialog leaves it empty.
  m_newPassword = ui->lineEdit_newPassword->text();
  accept();
}

void Dialog_PasswordChange::on_btn_cancel_clicked() { reject(); }

void Dialog_PasswordChange::on_lineEdit_oldPassword_inputRejected() {
  showRule(ui->lineEdit_oldPassword);
}
void Dialog_PasswordChange::on_lineEdit_newPassword_inputRejected() {
  showRule(ui->lineEdit_newPassword);
}
void Dialog_PasswordChange::on_lineEdit_confirmPassword_inputRejected() {
  showRule(ui->lineEdit_confirmPassword);
}

void Dialog_PasswordChange::showRule(QLineEdit* field) {
  // showText expects screen coordinates, so the field's top left corner is mapped first.
  QToolTip::showText(field->mapToGlobal(QPoint(0, 0)),
                     tr("Password only allowed to use numbers, English and special characters."),
                     field);
}
