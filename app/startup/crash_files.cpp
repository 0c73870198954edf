// Writing the crash files inside the handler, and sending them at the next start.
#include "startup/crash_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>

#include "KxBase.h"
#include "config/app_config.h"
#include "update/VersionDll.h"

namespace {

// How long the report waits for the server's switches at start.
constexpr auto kSwitchWait = std::chrono::seconds(30);
// At this step the switches are asked for up to about 600 times within the 30 seconds.
constexpr auto kSwitchPoll = std::chrono::milliseconds(50);

// Filled before the handler is registered; read only inside it.
char g_dumpPath[PATH_MAX];
char g_addressPath[PATH_MAX];

// The callers append file names straight to the result, so the folder has to end in a separator.
QString logFolder() {
  char folder[PATH_MAX] = "";
  KxBase_GetLogFilePath(folder, sizeof folder);
  return QString::fromStdString(localToUtf8(folder));
}

// A path longer than PATH_MAX - 1 bytes is cut there, and the terminator is written in every case.
void copyPath(const QString& path, char (&out)[PATH_MAX]) {
  const std::string local = toLocalStdString(path);
  const size_t n = std::min(local.size(), sizeof out - 1);
  std::memcpy(out, local.data(), n);
  out[n] = '\0';
}

}  // namespace

CrashFiles CrashFiles::inLogFolder() {
  const QString folder = logFolder();
  return {folder + "crash.dmp", folder + "crash.dmp.address", folder + "crash.dmp.sent"};
}

void prepareCrashFiles() {
  const CrashFiles files = CrashFiles::inLogFolder();
  copyPath(files.dump, g_dumpPath);
  copyPath(files.address, g_addressPath);
  KxBase_CreateDir(toLocalStdString(logFolder()).c_str());
}

int writeCrashFiles(void* faultAddress) {
  const int rc = KxBase_MakeCrashFile(g_dumpPath);
  if (rc != KXBASE_ERR_OK) return rc;
  // Holds 18 characters and no terminator; the write below takes its length from sizeof, not from
  // strlen.
  char text[2 + 16] = {'0', 'x'};
  auto value = reinterpret_cast<uintptr_t>(faultAddress);
  // Fills from the right, four bits a turn, so leading zeros stay: 0xDEADBEEF becomes
  // "0x00000000DEADBEEF".
  for (int i = 17; i >= 2; --i, value >>= 4) text[i] = "0123456789ABCDEF"[value & 0xF];
  ::unlink(g_addressPath);
  // O_EXCL refuses a name that exists, hence the unlink just before: the note only ever goes into
  // a file created here.
  const int fd = ::open(g_addressPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    (void)!::write(fd, text, sizeof text);
    ::close(fd);
  }
  return rc;
}

PendingCrashReport::PendingCrashReport(VersionDll& versionDll, const QString& oemName)
    : m_versionDll(versionDll) {
  const CrashFiles files = CrashFiles::inLogFolder();
  // Without a dump no thread starts, which is why the destructor asks joinable() first.
  if (!QFileInfo(files.dump).isFile()) return;
  m_thread = std::thread(&PendingCrashReport::run, this, files, oemName.toStdString());
}

PendingCrashReport::~PendingCrashReport() {
  {
    // Setting the flag under the lock keeps the change from falling between the thread's test of
    // m_stop and its sleep, where the wake-up would be lost.
    std::lock_guard<std::mutex> hold(m_lock);
    m_stop = true;
  }
  m_wake.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void PendingCrashReport::run(CrashFiles files, std::string oem) {
  // The update library reads its switches from the server when its manager
  // starts; until then crash reports are off.
  const auto deadline = std::chrono::steady_clock::now() + kSwitchWait;
  for (;;) {
    KxVersionServerConfig config{};
    if (m_versionDll.GetServerConfig(&config) != 0) return;
    if (config.collapseSwitch != 0) break;
    std::unique_lock<std::mutex> hold(m_lock);
    // Sleeps one poll step, cut short at the deadline. A stop or the deadline ends the run with
    // the files untouched.
    if (m_wake.wait_until(hold, std::min(deadline, std::chrono::steady_clock::now() + kSwitchPoll),
                          [this] { return m_stop; }) ||
        std::chrono::steady_clock::now() >= deadline)
      return;
  }
  QFile note(files.address);
  // 18 bytes are the whole note, "0x" and 16 digits; without a note the report goes out with an
  // empty address.
  const std::string address =
      note.open(QIODevice::ReadOnly) ? note.read(18).toStdString() : std::string();
  note.close();
  const std::string dump = toLocalStdString(files.dump);
  if (m_versionDll.PostCrashInfo("Scanner", oem.c_str(), "crash", dump.c_str(), address.c_str()) != 0)
    return;
  // QFile::rename does not replace an existing file, so the dump sent earlier has to go first.
  QFile::remove(files.sent);
  QFile::rename(files.dump, files.sent);
  QFile::remove(files.address);
}
