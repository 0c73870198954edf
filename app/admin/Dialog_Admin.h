// The administrator's sign-in dialog.
#pragma once

#include <QDialog>

#include <memory>

#include "admin/AdminCredential.h"

namespace Ui {
class Dialog_Admin;
}

// Accepted when the typed password verifies against the credential; a wrong
// one warns and leaves the dialog open with the text as typed. GUI thread only.
class Dialog_Admin : public QDialog {
  Q_OBJECT

 public:
  Dialog_Admin(const AdminCredential& credential, QWidget* parent = nullptr);
  ~Dialog_Admin() override;

 private slots:
  void on_btn_signIn_clicked();
  void on_btn_cancel_clicked();
  void on_cbtn_showPassword_toggled(bool checked);
  void on_lineEdit_textChanged(const QString& text);

 private:
  std::unique_ptr<Ui::Dialog_Admin> ui;
  AdminCredential m_credential;
};
