// The checks a scan command runs before it starts.
#include "scanning/scan_checks.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include "KxBase.h"
#include "config/app_config.h"
#include "scanning/intake_names.h"

namespace {

// Tells a scan command whether sub-folders can be made in a folder and whether a path's volume has
// room, asking for the free bytes through one replaceable function.
qint64 realFreeSpace(const QString& path) {
  QFileInfo existing(path);
  while (!existing.exists() && !existing.isRoot()) existing = QFileInfo(existing.absolutePath());
  QStorageInfo storage(existing.absoluteFilePath());
  storage.refresh();
  return storage.bytesAvailable();
}

FreeSpaceProbe& freeSpaceProbe() {
  static FreeSpaceProbe probe = realFreeSpace;
  return probe;
}

}  // namespace

void setFreeSpaceProbe(FreeSpaceProbe probe) { freeSpaceProbe() = probe ? std::move(probe) : realFreeSpace; }

bool folderWritable(const QString& folder) {
  const std::string probe = toLocalStdString(standardiseFileName(folder + QLatin1Char('/') + freshUuid()));
  if (KxBase_CreateDir(probe.c_str()) != KXBASE_ERR_OK) return false;
  KxBase_DeleteDir(probe.c_str());
  return true;
}

// Whole KiB are compared, so one byte short of 1 GiB gives 1048575 and fails; the -1 of an invalid
// volume divides to 0 and fails too.
bool enoughDiskSpace(const QString& path) { return freeSpaceProbe()(path) / 1024 >= 0x100000; }
