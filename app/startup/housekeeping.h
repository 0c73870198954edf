// Housekeeping at start-up: day logs older than 14 days and downloaded upgrade packages are deleted.
#pragma once

#include <QDateTime>
#include <QString>

// Deletes every plain file (symbolic links excluded) of the folder whose
// suffix is exactly "log" and which was created more than 14 whole days
// before now. The creation time is the file's birth time where the file
// system keeps one, else its status-change time. A file in use that cannot
// be deleted stays, silently.
void removeOldLogs(const QString& folder, const QDateTime& now = QDateTime::currentDateTime());

// Deletes the upgrade packages left in the configuration folder: files whose
// suffix is exactly "exe", and the packages the update command downloads,
// named "<version>.<suffix>" (a version of digits and dots).
void removeConfigExecutables(const QString& folder);
