// Reading the edition's built-in passwords and upgrade program from the registry stand-in.
#include "admin/edition_settings.h"

#include <QCoreApplication>

#include <string>

#include "edition.h"
#include "registry.h"

namespace {

// Looks up the edition's values under one registry key and supplies built-in defaults where a
// value is missing, empty or out of range. Each call reads the registry again; nothing is cached.
std::string editionKey() {
  return std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\") + kx::edition::registry_key;
}

QString editionString(const char* name, const QString& fallback) {
  std::string value;
  // An empty value counts as missing, so it cannot make the administrator password empty.
  if (kx::registry::get_string(editionKey(), name, value) != kx::registry::status::ok || value.empty())
    return fallback;
  return QString::fromStdString(value);
}

}  // namespace

QString defaultAdminPassword() {
  return editionString("DefaultAdminPassword", QStringLiteral("pelbrink"));
}

uint32_t adminPasswordIterations() {
  constexpr uint32_t fallback = 600000;
  uint32_t value = 0;
  // Out of range means the default, not the nearest limit: 10000001 gives 600000. The bound must
  // not exceed maxIterations in AdminCredential.cpp, or new credentials would fail to derive.
  if (kx::registry::get_dword(editionKey(), "AdminPasswordIterations", value) != kx::registry::status::ok ||
      value == 0 || value > 10000000)
    return fallback;
  return value;
}

QString upgradeProgram() {
  return editionString("UpgradeProgram", programFolder() + QStringLiteral("KxUpgradeApp"));
}

// applicationDirPath needs the application object, so this must not run from a static initialiser.
QString programFolder() { return QCoreApplication::applicationDirPath() + QLatin1Char('/'); }
