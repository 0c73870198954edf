// The names scanned pages are written under.
#include "scanning/intake_names.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "KxBase.h"
#include "config/app_config.h"

// Builds the names of page files and sub-folders, from a fresh identifier or from a prefix and a
// padded number. The search for a free number only looks at the disk and reserves nothing, so a
// caller has to create the file before asking for the next name.
QString freshUuid() {
  char uuid[64] = "";
  KxBase_GetUuid(uuid, sizeof uuid);
  return QString::fromLatin1(uuid);
}

QString cacheFileName(const QString& cacheFolder, uint32_t imageType) {
  KxBase_CreateDir(toLocalStdString(cacheFolder).c_str());
  const char* suffix = imageType == KXBASE_IMGTYPE_BINARY ? ".bmp" : ".jpg";
  return standardiseFileName(cacheFolder + freshUuid() + QLatin1String(suffix));
}

QString numberedName(const QString& folder, const QString& prefix, int number, int digit, const QString& suffix) {
  // Folder and prefix stay outside the pattern, so a "%1" in them is not taken for a placeholder.
  return folder + prefix + QStringLiteral("%1.%2").arg(number, digit, 10, QLatin1Char('0')).arg(suffix);
}

QString nextFreeNumberedName(const QString& folder, const QString& prefix, int& number, int digit,
                             const QString& suffix) {
  // The given number is tried first and stays unchanged when free; from 5, with 5 and 6 taken, it
  // ends at 7.
  QString name = numberedName(folder, prefix, number, digit, suffix);
  while (QFileInfo::exists(name)) name = numberedName(folder, prefix, ++number, digit, suffix);
  return name;
}

QString insertTempName(const QString& folder, const QString& suffix) {
  return folder + freshUuid() + QLatin1Char('.') + suffix;
}

QString batchFolderName(uint32_t batch) { return QStringLiteral("batch%1").arg(batch); }

ColourFolderNames ColourFolderNames::translated() {
  // The words are looked up under this context; one without a translation there comes back as
  // written here.
  const char* context = "MainWindow";
  return {QCoreApplication::translate(context, "binary"), QCoreApplication::translate(context, "gray"),
          QCoreApplication::translate(context, "rgb")};
}

const QString& ColourFolderNames::forType(uint32_t imageType) const {
  if (imageType == KXBASE_IMGTYPE_BINARY) return binary;
  if (imageType == KXBASE_IMGTYPE_GRAY) return gray;
  return rgb;
}
