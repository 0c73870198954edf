// Loading the update library by name and forwarding the main program's calls to it.
#include "update/VersionDll.h"

#include <climits>
#include <string>

namespace {

using CreateMgrFunc = int (*)(KxVersionMgr*);
using DestroyMgrFunc = int (*)(KxVersionMgr);
using GetServerConfigFunc = int (*)(KxVersionMgr, KxVersionServerConfig*);
using PostCrashInfoFunc = int (*)(KxVersionMgr, const char*, const char*, const char*, const char*,
                                  const char*);
using PostUserFeedbackFunc = int (*)(KxVersionMgr, const char*, const char*, const char*,
                                     const char*, const char*);
using GetVersionListFunc = int (*)(KxVersionMgr, const char*, const char*, KxVersionInfo**, int*);
using HttpDownloadFunc = int (*)(KxVersionMgr, const char*, const char*, KxHttpDownloadFunc, void*);
using ReleaseVersionListFunc = int (*)(KxVersionInfo*, int);
using GetCurrVersionFunc = int (*)(const char*, const char*, char*, int);
using CompareVersionFunc = int (*)(const char*, const char*, int*);
using UserInfoFunc = int (*)(KxVersionMgr, const char*, const char*);

}  // namespace

// Every name the binding needs, in the order they are looked up; the first
// one missing leaves the library unloaded.
struct VersionDll::EntryPoints {
  CreateMgrFunc createMgr = nullptr;
  DestroyMgrFunc destroyMgr = nullptr;
  GetServerConfigFunc getServerConfig = nullptr;
  PostCrashInfoFunc postCrashInfo = nullptr;
  PostUserFeedbackFunc postUserFeedback = nullptr;
  GetVersionListFunc getVersionList = nullptr;
  // A void* entry only takes part in the all-or-nothing lookup; calling it would first need a
  // function type like those above.
  void* getDriverVersionList = nullptr;
  HttpDownloadFunc httpDownload = nullptr;
  ReleaseVersionListFunc releaseVersionList = nullptr;
  GetCurrVersionFunc getCurrVersion = nullptr;
  CompareVersionFunc compareVersion = nullptr;
  void* postDeviceOpenInfo = nullptr;
  void* postDeviceCloseInfo = nullptr;
  void* postDeviceScanCountInfo = nullptr;
  void* postDeviceClearRollerInfo = nullptr;
  void* postDeviceHistroyCountInfo = nullptr;
  void* postDeviceRollerCountInfo = nullptr;
  void* postUserOpenInfo = nullptr;
  UserInfoFunc postUserCloseInfo = nullptr;
  UserInfoFunc postUserLoginInfo = nullptr;
  UserInfoFunc postUserLogoutInfo = nullptr;
  void* postDevicePaperJamInfo = nullptr;

  // False at the first name the library lacks.
  bool resolve(KxDll dll) {
    // The && chain stops at the first failure and leaves the later pointers null, so a false
    // result means the table must not be used; load() then discards it.
    return get(dll, "KxVersion_CreateMgr", createMgr) &&
           get(dll, "KxVersion_DestroyMgr", destroyMgr) &&
           get(dll, "KxVersion_GetServerConfig", getServerConfig) &&
           get(dll, "KxVersion_PostCrashInfo", postCrashInfo) &&
           get(dll, "KxVersion_PostUserFeedback", postUserFeedback) &&
           get(dll, "KxVersion_GetVersionList", getVersionList) &&
           get(dll, "KxVersion_GetDriverVersionList", getDriverVersionList) &&
           get(dll, "KxVersion_HttpDownload", httpDownload) &&
           get(dll, "KxVersion_ReleaseVersionList", releaseVersionList) &&
           get(dll, "KxVersion_GetCurrVersion", getCurrVersion) &&
           get(dll, "KxVersion_CompareVersion", compareVersion) &&
           get(dll, "KxVersion_PostDeviceOpenInfo", postDeviceOpenInfo) &&
           get(dll, "KxVersion_PostDeviceCloseInfo", postDeviceCloseInfo) &&
           get(dll, "KxVersion_PostDeviceScanCountInfo", postDeviceScanCountInfo) &&
           get(dll, "KxVersion_PostDeviceClearRollerInfo", postDeviceClearRollerInfo) &&
           get(dll, "KxVersion_PostDeviceHistroyCountInfo", postDeviceHistroyCountInfo) &&
           get(dll, "KxVersion_PostDeviceRollerCountInfo", postDeviceRollerCountInfo) &&
           get(dll, "KxVersion_PostUserOpenInfo", postUserOpenInfo) &&
           get(dll, "KxVersion_PostUserCloseInfo", postUserCloseInfo) &&
           get(dll, "KxVersion_PostUserLoginInfo", postUserLoginInfo) &&
           get(dll, "KxVersion_PostUserLogoutInfo", postUserLogoutInfo) &&
           get(dll, "KxVersion_PostDevicePaperJamInfo", postDevicePaperJamInfo);
  }

 private:
  // Func is deduced from the member passed in, so each address is cast to the type that member
  // declares. The lookup goes by name alone and cannot check the signature: the alias and the
  // library have to agree.
  template <typename Func>
  static bool get(KxDll dll, const char* name, Func& out) {
    void* proc = nullptr;
    // A good status with a null address counts as missing too, and out is written only on success.
    if (KxBase_GetDllProcAddress(dll, name, &proc) != KXBASE_ERR_OK || !proc) return false;
    out = reinterpret_cast<Func>(proc);
    return true;
  }
};

// The result can be dropped, because a failure leaves m_dll null and that is what loaded() and the
// forwarders test.
VersionDll::VersionDll() { load(); }

// A set m_dll implies a full table and a manager, since load() undoes a partial success. The
// manager has to go before clear(), which drops the destroyMgr pointer and unloads the code behind
// it.
VersionDll::~VersionDll() {
  if (!m_dll) return;
  m_entries->destroyMgr(m_mgr);
  clear();
}

// Goes from the program's path to its folder, then to the library, the entry points and the
// manager. Whichever step fails, the fields end up empty again and a later call can start over.
int VersionDll::load() {
  // A second load would overwrite the handle and the manager already held, and nothing could
  // release them any more.
  if (m_dll) return 1;
  char program[PATH_MAX] = "";
  char folder[PATH_MAX] = "";
  if (KxBase_GetModuleName(nullptr, program, sizeof program) != KXBASE_ERR_OK ||
      KxBase_GetFilePath(program, folder, sizeof folder) != KXBASE_ERR_OK)
    return 1;
  // The name is appended without a separator, so the folder must end in a slash: "/opt/scan/"
  // gives "/opt/scan/libRyVersion.so".
  const std::string library = std::string(folder) + "libRyVersion.so";
  if (KxBase_CreateDll(library.c_str(), &m_dll) != KXBASE_ERR_OK) {
    // Whatever the failed call left here, a non-null value would pass for a loaded library.
    m_dll = nullptr;
    return 1;
  }
  m_entries = std::make_unique<EntryPoints>();
  // The order matters: createMgr is a null pointer until resolve() has succeeded. A zero status
  // without a manager still counts as a failure.
  if (m_entries->resolve(m_dll) && m_entries->createMgr(&m_mgr) == 0 && m_mgr) return 0;
  clear();
  return 1;
}

// Does not destroy the manager, which is the destructor's step beforehand. The entry points go
// before the library they point into, and the null check lets it run when nothing is loaded.
void VersionDll::clear() {
  m_entries.reset();
  m_mgr = nullptr;
  if (m_dll) KxBase_DestroyDll(m_dll);
  m_dll = nullptr;
}

// Testing m_dll is enough to use m_entries as well. With no library *result keeps the caller's
// value, so callers set it beforehand.
int VersionDll::CompareVersion(const char* version1, const char* version2, int* result) {
  return m_dll ? m_entries->compareVersion(version1, version2, result) : 1;
}

int VersionDll::GetCurrVersion(const char* app, const char* oem, char* buf, int size) {
  return m_dll ? m_entries->getCurrVersion(app, oem, buf, size) : 1;
}

int VersionDll::GetVersionList(const char* app, const char* oem, KxVersionInfo** list, int* count) {
  return m_dll ? m_entries->getVersionList(m_mgr, app, oem, list, count) : 1;
}

// The list was made by the library's getVersionList, so it goes back to the library and must do so
// while this object still exists.
int VersionDll::ReleaseVersionList(KxVersionInfo* list, int count) {
  return m_dll ? m_entries->releaseVersionList(list, count) : 1;
}

// param is handed on unread, so what it points to must last until the call returns. The progress
// dialog calls this on a worker thread to keep its window responsive.
int VersionDll::HttpDownload(const char* url, const char* fileName, KxHttpDownloadFunc func,
                             void* param) {
  return m_dll ? m_entries->httpDownload(m_mgr, url, fileName, func, param) : 1;
}

int VersionDll::PostCrashInfo(const char* app, const char* oem, const char* desc,
                              const char* crashFile, const char* crashAddress) {
  return m_dll ? m_entries->postCrashInfo(m_mgr, app, oem, desc, crashFile, crashAddress) : 1;
}

int VersionDll::PostUserFeedback(const char* app, const char* oem, const char* desc,
                                 const char* content, const char* contact) {
  return m_dll ? m_entries->postUserFeedback(m_mgr, app, oem, desc, content, contact) : 1;
}

int VersionDll::PostUserCloseInfo(const char* app, const char* oem) {
  return m_dll ? m_entries->postUserCloseInfo(m_mgr, app, oem) : 1;
}

int VersionDll::PostUserLoginInfo(const char* app, const char* oem) {
  return m_dll ? m_entries->postUserLoginInfo(m_mgr, app, oem) : 1;
}

int VersionDll::PostUserLogoutInfo(const char* app, const char* oem) {
  return m_dll ? m_entries->postUserLogoutInfo(m_mgr, app, oem) : 1;
}

int VersionDll::GetServerConfig(KxVersionServerConfig* config) {
  return m_dll ? m_entries->getServerConfig(m_mgr, config) : 1;
}
