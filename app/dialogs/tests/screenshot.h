// Screenshots of the dialogs in each language, written into the build folder for a person to look at.
#pragma once

#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <memory>

#include "startup/language.h"

namespace dialogtest {

// Builds the widget with the language's catalogues installed (its texts are
// translated when its form is set up), shows it at the size the program shows
// it (its own, or its layout's when it sets none) and writes
// "<KX_SCREENSHOTS>/<name>_<language>.png". True when the picture was written
// or no folder was given.
inline bool screenshot(const QString& name, const QString& language,
                       const std::function<std::unique_ptr<QWidget>()>& make) {
  Translators translators(language);
  std::unique_ptr<QWidget> widget = make();
  widget->show();
  const char* folder = std::getenv("KX_SCREENSHOTS");
  if (!folder) return true;
  QDir().mkpath(folder);
  return widget->grab().save(QStringLiteral("%1/%2_%3.png").arg(folder, name, language));
}

}  // namespace dialogtest
