// Deleting old day logs and left-over upgrade packages.
#include "startup/housekeeping.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "KxBase.h"
#include "config/app_config.h"

namespace {

constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;
constexpr qint64 kKeptDays = 14;

QDateTime creationTime(const QFileInfo& file) {
  const QDateTime birth = file.birthTime();
  return birth.isValid() ? birth : file.metadataChangeTime();
}

// Plain files of the folder, symbolic links left out.
QFileInfoList plainFiles(const QString& folder) {
  // QDir::Files also lists links that point to files, so each entry is tested on its own.
  QFileInfoList files;
  for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
    if (!entry.isSymLink()) files << entry;
  return files;
}

void deleteFile(const QFileInfo& file) {
  KxBase_DeleteFile(toLocalStdString(file.absoluteFilePath()).c_str());
}

}  // namespace

void removeOldLogs(const QString& folder, const QDateTime& now) {
  if (!QFileInfo(folder).isDir()) return;
  for (const QFileInfo& file : plainFiles(folder)) {
    // The suffix is what follows the last dot, compared with case: "old.log.1" gives "1" and
    // "notes.LOG" gives "LOG", so both stay.
    if (file.suffix() != QLatin1String("log")) continue;
    const qint64 age = creationTime(file).msecsTo(now);
    // The division drops the part day: 14 days and 23 hours count as 14 and stay, 15 full days go.
    if (age / kDayMs > kKeptDays) deleteFile(file);
  }
}

void removeConfigExecutables(const QString& folder) {
  if (!QFileInfo(folder).isDir()) return;
  // Only the last part may hold letters: "4.52.1.gz" matches, "4.52.tar.gz.part" does not.
  static const QRegularExpression package(QStringLiteral("^[0-9]+(\\.[0-9]+)*\\.[A-Za-z0-9]+$"));
  static const QStringList settings = {"ini", "cfg", "json"};
  for (const QFileInfo& file : plainFiles(folder)) {
    // A settings file can look like a package, as "4.52.ini" does, so these suffixes are taken out
    // again.
    const bool downloaded =
        package.match(file.fileName()).hasMatch() && !settings.contains(file.suffix());
    if (file.suffix() == QLatin1String("exe") || downloaded) deleteFile(file);
  }
}
