// Turning single-page image files in place: a quarter turn either way or a half turn.
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// Turns each file in order (rotation 0 right, 1 half, 2 left), keeping its
// resolution per axis; a file that may hold several pages (a page count
// other than 1) is left as it is. Each file is written beside itself and
// renamed over it when complete. Answers 0 or the first failure's code,
// which ends the run (later files untouched); 1 when stopped before any
// file. progress gets a file's index before it, saved its name after it
// was replaced. stop is read before each file. Any thread.
int rotateFiles(const QStringList& files, int rotation, const std::atomic<bool>& stop,
                const std::function<void(int)>& progress, const std::function<void(const QString&)>& saved);
