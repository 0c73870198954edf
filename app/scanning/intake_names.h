// The names scanned pages are written under: cache names, numbered scheme names, temporary insert names and sub-folders.
#pragma once

#include <QString>

#include <cstdint>

// "<cache folder><32 hex digits>.bmp" for a binary page, ".jpg" for any
// other; the folder is created first.
QString cacheFileName(const QString& cacheFolder, uint32_t imageType);

// folder + prefix + the number padded with "0" to at least `digit` digits +
// "." + suffix ("RyScan007.jpg"); a longer number is written in full.
QString numberedName(const QString& folder, const QString& prefix, int number, int digit, const QString& suffix);

// The numbered name from `number` on that no file has yet; `number` is
// advanced past the names taken.
QString nextFreeNumberedName(const QString& folder, const QString& prefix, int& number, int digit,
                             const QString& suffix);

// folder + 32 hex digits + "." + suffix: a page's name until insert mode ends.
QString insertTempName(const QString& folder, const QString& suffix);

// A fresh identifier of 32 lower-case hex digits.
QString freshUuid();

// "batch<n>".
QString batchFolderName(uint32_t batch);

// The translated words of the colour sub-folders, taken on the GUI thread
// (the folder names follow the interface language).
struct ColourFolderNames {
  QString binary;
  QString gray;
  QString rgb;
  static ColourFolderNames translated();
  const QString& forType(uint32_t imageType) const;
};
