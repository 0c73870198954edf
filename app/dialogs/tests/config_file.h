// The test program's "config.ini": its path and its bytes, for checks of what a dialog changed.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdlib>

namespace dialogtest {

// The program's configuration folder as the base library names it.
inline QString configFolder() {
  return QString::fromLocal8Bit(std::getenv("XDG_CONFIG_HOME")) + "/" +
         QCoreApplication::applicationName() + "/Cfg/";
}

inline QByteArray configBytes() {
  QFile file(configFolder() + "config.ini");
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void removeConfig() { QFile::remove(configFolder() + "config.ini"); }

}  // namespace dialogtest
