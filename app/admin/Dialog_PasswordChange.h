// The administrator's password-change dialog.
#pragma once

#include <QDialog>

#include <memory>

#include "admin/AdminCredential.h"

class QLineEdit;

namespace Ui {
class Dialog_PasswordChange;
}

// Three fields (old, new, confirm) that accept only the password characters,
// at most 20 of them; OK needs 8 or more in each. Accepted when the old one
// verifies and the other two agree. GUI thread only.
class Dialog_PasswordChange : public QDialog {
  Q_OBJECT

 public:
  Dialog_PasswordChange(const AdminCredential& credential, QWidget* parent = nullptr);
  ~Dialog_PasswordChange() override;

  // The accepted new password; empty before acceptance.
  QString getNewPassword() const { return m_newPassword; }

 private slots:
  void on_cbtn_showPassword_toggled(bool checked);
  void on_lineEdit_oldPassword_textChanged(const QString& text);
  void on_lineEdit_newPassword_textChanged(const QString& text);
  void on_lineEdit_confirmPassword_textChanged(const QString& text);
  void on_btn_ok_clicked();
  void on_btn_cancel_clicked();
  void on_lineEdit_oldPassword_inputRejected();
  void on_lineEdit_newPassword_inputRejected();
  void on_lineEdit_confirmPassword_inputRejected();

 private:
  void updateOk();
  void showRule(QLineEdit* field);

  std::unique_ptr<Ui::Dialog_PasswordChange> ui;
  AdminCredential m_credential;
  QString m_newPassword;
};
