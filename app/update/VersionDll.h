// The update library's binding: libRyVersion.so loaded from the program's folder, its manager and forwarders.
#pragma once

#include <memory>

#include "KxBase.h"
#include "KxVersion.h"

// Loaded or not loaded, decided once at construction: loaded means the
// library, every entry point of its list and a manager are there. Without
// them every forwarder answers 1 and touches nothing, and the program runs
// without update and report features. The fields do not change after
// loading, so the forwarders may be called from any thread (the library is
// safe to call from several); making and destroying happen on one thread.
class VersionDll {
 public:
  VersionDll();
  // Destroys the manager first, which sends what is queued, then unloads.
  ~VersionDll();
  VersionDll(const VersionDll&) = delete;
  VersionDll& operator=(const VersionDll&) = delete;

  // 0 loaded; 1 not loaded, or loaded already.
  int load();
  bool loaded() const { return m_dll != nullptr; }

  int CompareVersion(const char* version1, const char* version2, int* result);
  int GetCurrVersion(const char* app, const char* oem, char* buf, int size);
  int GetVersionList(const char* app, const char* oem, KxVersionInfo** list, int* count);
  int ReleaseVersionList(KxVersionInfo* list, int count);
  int HttpDownload(const char* url, const char* fileName, KxHttpDownloadFunc func, void* param);
  int PostCrashInfo(const char* app, const char* oem, const char* desc, const char* crashFile,
                    const char* crashAddress);
  int PostUserFeedback(const char* app, const char* oem, const char* desc, const char* content,
                       const char* contact);
  int PostUserCloseInfo(const char* app, const char* oem);
  int PostUserLoginInfo(const char* app, const char* oem);
  int PostUserLogoutInfo(const char* app, const char* oem);
  // The server's switches: the crash report of an earlier run waits for them.
  int GetServerConfig(KxVersionServerConfig* config);

 private:
  struct EntryPoints;
  void clear();

  KxDll m_dll = nullptr;
  std::unique_ptr<EntryPoints> m_entries;
  KxVersionMgr m_mgr = nullptr;
};
