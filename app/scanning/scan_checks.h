// The checks a scan command runs before it starts: a writable folder and enough free space.
#pragma once

#include <QString>

#include <functional>

// A folder is writable when a fresh sub-folder can be made in it (which also
// makes the folder and its parents) and removed again.
bool folderWritable(const QString& folder);

// At least 1 GiB free on the volume holding the path (or its nearest existing
// parent).
bool enoughDiskSpace(const QString& path);

// The free bytes of the volume holding a path; tests put their own in place
// (an empty function restores the real one).
using FreeSpaceProbe = std::function<qint64(const QString& path)>;
void setFreeSpaceProbe(FreeSpaceProbe probe);
