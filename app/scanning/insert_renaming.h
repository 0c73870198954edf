// The renaming at the end of an insert from the scanner, so that the scheme files' numbers follow the thumbnail order again.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include "dialogs/AquireIntoParam.h"

// The thumbnail list as the renaming sees it.
struct PageNames {
  std::function<int()> count;
  std::function<QString(int)> fileName;
  // The thumbnail of `oldName` now shows the file `newName` (not reloaded).
  std::function<void(const QString& oldName, const QString& newName)> rename;
};

// insertIndex: the index just behind the last inserted thumbnail. The pages
// behind it that are scheme files move aside under temporary names and give
// up their numbers; the inserted pages, then those, take the freed numbers in
// order, then new ones from param.startIndex. A rename the file system
// refuses is logged and leaves that file under its old name in every list.
// insertedFiles is empty afterwards.
void finishInsertMode(const PageNames& pages, int insertIndex, QStringList& schemeFiles, QStringList& insertedFiles,
                      AquireIntoParam& param);

// Renames a file on disk; false (and logged) when the file system refused.
bool renamePageFile(const QString& from, const QString& to);
