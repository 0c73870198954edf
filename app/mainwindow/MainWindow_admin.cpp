// The main window's administrator commands: sign-in, sign-out, password change, log manager and cache settings.
#include <QMessageBox>

#include "admin/Dialog_Admin.h"
#include "admin/Dialog_ClrCache.h"
#include "admin/Dialog_Feedback.h"
#include "admin/Dialog_LogManager.h"
#include "admin/Dialog_PasswordChange.h"
#include "mainwindow/MainWindow.h"

namespace {

constexpr Qt::WindowFlags closeOnly = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

}  // namespace

void MainWindow::on_act_signIn_triggered() {
  if (m_admin) return;
  Dialog_Admin dialog(m_adminCredential, this);
  m_admin = dialog.exec() == QDialog::Accepted;
  updateCommandStates();
  if (m_admin) m_versionDll.PostUserLoginInfo("Scanner", m_oemName.toUtf8().constData());
}

void MainWindow::on_act_signOut_triggered() {
  if (!m_admin) return;
  if (QMessageBox::question(nullptr, tr("Question"), tr("Sure to sign out administrator account?"),
                            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  m_admin = false;
  updateCommandStates();
  m_versionDll.PostUserLogoutInfo("Scanner", m_oemName.toUtf8().constData());
}

void MainWindow::on_act_passwordChange_triggered() {
  if (!m_admin) return;
  Dialog_PasswordChange dialog(m_adminCredential, this);
  if (dialog.exec() == QDialog::Accepted) m_adminCredential = storeAdminPassword(dialog.getNewPassword());
}

void MainWindow::on_act_log_triggered() {
  if (!m_admin) return;
  Dialog_LogManager dialog(this);
  dialog.setWindowFlags(closeOnly);
  dialog.exec();
}

void MainWindow::on_act_clrCache_triggered() {
  if (!m_admin) return;
  Dialog_ClrCache dialog(this);
  dialog.setWindowFlags(closeOnly);
  dialog.exec();
}

void MainWindow::on_act_feedback_triggered() {
  Dialog_Feedback dialog(&m_versionDll, this);
  dialog.exec();
}
