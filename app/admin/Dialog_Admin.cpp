// The sign-in dialog: the password line, its echo switch and the check against the credential.
#include "admin/Dialog_Admin.h"

#include <QMessageBox>

#include "ui_Dialog_Admin.h"

// Asks for the administrator password and is accepted once it verifies against a copy of the
// credential taken at construction, so a password stored while the dialog is open has no effect on
// it. The slots have no connect calls: setupUi links them by their on_<object>_<signal> names, and
// renaming a widget or a slot breaks the link without a compile error.
Dialog_Admin::Dialog_Admin(const AdminCredential& credential, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::Dialog_Admin>()),
      m_credential(credential) {
  ui->setupUi(this);
  ui->lineEdit->setPlaceholderText(tr("Type password"));
  ui->lineEdit->setEchoMode(QLineEdit::Password);
  // The same limit as in the password-change dialog, so a password chosen there can be typed here
  // in full.
  ui->lineEdit->setMaxLength(20);
  ui->lab_adminIcon->setPixmap(QPixmap(QStringLiteral(":images/image_rsc/statusbar/statusBar_admin.png"))
                                   .scaled(ui->lab_adminIcon->maximumSize(), Qt::KeepAspectRatio,
                                           Qt::SmoothTransformation));
}

Dialog_Admin::~Dialog_Admin() = default;

void Dialog_Admin::on_btn_signIn_clicked() {
  if (verifyAdminPassword(m_credential, ui->lineEdit->text())) {
    accept();
    return;
  }
  QMessageBox::warning(this, tr("Warning"), tr("Password incorrect. Please try again."),
                       QMessageBox::Ok);
}

void Dialog_Admin::on_btn_cancel_clicked() { reject(); }

void Dialog_Admin::on_cbtn_showPassword_toggled(bool checked) {
  ui->lineEdit->setEchoMode(checked ? QLineEdit::Normal : QLineEdit::Password);
}

void Dialog_Admin::on_lineEdit_textChanged(const QString& text) {
  ui->btn_signIn->setEnabled(!text.isEmpty());
}
