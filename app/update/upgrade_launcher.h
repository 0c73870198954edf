// Starting the upgrade program from a private folder of its own.
#pragma once

#include <QString>
#include <QStringList>

// Makes a new folder only this user may enter (mode 0700, under
// $XDG_RUNTIME_DIR when there is one, else the temporary folder), copies the
// upgrade program into it, checks the copy against the original, copies the
// project's libraries it needs from libraryFolder beside it (those missing
// are skipped), and starts the copy detached, in that folder, with the
// arguments as they are (no shell). True when it started; otherwise the
// folder is removed again.
bool launchUpgradeProgram(const QString& program, const QString& libraryFolder, const QStringList& arguments);
