// Tests of the cache settings dialog: the size text, counting, clearing rules, browsing and storing the folder.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "admin/Dialog_ClrCache.h"
#include "config/app_config.h"
#include "modal_driver.h"
#include "screenshot.h"

namespace {

// QFile does not create missing folders, so the parent path is made first. The file closes when
// the function returns, so its full size is on disk before anything counts it. A failed assertion
// leaves only this helper, not the test that called it.
void writeFile(const QString& path, qint64 size) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(static_cast<int>(size), 'x'));
}

// The name must be that of a label in the dialog, as the result of the search is used unchecked.
QString label(Dialog_ClrCache& dialog, const char* name) {
  return dialog.findChild<QLabel*>(name)->text();
}

// Answers the folder chooser with folder, as a user picking it would.
void chooseFolder(const QString& folder) {
  // The handler runs later, when the chooser opens inside the click, so the folder is captured by
  // value and this must be called before that click.
  apptest::onNextModal([folder](QWidget* modal) {
    auto* chooser = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->windowTitle(), "Browse directory");
    chooser->setDirectory(folder);
    // QFileDialog declares accept as protected, so it is invoked by name through the meta-object.
    QMetaObject::invokeMethod(chooser, "accept");
  });
}

TEST(CacheSizeText, ScalesWhileAbove1024AndGroupsTheExactBytes) {
  struct Row {
    qint64 total;
    const char *size, *unit, *bytes;
  };
  // The value is divided only while it is above 1024, not at 1024 itself: 1024 stays "1024.00 B"
  // and 1048576 stops at "1024.00 KB", while 1536 becomes 1.50 KB. TB is the last unit, so 2048 TB
  // is not scaled further.
  const Row rows[] = {
      {0, "0.00", "B", "(0 Byte)"},
      {1024, "1024.00", "B", "(1,024 Byte)"},
      {1536, "1.50", "KB", "(1,536 Byte)"},
      {1048576, "1024.00", "KB", "(1,048,576 Byte)"},
      {5368709120, "5.00", "GB", "(5,368,709,120 Byte)"},
      {999, "999.00", "B", "(999 Byte)"},
      {2199023255552 * 1024, "2048.00", "TB", "(2,251,799,813,685,248 Byte)"},
  };
  for (const Row& row : rows) {
    const CacheSizeText text = cacheSizeText(row.total);
    EXPECT_EQ(text.size, row.size) << row.total;
    EXPECT_EQ(text.unit, row.unit) << row.total;
    EXPECT_EQ(text.bytes, row.bytes) << row.total;
  }
}

TEST(CacheDialog, CountsVisibleFilesBelowTheFolderWithoutFollowingLinks) {
  QTemporaryDir root;
  const QString cache = root.path() + "/Cache/";
  writeFile(cache + "a.jpg", 1000);
  writeFile(cache + "2026/b.jpg", 536);
  writeFile(cache + ".hidden", 50);
  writeFile(cache + ".hid/c.jpg", 50);
  writeFile(root.path() + "/outside/d.jpg", 7000);
  ASSERT_TRUE(QFile::link(root.path() + "/outside", cache + "link"));
  // This link leads back to the cache folder itself, so a count that followed links would go round
  // in it.
  ASSERT_TRUE(QFile::link(cache, cache + "2026/loop"));
  // 1000 + 536 = 1536. The hidden file, the file in the hidden folder and the 7000 bytes behind
  // the link are all left out.
  EXPECT_EQ(Dialog_ClrCache::folderSize(cache), 1536);
  EXPECT_EQ(Dialog_ClrCache::fileCount(cache), 2);
  // A folder that does not exist counts as 0 bytes; it is not an error.
  EXPECT_EQ(Dialog_ClrCache::folderSize(root.path() + "/none"), 0);

  // The path must be stored before the dialog is built, as the dialog takes its folder and figures
  // from the configuration on construction.
  setConfigString("save", "cachePath", cache);
  Dialog_ClrCache dialog;
  EXPECT_EQ(dialog.findChild<QLineEdit*>("lineEdit")->text(), cache);
  EXPECT_FALSE(dialog.findChild<QLineEdit*>("lineEdit")->isEnabled());
  EXPECT_EQ(label(dialog, "lab_size"), "1.50");
  EXPECT_EQ(label(dialog, "lab_unit"), "KB");
  EXPECT_EQ(label(dialog, "lab_sizeByB"), "(1,536 Byte)");
  EXPECT_EQ(label(dialog, "lab_num"), "2");
}

TEST(CacheDialog, ClearsTheFolderOfConstructionOnYesOnlyAndNeverThroughALink) {
  QTemporaryDir root;
  const QString cache = root.path() + "/Cache/";
  writeFile(cache + "scan/a.jpg", 10);
  writeFile(root.path() + "/kept/keep.jpg", 10);
  // The link sits inside a subfolder, so a recursive removal that followed it would delete
  // keep.jpg outside the cache.
  ASSERT_TRUE(QFile::link(root.path() + "/kept", cache + "scan/link"));
  setConfigString("save", "cachePath", cache);
  Dialog_ClrCache dialog;
  QSignalSpy cleared(&dialog, &Dialog_ClrCache::clearCache);
  auto* clear = dialog.findChild<QPushButton*>("btn_clr");
  const QString question =
      "Main window contains temporary files, clear cache would remove all of them.\n Continue to "
      "clear?";

  apptest::answerNextMessageBox("Question", question, QMessageBox::No);
  clear->click();
  ASSERT_TRUE(apptest::modalsAnswered());
  EXPECT_TRUE(QFile::exists(cache + "scan/a.jpg"));
  // The signal reports a clearing that was done, so answering No must not emit it.
  EXPECT_EQ(cleared.count(), 0);

  // Browsing elsewhere changes the line, not the folder that is cleared.
  const QString other = root.path() + "/other";
  // The folder must exist for the chooser to enter it.
  QDir().mkpath(other);
  chooseFolder(other);
  dialog.findChild<QPushButton*>("btn_directory")->click();
  ASSERT_TRUE(apptest::modalsAnswered());
  EXPECT_EQ(dialog.findChild<QLineEdit*>("lineEdit")->text(), other + "/Cache/");

  // One click raises two boxes, so both answers are queued in the order they appear: the question,
  // then the result.
  apptest::answerNextMessageBox("Question", question, QMessageBox::Yes);
  apptest::answerNextMessageBox("Information", "Cache clear successfully.", QMessageBox::Ok);
  clear->click();
  ASSERT_TRUE(apptest::modalsAnswered());
  // The cache folder itself goes too, not just what is in it.
  EXPECT_FALSE(QFileInfo::exists(cache));
  EXPECT_TRUE(QFile::exists(root.path() + "/kept/keep.jpg")) << "a link is removed, not followed";
  EXPECT_EQ(cleared.count(), 1);
  // The figures are refreshed in the open dialog after clearing, without building it again.
  EXPECT_EQ(label(dialog, "lab_size"), "0.00");
  EXPECT_EQ(label(dialog, "lab_unit"), "B");
  EXPECT_EQ(label(dialog, "lab_sizeByB"), "(0 Byte)");
  EXPECT_EQ(label(dialog, "lab_num"), "0");

  // The folder is now gone and its count is 0, so the click goes straight to this message and the
  // question is not asked.
  apptest::answerNextMessageBox("Information", "No cached file is available", QMessageBox::Ok);
  clear->click();
  EXPECT_TRUE(apptest::modalsAnswered());
}

TEST(CacheDialog, AFolderNotEndingInCacheIsNeverCleared) {
  QTemporaryDir root;
  // The last folder is "cache" in lower case, where the folder cleared in the test above is
  // "Cache". Browsing accepts either spelling, but clearing refuses this one.
  const QString cache = root.path() + "/work/cache/";
  writeFile(cache + "a.jpg", 10);
  setConfigString("save", "cachePath", cache);
  Dialog_ClrCache dialog;
  QSignalSpy cleared(&dialog, &Dialog_ClrCache::clearCache);
  apptest::answerNextMessageBox(
      "Question",
      "Main window contains temporary files, clear cache would remove all of them.\n Continue to "
      "clear?",
      QMessageBox::Yes);
  // The question still comes first, because there is a file to clear. The refusal shows only after
  // Yes, as a warning, with the file kept and no signal sent.
  apptest::answerNextMessageBox("Warning", "Cache clear failed or incompletely clear.",
                                QMessageBox::Ok);
  dialog.findChild<QPushButton*>("btn_clr")->click();
  ASSERT_TRUE(apptest::modalsAnswered());
  EXPECT_TRUE(QFile::exists(cache + "a.jpg"));
  EXPECT_EQ(cleared.count(), 0);
}

TEST(CacheDialog, BrowseAppendsCacheUnlessThereAndOkCreatesAndStoresIt) {
  QTemporaryDir root;
  struct Row {
    QString chosen, shown;
  };
  // A chosen folder gets "/Cache/" added unless its last name is already that in any case: "scans"
  // becomes "scans/Cache/", "work/cache" gains only the final slash, and "x/CACHE/" stays as it
  // is.
  const Row rows[] = {{root.path() + "/scans", root.path() + "/scans/Cache/"},
                      {root.path() + "/work/cache", root.path() + "/work/cache/"},
                      {root.path() + "/x/CACHE/", root.path() + "/x/CACHE/"}};
  for (const Row& row : rows) {
    QDir().mkpath(row.chosen);
    Dialog_ClrCache dialog;
    dialog.show();
    chooseFolder(row.chosen);
    dialog.findChild<QPushButton*>("btn_directory")->click();
    ASSERT_TRUE(apptest::modalsAnswered());
    EXPECT_EQ(dialog.findChild<QLineEdit*>("lineEdit")->text(), row.shown);
    dialog.findChild<QPushButton*>("pbtn_ok")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // For the first row only "scans" was made beforehand, so its "Cache" folder can exist only
    // because OK created it.
    EXPECT_TRUE(QFileInfo(row.shown).isDir()) << row.shown.toStdString();
    EXPECT_EQ(getConfigString("save", "cachePath", ""), row.shown);
  }
}

TEST(CacheDialog, OkRefusesAnEmptyLineOrAFolderThatCannotBeMade) {
  QTemporaryDir root;
  // A regular file stands where a parent folder is needed, so creating "plain/Cache/" fails
  // whatever rights the user running the test has.
  writeFile(root.path() + "/plain", 1);
  setConfigString("save", "cachePath", root.path() + "/plain/Cache/");
  Dialog_ClrCache dialog;
  dialog.show();
  // Only the start of this message is fixed here, so the box is checked by hand; the usual helper
  // is given the whole text.
  apptest::onNextModal([](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "tips");
    EXPECT_TRUE(box->text().startsWith("create cachePath failed: ")) << box->text().toStdString();
    box->button(QMessageBox::Ok)->click();
  });
  dialog.findChild<QPushButton*>("pbtn_ok")->click();
  ASSERT_TRUE(apptest::modalsAnswered());
  EXPECT_TRUE(dialog.isVisible());
  // The line is disabled for the user but can still be emptied from code, which is how the test
  // reaches the check for an empty path.
  dialog.findChild<QLineEdit*>("lineEdit")->clear();
  apptest::answerNextMessageBox("tips", "directory can not be empty", QMessageBox::Ok);
  dialog.findChild<QPushButton*>("pbtn_ok")->click();
  ASSERT_TRUE(apptest::modalsAnswered());
  EXPECT_TRUE(dialog.isVisible());
  // Neither refusal touched the configuration: the empty line was not stored over the earlier
  // path.
  EXPECT_EQ(getConfigString("save", "cachePath", ""), root.path() + "/plain/Cache/");
}

TEST(CacheDialog, Pictures) {
  QTemporaryDir root;
  // One file of 1536 bytes gives the pictures figures other than zero, 1.50 KB in 1 file. The
  // temporary folder is deleted with its object, so it must outlive both languages.
  writeFile(root.path() + "/Cache/a.jpg", 1536);
  setConfigString("save", "cachePath", root.path() + "/Cache/");
  for (const QString language : {"english", "chinese"})
    EXPECT_TRUE(dialogtest::screenshot("cache_settings", language,
                                       [] { return std::make_unique<Dialog_ClrCache>(); }));
}

}  // namespace
