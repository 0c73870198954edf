// The renaming at the end of an insert from the scanner.
#include "scanning/insert_renaming.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "KxBase.h"
#include "config/app_config.h"
#include "scanning/intake_names.h"

// Gives inserted pages their final names in two passes: scheme files behind the insertion move
// aside and free their stems, then inserted and moved files take those stems in order. The
// thumbnails and name lists follow only after the rename on disk has succeeded.
bool renamePageFile(const QString& from, const QString& to) {
  if (std::rename(toLocalStdString(from).c_str(), toLocalStdString(to).c_str()) == 0) return true;
  KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "insert renaming: %s -> %s refused: %s", from.toUtf8().constData(),
                   to.toUtf8().constData(), std::strerror(errno));
  return false;
}

void finishInsertMode(const PageNames& pages, int insertIndex, QStringList& schemeFiles, QStringList& insertedFiles,
                      AquireIntoParam& param) {
  // With thumbnails 001, new, 002, 003 and insertIndex 2, the stems 002 and 003 are freed. The new
  // page becomes 002, the old 002 becomes 003, and the old 003 gets a new number.
  QStringList freeStems;
  for (int i = insertIndex; i < pages.count(); ++i) {
    const QString name = pages.fileName(i);
    if (!schemeFiles.contains(name)) continue;
    const QFileInfo file(name);
    const QString moved = file.path() + QLatin1Char('/') + freshUuid() + QLatin1Char('.') + file.suffix();
    if (!renamePageFile(name, moved)) continue;
    pages.rename(name, moved);
    schemeFiles.removeOne(name);
    freeStems << file.completeBaseName();
    insertedFiles << moved;
  }
  for (const QString& name : QStringList(insertedFiles)) {
    const QFileInfo file(name);
    const QString folder = file.path() + QLatin1Char('/');
    QString target;
    while (!freeStems.isEmpty()) {
      const QString candidate = folder + freeStems.first() + QLatin1Char('.') + file.suffix();
      // A stem whose name exists on disk is dropped, because rename() would replace that file on
      // POSIX systems.
      if (!QFileInfo::exists(candidate)) {
        target = candidate;
        break;
      }
      freeStems.removeFirst();
    }
    const bool freed = !target.isEmpty();
    // Works on a copy, so a refused rename leaves startIndex unchanged; a freed stem likewise
    // stays for the next file.
    int number = param.startIndex;
    if (!freed) target = nextFreeNumberedName(folder, param.namePrefix, number, param.digit, file.suffix());
    if (!renamePageFile(name, target)) {
      schemeFiles << name;
      continue;
    }
    pages.rename(name, target);
    schemeFiles << target;
    if (freed) {
      freeStems.removeFirst();
    } else {
      param.startIndex = number + 1;
    }
  }
  insertedFiles.clear();
}
