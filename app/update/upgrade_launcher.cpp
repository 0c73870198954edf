// Starting the upgrade program from a private folder of its own.
#include "update/upgrade_launcher.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdlib>

namespace {

// The libraries of this project the upgrade program is linked with.
const char* const kLibraries[] = {"libRyBase.so", "libRyVersion.so"};

// An empty result means the file could not be opened or read; a SHA-256 digest itself is never
// empty, so callers can test for failure with isEmpty().
QByteArray digestOf(const QString& file) {
  QFile in(file);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!in.open(QIODevice::ReadOnly) || !hash.addData(&in)) return {};
  return hash.result();
}

// A new folder of mode 0700 (mkdtemp's), or empty.
QString privateFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const QString base = runtime && QFileInfo(QString::fromLocal8Bit(runtime)).isDir()
                           ? QString::fromLocal8Bit(runtime)
                           : QDir::tempPath();
  // mkdtemp overwrites the six X characters in place, so the name sits in a writable byte array,
  // and after the call that same array holds the folder actually made.
  QByteArray path = QFile::encodeName(base + QStringLiteral("/DornellScan-upgrade-XXXXXX"));
  if (!::mkdtemp(path.data())) return {};
  return QFile::decodeName(path);
}

}  // namespace

bool launchUpgradeProgram(const QString& program, const QString& libraryFolder, const QStringList& arguments) {
  const QByteArray original = digestOf(program);
  if (original.isEmpty()) return false;
  const QString folder = privateFolder();
  if (folder.isEmpty()) return false;
  const QString copy = folder + QLatin1Char('/') + QFileInfo(program).fileName();
  // The steps stop at the first failure. The digest comes last, so it covers the file as it stands
  // in the new folder. An unreadable copy gives an empty digest, which cannot equal the non-empty
  // one taken above.
  bool started = QFile::copy(program, copy) &&
                 QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner) &&
                 digestOf(copy) == original;
  if (started) {
    for (const char* library : kLibraries)
      QFile::copy(libraryFolder + QLatin1Char('/') + QLatin1String(library),
                  folder + QLatin1Char('/') + QLatin1String(library));
    started = QProcess::startDetached(copy, arguments, folder);
  }
  // After a successful start the folder has to stay, because the detached program runs from it.
  if (!started) QDir(folder).removeRecursively();
  return started;
}
