// The main window's administrator, device and maintenance commands: sign-in, sign-out, password change, log manager, cache settings, device and driver logs, roller count.
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include "admin/Dialog_Admin.h"
#include "admin/Dialog_ClrCache.h"
#include "admin/Dialog_Feedback.h"
#include "admin/Dialog_LogManager.h"
#include "admin/Dialog_PasswordChange.h"
#include "config/app_config.h"
#include "mainwindow/MainWindow.h"
#include "scanning/DeviceUser.h"
#include "thumbnails/KxImgThumb.h"

namespace {

// Passed to setWindowFlags, which replaces the whole set, so Qt::Dialog and the title hint have to
// be named again beside the close button.
constexpr Qt::WindowFlags closeOnly = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

}  // namespace

void MainWindow::on_act_signIn_triggered() {
  if (m_admin) return;
  Dialog_Admin dialog(m_adminCredential, this);
  // A cancelled dialog stores false, so the command states are refreshed before the early return.
  // The device and the library hear only of a successful sign-in.
  m_admin = dialog.exec() == QDialog::Accepted;
  updateCommandStates();
  if (!m_admin) return;
  if (m_devUser) m_devUser->loginDS();
  // The converted name is a temporary that lives to the end of this statement; the pointer must
  // not be kept beyond the call.
  m_versionDll.PostUserLoginInfo("Scanner", m_oemName.toUtf8().constData());
}

void MainWindow::on_act_signOut_triggered() {
  if (!m_admin) return;
  if (QMessageBox::question(nullptr, tr("Question"), tr("Sure to sign out administrator account?"),
                            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  // A main window without a device still signs out: just this step is left out.
  if (m_devUser) m_devUser->logoutDS();
  m_admin = false;
  updateCommandStates();
  m_versionDll.PostUserLogoutInfo("Scanner", m_oemName.toUtf8().constData());
}

void MainWindow::on_act_passwordChange_triggered() {
  if (!m_admin) return;
  Dialog_PasswordChange dialog(m_adminCredential, this);
  // storeAdminPassword returns the credential to keep in memory. Without the assignment, the next
  // sign-in or password change in this run would still be given the old one.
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
  // The signal arrives while exec() below is still running, so the list is updated with the dialog
  // open. The connection ends when the dialog is destroyed.
  connect(&dialog, &Dialog_ClrCache::clearCache, this, &MainWindow::on_clearCache);
  dialog.exec();
}

// The cache folder is gone: the thumbnails of its files go too (closed, the
// files being removed already); those of saved files stay.
void MainWindow::on_clearCache() {
  const QString cache = getCachePath();
  std::vector<int> cached;
  for (int i = 0; i < thumbCount(); ++i)
    if (thumbFileName(i).startsWith(cache)) cached.push_back(i);
  if (cached.empty()) return;
  // Names are read before the removal, because afterwards the collected indexes no longer point at
  // the same thumbnails. m_schemeFiles is kept by name and needs them.
  QStringList names;
  for (int index : cached) names << thumbFileName(index);
  m_thumb->removeItems(cached, 0);
  for (const QString& name : names) m_schemeFiles.removeAll(name);
}

void MainWindow::on_act_device_log_triggered() {
  if (m_devUser) showDeviceLog(m_devUser->getDSDeviceLog());
}

void MainWindow::on_act_driver_log_triggered() {
  if (m_devUser) showDeviceLog(m_devUser->getDSDriverLog());
}

// Nothing for a cancelled file choice; the file the source wrote is opened.
void MainWindow::showDeviceLog(const QString& result) {
  if (result.isEmpty()) return;
  // The result is a path, an empty text or the literal word "Fail", so both special values have to
  // be sorted out before it is opened as a file.
  if (result == QLatin1String("Fail")) {
    QMessageBox::information(this, tr("tips"), tr("The device does not support this operation"));
    return;
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(result));
}

void MainWindow::on_act_clearRoller_triggered() {
  if (!m_admin) return;
  if (QMessageBox::question(this, tr("confirm operation"), tr("are you sure to clear the roller count?"),
                            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes || !m_devUser)
    return;
  // The roller count is cleared while the arguments are evaluated, so the box opens with the
  // outcome; 0 means success.
  QMessageBox::information(this, tr("tips"),
                           m_devUser->clearDSRollerCount() != 0 ? tr("Roller scanned count reset failed.")
                                                                : tr("Roller scanned count has been set to 0."));
}

void MainWindow::on_act_feedback_triggered() {
  Dialog_Feedback dialog(&m_versionDll, this);
  dialog.exec();
}
