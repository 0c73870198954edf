// Tests of the start-up housekeeping: old day logs and left-over packages, with an injected "now".
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

#include "startup/housekeeping.h"

namespace {

class Housekeeping : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a folder of its own name, emptied first, so files of an earlier run cannot
    // change the result.
    folder = QString::fromLocal8Bit(std::getenv("KX_TEST_ROOT")) + "/housekeeping/" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
  }
  // Returns the full path, which the link test needs as its target; the file is closed when the
  // QFile goes out of scope.
  QString make(const QString& name) {
    QFile file(folder + name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return file.fileName();
  }
  // exists() follows a link and is false when the target is gone, so the link itself is asked for
  // as well.
  bool exists(const QString& name) { return QFileInfo(folder + name).exists() || QFileInfo(folder + name).isSymLink(); }
  // The files' creation, as the housekeeping sees it.
  QDateTime created() {
    // Needs "20250101.log" to have been made already. The date in its name plays no part; only the
    // file's own times count.
    const QFileInfo file(folder + "20250101.log");
    return file.birthTime().isValid() ? file.birthTime() : file.metadataChangeTime();
  }

  QString folder;
};

TEST_F(Housekeeping, LogsMoreThan14WholeDaysOldGo) {
  make("20250101.log");
  make("notes.LOG");
  make("crash.dmp");
  make("old.log.1");
  const QDateTime born = created();
  const struct {
    qint64 age;  // milliseconds after the file's creation
    bool kept;
  } rows[] = {
      {0, true},
      {14LL * 86400000, true},
      {15LL * 86400000 - 1, true},
      {15LL * 86400000, false},
  };
  // The rows share one file and must run with rising age, since the last one deletes it. One
  // millisecond short of 15 days still divides to 14 and is kept.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.age);
    removeOldLogs(folder, born.addMSecs(row.age));
    EXPECT_EQ(exists("20250101.log"), row.kept);
  }
  EXPECT_TRUE(exists("notes.LOG"));
  EXPECT_TRUE(exists("crash.dmp"));
  EXPECT_TRUE(exists("old.log.1"));
}

TEST_F(Housekeeping, LinksAndFoldersNamedLikeLogsStay) {
  const QString target = make("target.txt");
  ASSERT_TRUE(QFile::link(target, folder + "link.log"));
  ASSERT_TRUE(QDir().mkpath(folder + "folder.log"));
  // With "now" 30 days ahead every file here is old enough, so age cannot be what saves the link
  // and the folder.
  removeOldLogs(folder, QDateTime::currentDateTime().addDays(30));
  EXPECT_TRUE(exists("link.log"));
  EXPECT_TRUE(exists("folder.log"));
  EXPECT_TRUE(exists("target.txt"));
}

TEST_F(Housekeeping, AMissingFolderIsNoError) {
  // Both functions return before listing anything, and the last check shows that they do not
  // create the folder either.
  removeOldLogs(folder + "missing/");
  removeConfigExecutables(folder + "missing/");
  EXPECT_FALSE(exists("missing"));
}

TEST_F(Housekeeping, DownloadedPackagesGoAndSettingsStay) {
  // "4.52.ini" fits the package pattern but has a settings suffix, and "setup.EXE" fails the exact
  // "exe" comparison and does not start with a digit.
  for (const char* name : {"KxUpgradeApp.exe", "4.52.exe", "4.52.deb", "4.52.1.gz", "1.zip",
                           "config.ini", "DS-500.cfg", "4.52.ini", "setup.EXE", "notes.txt",
                           "4.52.tar.gz.part"})
    make(name);
  removeConfigExecutables(folder);
  for (const char* gone : {"KxUpgradeApp.exe", "4.52.exe", "4.52.deb", "4.52.1.gz", "1.zip"})
    EXPECT_FALSE(exists(gone)) << gone;
  for (const char* kept : {"config.ini", "DS-500.cfg", "4.52.ini", "setup.EXE", "notes.txt",
                           "4.52.tar.gz.part"})
    EXPECT_TRUE(exists(kept)) << kept;
}

}  // namespace
