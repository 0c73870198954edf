// The log manager's list, export and clear.
#include "admin/Dialog_LogManager.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include <climits>

#include "KxBase.h"
#include "config/app_config.h"
#include "ui_Dialog_LogManager.h"

// Shows the log files of one folder and opens, copies or deletes them. The constructor has to set
// logPath and logSuffix before it fills the list, because logFiles reads both. List items hold
// bare file names, so each action puts logPath in front again. The list is filled once, whereas
// clearing reads the folder anew and so also takes logs created since the dialog opened.
Dialog_LogManager::Dialog_LogManager(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::Dialog_LogManager>()) {
  ui->setupUi(this);
  char folder[PATH_MAX] = "";
  if (KxBase_GetLogFilePath(folder, sizeof folder) == KXBASE_ERR_OK)
    logPath = QString::fromStdString(localToUtf8(folder));
  ui->lineEdit_directory->setText(logPath);
  logSuffix = QStringLiteral("log");
  // The form's combo box must keep at least seven entries, since the one at index 6 is rewritten
  // and selected.
  ui->cbox_fileType->setItemText(6, QStringLiteral("(*.") + logSuffix + QStringLiteral(")"));
  ui->cbox_fileType->setCurrentIndex(6);
  ui->btn_directory->setEnabled(false);
  ui->cbox_fileType->setEnabled(false);
  ui->listWidget->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ui->listWidget->addItems(logFiles());
  ui->btn_export->setEnabled(ui->listWidget->count() > 0);
}

Dialog_LogManager::~Dialog_LogManager() = default;

QStringList Dialog_LogManager::logFiles() const {
  // Without QDir::CaseSensitive the pattern also takes names such as "A.LOG".
  return QDir(logPath).entryList({QStringLiteral("*.") + logSuffix}, QDir::Files);
}

void Dialog_LogManager::on_listWidget_itemDoubleClicked(QListWidgetItem* item) {
  // fromLocalFile keeps characters such as "#" part of the path, which parsing the text as a URL
  // would not.
  QDesktopServices::openUrl(QUrl::fromLocalFile(logPath + QLatin1Char('/') + item->text()));
}

void Dialog_LogManager::on_btn_export_clicked() {
  const QList<QListWidgetItem*> selected = ui->listWidget->selectedItems();
  if (selected.isEmpty()) {
    QMessageBox::warning(this, tr("Warning"), tr("Please select file in the list."), QMessageBox::Ok);
    return;
  }
  const QString folder = QFileDialog::getExistingDirectory(nullptr, tr("Choose saving path"), QString(),
                                                           QFileDialog::ShowDirsOnly);
  // An empty result means that the chooser was cancelled.
  if (folder.isEmpty()) return;
  // QFile::copy refuses an existing target: an exported file never replaces one.
  for (const QListWidgetItem* item : selected)
    QFile::copy(logPath + QLatin1Char('/') + item->text(), folder + QLatin1Char('/') + item->text());
  QMessageBox::information(this, tr("Information"), tr("Log files export finished."), QMessageBox::Ok);
}

void Dialog_LogManager::on_btn_clear_clicked() {
  if (QMessageBox::question(this, tr("Question"), tr("All log files will be cleared.\nContinue to clear?"),
                            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  const QStringList files = logFiles();
  // Logging is suspended while the files go. Every path from here reaches KxBase_EnableInfo; an
  // early return added in between would leave the log suspended.
  KxBase_DisableInfo();
  for (const QString& name : files) QFile::remove(logPath + QLatin1Char('/') + name);
  KxBase_EnableInfo();
  ui->listWidget->clear();
  ui->btn_export->setEnabled(false);
  QMessageBox::information(this, tr("Information"), tr("All log files cleared."), QMessageBox::Ok);
}

void Dialog_LogManager::on_btn_cancel_clicked() { close(); }
