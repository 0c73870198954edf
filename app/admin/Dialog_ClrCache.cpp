// The cache settings dialog: counting, the size text, clearing, browsing and storing the folder.
#include "admin/Dialog_ClrCache.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "KxBase.h"
#include "config/app_config.h"
#include "mainwindow/close_decision.h"
#include "ui_Dialog_ClrCache.h"

namespace {

// Walks folder: plain visible files, then visible sub-folders that are not
// links (a link to a folder could lead the walk round in a circle).
template <typename Visit>
void walk(const QString& folder, const Visit& visit) {
  const QDir dir(folder);
  if (!dir.exists()) return;
  for (const QFileInfo& file : dir.entryInfoList(QDir::Files)) visit(file);
  // entryList gives bare names, so the parent path is put in front before going down.
  // NoDotAndDotDot keeps the walk from entering the folder itself or its parent again.
  for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
    walk(folder + QLatin1Char('/') + sub, visit);
}

}  // namespace

// Scales a floating-point copy for reading, while the integer supplies the exact digits. 1536 is
// divided once and gives "1.50" and "KB"; exactly 1024 is not above the limit and stays "1024.00"
// and "B".
CacheSizeText cacheSizeText(qint64 total) {
  static const char* const units[] = {"B", "KB", "MB", "GB", "TB"};
  double x = static_cast<double>(total);
  int step = 0;
  // step stops at 4, the last index of units, so larger totals stay in TB.
  while (x > 1024 && step < 4) {
    x /= 1024;
    ++step;
  }
  QString digits = QString::number(total);
  // Commas go in from the right, so the positions still to come do not shift: 1234567 gets them at
  // 4 and then at 1. The stop at 1 for a negative number prevents a comma right after the sign.
  for (int at = digits.size() - 3; at > (digits.startsWith('-') ? 1 : 0); at -= 3)
    digits.insert(at, QLatin1Char(','));
  return {QString::number(x, 'f', 2), QString::fromLatin1(units[step]),
          QStringLiteral("(") + digits + QStringLiteral(" Byte)")};
}

Dialog_ClrCache::Dialog_ClrCache(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::Dialog_ClrCache>()) {
  ui->setupUi(this);
  ui->lineEdit->setEnabled(false);
  // Clearing works on this copy, so a folder that was browsed to but not confirmed is not deleted.
  m_cachePath = getCachePath();
  ui->lineEdit->setText(m_cachePath);
  showCacheInfo(m_cachePath);
}

Dialog_ClrCache::~Dialog_ClrCache() = default;

qint64 Dialog_ClrCache::folderSize(const QString& folder) {
  qint64 total = 0;
  walk(folder, [&](const QFileInfo& file) { total += file.size(); });
  return total;
}

int Dialog_ClrCache::fileCount(const QString& folder) {
  int count = 0;
  walk(folder, [&](const QFileInfo&) { ++count; });
  return count;
}

void Dialog_ClrCache::showCacheInfo(const QString& folder) {
  const CacheSizeText text = cacheSizeText(folderSize(folder));
  ui->lab_size->setText(text.size);
  ui->lab_unit->setText(text.unit);
  ui->lab_sizeByB->setText(text.bytes);
  ui->lab_num->setText(QString::number(fileCount(folder)));
}

void Dialog_ClrCache::on_btn_clr_clicked() {
  // Covers a cache folder not yet created or already cleared, before the user is asked to confirm
  // anything.
  if (!QFileInfo(m_cachePath).isDir()) {
    QMessageBox::information(this, tr("Information"), tr("No cached file is available"));
    return;
  }
  if (QMessageBox::question(this, tr("Question"),
                            tr("Main window contains temporary files, clear cache would remove all "
                               "of them.") +
                                "\n" + tr(" Continue to clear?"),
                            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  // removeRecursively removes a link itself, never what it points to.
  const bool removed = !m_cachePath.isEmpty() && isRemovableCacheFolder(m_cachePath) &&
                       QDir(m_cachePath).removeRecursively();
  // The signal goes out before the message box, whose event loop would otherwise hold the
  // listeners back until the user answers.
  if (removed) {
    emit clearCache();
    QMessageBox::information(this, tr("Information"), tr("Cache clear successfully."));
  } else {
    QMessageBox::warning(this, tr("Warning"), tr("Cache clear failed or incompletely clear."));
  }
  // Counted again after a failure too, since removeRecursively may have deleted part of the
  // content.
  showCacheInfo(m_cachePath);
}

void Dialog_ClrCache::on_btn_directory_clicked() {
  QString folder = QFileDialog::getExistingDirectory(this, tr("Browse directory"), QString());
  if (folder.isEmpty()) return;
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  // A folder not yet ending in "Cache" gets a sub-folder of that name, so clearing later removes
  // the sub-folder and not the chosen folder. "/home/data" becomes "/home/data/Cache/", while
  // "/home/data/cache" only gains its slash.
  if (!folder.endsWith(QLatin1String("Cache/"), Qt::CaseInsensitive)) folder += QLatin1String("Cache/");
  ui->lineEdit->setText(standardiseFileName(folder));
}

void Dialog_ClrCache::on_pbtn_ok_clicked() {
  const QString folder = ui->lineEdit->text();
  if (folder.isEmpty()) {
    QMessageBox::information(this, tr("tips"), tr("directory can not be empty"));
    return;
  }
  // The folder is created before the path is stored, so a failure leaves the earlier setting in
  // force and the dialog open.
  const int result = KxBase_CreateDir(toLocalStdString(folder).c_str());
  if (result != KXBASE_ERR_OK) {
    QMessageBox::information(this, tr("tips"),
                             tr("create cachePath failed: ") + tr("error %1").arg(result));
    return;
  }
  setConfigString("save", "cachePath", standardiseFileName(folder));
  accept();
}

void Dialog_ClrCache::on_pbtn_cancel_clicked() { reject(); }
