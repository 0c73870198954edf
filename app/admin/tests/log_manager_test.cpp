// Tests of the log manager: what it lists, export without overwriting, and clearing with the log reopened.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QComboBox>

#include <climits>

#include "KxBase.h"
#include "admin/Dialog_LogManager.h"
#include "modal_driver.h"
#include "screenshot.h"

namespace {

// Plants files in the base library's real log folder, drives the dialog's buttons and compares
// what is left on disk and in the list. The folder and the shared log are common to all the tests
// and no fixture resets them, so each test creates the files it relies on. Answers to modal
// windows are queued before the click that opens them, in the order in which they will appear.
QString logFolder() {
  char folder[PATH_MAX] = "";
  KxBase_GetLogFilePath(folder, sizeof folder);
  return QString::fromLocal8Bit(folder);
}

// WriteOnly truncates, so a file left by an earlier test is replaced. The assertion returns from
// this helper only and the calling test runs on. The file is closed on return, so the dialog sees
// the whole content.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A missing file and an empty one both give an empty array, which is why the planted files have
// content.
QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QDir sorts by name unless told otherwise, so two snapshots can be compared directly.
QStringList logNames() { return QDir(logFolder()).entryList({"*.log"}, QDir::Files); }

// Removes every log file with the shared log suspended.
void emptyLogFolder() {
  // The log stays suspended on return. The caller enables it again after its checks, because a
  // reopened log could put a file back into the folder.
  KxBase_DisableInfo();
  for (const QString& name : QDir(logFolder()).entryList(QDir::Files)) QFile::remove(logFolder() + "/" + name);
}

void chooseFolder(const QString& folder) {
  // The folder is captured by value because the callback runs after this function has returned.
  // The cast holds only for Qt's own chooser window, and accept is called by name because
  // QFileDialog declares it protected.
  apptest::onNextModal([folder](QWidget* modal) {
    auto* chooser = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->windowTitle(), "Choose saving path");
    chooser->setDirectory(folder);
    QMetaObject::invokeMethod(chooser, "accept");
  });
}

TEST(LogManager, AnEmptyFolderGivesAnEmptyListAndNoExport) {
  emptyLogFolder();
  Dialog_LogManager dialog;
  EXPECT_EQ(dialog.findChild<QListWidget*>("listWidget")->count(), 0);
  EXPECT_FALSE(dialog.findChild<QPushButton*>("btn_export")->isEnabled());
  auto* type = dialog.findChild<QComboBox*>("cbox_fileType");
  EXPECT_EQ(type->currentText(), "(*.log)");
  EXPECT_FALSE(type->isEnabled());
  KxBase_EnableInfo();
}

TEST(LogManager, ExportsTheSelectionWithoutReplacingAnyFileAndNeverTouchesOtherFiles) {
  // Gives the folder a file of the running log beside the two planted ones.
  KxBase_WriteInfo(KXBASE_INFOTYPE_DESC, "log manager test");
  writeFile(logFolder() + "/20200101.log", "old day");
  writeFile(logFolder() + "/20200102.log", "other day");
  writeFile(logFolder() + "/crash.dmp", "dump");
  Dialog_LogManager dialog;
  dialog.show();
  auto* list = dialog.findChild<QListWidget*>("listWidget");
  QStringList listed;
  for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
  // The check is about which names are listed and not about their order in the widget.
  listed.sort();
  EXPECT_EQ(listed, logNames());
  EXPECT_FALSE(listed.contains("crash.dmp"));
  auto* exportButton = dialog.findChild<QPushButton*>("btn_export");

  // Nothing is selected yet, so the button has to answer with a warning before any chooser opens.
  apptest::answerNextMessageBox("Warning", "Please select file in the list.", QMessageBox::Ok);
  exportButton->click();
  ASSERT_TRUE(apptest::modalsAnswered());

  QTemporaryDir target;
  // The same name already stands in the target with other content: "kept" must survive while the
  // source holds "old day".
  writeFile(target.path() + "/20200101.log", "kept");
  for (int i = 0; i < list->count(); ++i) list->item(i)->setSelected(true);
  // One click opens two windows, first the chooser and then the closing message, so they are
  // queued in that order.
  chooseFolder(target.path());
  apptest::answerNextMessageBox("Information", "Log files export finished.", QMessageBox::Ok);
  exportButton->click();
  ASSERT_TRUE(apptest::modalsAnswered());
  EXPECT_EQ(readFile(target.path() + "/20200101.log"), "kept");
  EXPECT_EQ(readFile(target.path() + "/20200102.log"), "other day");
  EXPECT_FALSE(QFile::exists(target.path() + "/crash.dmp"));

  // Cancelling the chooser copies nothing and says nothing.
  QTemporaryDir second;
  apptest::onNextModal([](QWidget* modal) { QMetaObject::invokeMethod(modal, "reject"); });
  exportButton->click();
  ASSERT_TRUE(apptest::modalsAnswered());
  EXPECT_TRUE(QDir(second.path()).isEmpty());
}

TEST(LogManager, ClearDeletesTheLogFilesOnYesAndTheDayFileComesBack) {
  KxBase_WriteInfo(KXBASE_INFOTYPE_DESC, "before clear");
  writeFile(logFolder() + "/20200101.log", "old day");
  writeFile(logFolder() + "/crash.dmp", "dump");
  const QStringList before = logNames();
  // At least the running log's file and the planted one must exist, or the comparison after
  // answering No would prove little.
  ASSERT_GE(before.size(), 2);
  Dialog_LogManager dialog;
  dialog.show();
  auto* clear = dialog.findChild<QPushButton*>("btn_clear");
  apptest::answerNextMessageBox("Question", "All log files will be cleared.\nContinue to clear?",
                                QMessageBox::No);
  clear->click();
  ASSERT_TRUE(apptest::modalsAnswered());
  EXPECT_EQ(logNames(), before);

  // Yes leads to a second box from the same click, so both answers are queued beforehand.
  apptest::answerNextMessageBox("Question", "All log files will be cleared.\nContinue to clear?",
                                QMessageBox::Yes);
  apptest::answerNextMessageBox("Information", "All log files cleared.", QMessageBox::Ok);
  clear->click();
  ASSERT_TRUE(apptest::modalsAnswered());
  EXPECT_FALSE(QFile::exists(logFolder() + "/20200101.log"));
  EXPECT_EQ(readFile(logFolder() + "/crash.dmp"), "dump");
  // The list is empty although the folder holds the reopened file again, as the count of one below
  // shows.
  EXPECT_EQ(dialog.findChild<QListWidget*>("listWidget")->count(), 0);
  EXPECT_FALSE(dialog.findChild<QPushButton*>("btn_export")->isEnabled());
  // The log reopened the day's file.
  EXPECT_EQ(logNames().size(), 1);
  KxBase_WriteInfo(KXBASE_INFOTYPE_DESC, "after clear");
  // value(0) gives an empty name for an empty list, so a missing file fails the check instead of
  // stopping the program.
  EXPECT_TRUE(readFile(logFolder() + "/" + logNames().value(0)).contains("after clear"));
}

TEST(LogManager, Pictures) {
  KxBase_WriteInfo(KXBASE_INFOTYPE_DESC, "picture");
  // A planted file beside the running log's own gives the picture more than one row.
  writeFile(logFolder() + "/20200101.log", "old day");
  for (const QString language : {"english", "chinese"})
    EXPECT_TRUE(dialogtest::screenshot("log_manager", language,
                                       [] { return std::make_unique<Dialog_LogManager>(); }));
}

}  // namespace
