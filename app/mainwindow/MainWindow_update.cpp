// The main window's update command: the version list, the upgrade dialogs, the package's checks and the launcher.
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include <climits>
#include <string>
#include <thread>

#include "KxBase.h"
#include "admin/edition_settings.h"
#include "config/app_config.h"
#include "mainwindow/MainWindow.h"
#include "update/Dialog_updateProgress.h"
#include "update/Dialog_upgrade.h"
#include "update/upgrade_launcher.h"
#include "upgrade_package.h"

namespace {

QString configFolder() {
  char folder[PATH_MAX] = "";
  if (KxBase_GetConfigPath(folder, sizeof folder) != KXBASE_ERR_OK) return {};
  const QString path = QString::fromStdString(localToUtf8(folder));
  QDir().mkpath(path);
  return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

std::string readSignature(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return {};
  return in.read(4096).toStdString();
}

// The list is fetched on a thread of its own, so the window keeps painting
// while the server answers (the library limits the call to 15 s); input waits
// until the list is there.
int fetchVersionList(VersionDll& versionDll, const QByteArray& oem, KxVersionInfo** list, int* count) {
  int result = 1;
  QEventLoop loop;
  std::thread worker([&] {
    result = versionDll.GetVersionList("Scanner", oem.constData(), list, count);
    QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
  });
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  worker.join();
  return result;
}

}  // namespace

void MainWindow::on_actionact_update_triggered() {
  KxVersionInfo* list = nullptr;
  int count = 0;
  const int result = fetchVersionList(m_versionDll, m_oemName.toUtf8(), &list, &count);
  if (result != 0) KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "GetVersionList:%u", static_cast<unsigned>(result));
  if (list && count > 0)
    upgradeFrom(list, count);
  else
    QMessageBox::information(this, tr("tip"), tr("Other versions not available"));
  m_versionDll.ReleaseVersionList(list, count);
}

void MainWindow::upgradeFrom(KxVersionInfo* list, int count) {
  Dialog_upgrade dialog(&m_versionDll, list, this);
  if (dialog.exec() != QDialog::Accepted) return;
  const std::string version = dialog.getVersionNum().toStdString();
  const KxVersionInfo* entry = nullptr;
  for (int i = 0; i < count && !entry; ++i)
    if (list[i].version && version == list[i].version) entry = &list[i];
  std::string name;
  // The server's version and URL name the file: anything but a plain name is refused.
  if (!entry || !kx::upgrade::package_file_name(version, entry->url ? entry->url : "", name)) {
    QMessageBox::information(this, tr("tip"), tr("Other versions not available"));
    return;
  }
  // Without the edition's key no package can be verified: nothing is fetched.
  const std::string key = kx::upgrade::pinned_public_key();
  const QString folder = configFolder();
  if (key.empty() || folder.isEmpty()) {
    QMessageBox::warning(this, tr("error"), tr("The installation package could not be verified."));
    return;
  }
  const QString package = folder + QString::fromStdString(name);
  const std::string packageFile = toLocalStdString(package);
  std::string why;
  const auto verifies = [&] {
    return kx::upgrade::package_verifies(*entry, packageFile, readSignature(package + QStringLiteral(".sig")), key,
                                         why);
  };
  if (QFileInfo::exists(package) && verifies()) {
    upgradeApp(package);
    return;
  }
  Dialog_updateProgress download(&m_versionDll, QString::fromUtf8(entry->url), package, entry->size, this);
  if (download.exec() != QDialog::Accepted) return;
  // A damaged download ends silently; a package that is whole but not signed
  // by the makers is never started.
  if (!kx::upgrade::package_matches(*entry, packageFile, why)) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "upgrade: %s", why.c_str());
    return;
  }
  if (!verifies()) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "upgrade: %s", why.c_str());
    QMessageBox::warning(this, tr("error"), tr("The installation package could not be verified."));
    return;
  }
  upgradeApp(package);
}

void MainWindow::upgradeApp(const QString& package) {
  const QStringList arguments = {QStringLiteral("-appName=Scanner"), QStringLiteral("-oemName=%1").arg(m_oemName),
                                 QStringLiteral("-pkgpath=%1").arg(package), QStringLiteral("-type=upgrade"),
                                 QStringLiteral("-language=%1").arg(m_language)};
  if (!launchUpgradeProgram(upgradeProgram(), programFolder(), arguments)) {
    QMessageBox::critical(this, tr("error"), tr("start failed!"), QMessageBox::Ok);
    return;
  }
  m_askOnClose = false;
  close();
}
