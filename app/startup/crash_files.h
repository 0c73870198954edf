// The files a crash leaves in the log folder, and the report of them sent at the next start.
#pragma once

#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

class VersionDll;

// In the log folder: "crash.dmp" (the base library's dump), "crash.dmp.address"
// (the fault address as the report gives it) and, once reported,
// "crash.dmp.sent" (the last dump that went out).
struct CrashFiles {
  QString dump, address, sent;
  static CrashFiles inLogFolder();
};

// Makes the paths the crash callback writes to, so that nothing is allocated
// while a crash is handled, and creates the log folder. Called before the
// callback is registered.
void prepareCrashFiles();

// Inside the crash handler (async-signal-safe): writes the dump and the
// address note "0x" + 16 hex digits. Answers the dump's base-library result;
// no note is written without a dump.
int writeCrashFiles(void* faultAddress);

// Sends a dump left by an earlier run through the update library, once: on a
// thread of its own it waits (up to a limit) until the update server's
// switches allow crash reports, posts the dump with its address and, when the
// server took it, renames the dump as sent and removes the note. A dump that
// did not go out stays for the next start. The destructor stops the wait and
// joins the thread; the binding must outlive this object.
class PendingCrashReport {
 public:
  PendingCrashReport(VersionDll& versionDll, const QString& oemName);
  ~PendingCrashReport();
  PendingCrashReport(const PendingCrashReport&) = delete;
  PendingCrashReport& operator=(const PendingCrashReport&) = delete;

 private:
  void run(CrashFiles files, std::string oem);

  VersionDll& m_versionDll;
  std::mutex m_lock;  // guards m_stop only
  std::condition_variable m_wake;
  bool m_stop = false;
  std::thread m_thread;
};
