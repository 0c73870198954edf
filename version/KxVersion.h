/* RyVersion: the update and usage-report library. Flat C exports answering
 * the base library's result codes: 0 success, 1 failure, 3 invalid argument,
 * 4 file cannot be created. */
#ifndef KXVERSION_H
#define KXVERSION_H

#include <stdint.h>

#if defined(__GNUC__)
/* Keeps these functions exported even when the library is built with hidden visibility as the
   default. */
#define KXVERSION_API __attribute__((visibility("default")))
#else
#define KXVERSION_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Declares a C interface for looking up and downloading versions, querying and starting
   applications, and posting usage, feedback and device reports. Calls that take a KxVersionMgr
   need one from KxVersion_CreateMgr first and have to come before KxVersion_DestroyMgr; comparing
   versions and querying or starting an application work without one. Results come back through
   pointer parameters, because the return value is the result code. Applications are named by an
   app and oem pair, devices in reports by name, sn, type and fw. */
typedef struct KxVersionMgr_* KxVersionMgr;

typedef struct KxVersionServerConfig {
  /* Fixed-width integers instead of bool give C and C++ callers the same layout of three 4-byte
     fields. */
  uint32_t collapseSwitch;   /* crash reports allowed */
  uint32_t reportSwitch;     /* user reports allowed */
  uint32_t deviceInfoSwitch; /* device reports allowed */
} KxVersionServerConfig;

/* One entry of a version list; every string is the library's, empty when the
 * server gave none. */
typedef struct KxVersionInfo {
  /* The strings go with their list in KxVersion_ReleaseVersionList, so copy what has to outlive
     that call. */
  char* version;
  char* desc;
  char* bug;
  char* url;
  uint64_t size;
  char* md5;
} KxVersionInfo;

/* Download progress: total expected (0 while unknown) and bytes so far; a
 * non-zero answer aborts the download. */
typedef int (*KxHttpDownloadFunc)(uint64_t total, uint64_t now, void* param);

KXVERSION_API int KxVersion_CreateMgr(KxVersionMgr* mgr);
KXVERSION_API int KxVersion_DestroyMgr(KxVersionMgr mgr);
KXVERSION_API int KxVersion_GetServerConfig(KxVersionMgr mgr, KxVersionServerConfig* config);

/* Gives back an array through list and its length through count; keep both, since
   KxVersion_ReleaseVersionList needs them together. */
KXVERSION_API int KxVersion_GetVersionList(KxVersionMgr mgr, const char* app, const char* oem,
                                           KxVersionInfo** list, int* count);
KXVERSION_API int KxVersion_GetDriverVersionList(KxVersionMgr mgr, const char* devType,
                                                 KxVersionInfo** list, int* count);
/* count has to be the number the list call gave, because the bare pointer does not tell how many
   entries hold strings. */
KXVERSION_API int KxVersion_ReleaseVersionList(KxVersionInfo* list, int count);
/* param is passed to func as its last argument, so a callback can reach the caller's state without
   globals. */
KXVERSION_API int KxVersion_HttpDownload(KxVersionMgr mgr, const char* url, const char* fileName,
                                         KxHttpDownloadFunc func, void* param);
/* A return of 0 says that the comparison worked, not that the versions are equal; the outcome is
   in result. */
KXVERSION_API int KxVersion_CompareVersion(const char* version1, const char* version2, int* result);

KXVERSION_API int KxVersion_GetCurrVersion(const char* app, const char* oem, char* buf, int size);
/* Read running only after a return of 0: the return value tells whether the query worked, not
   whether the application runs. */
KXVERSION_API int KxVersion_GetAppStatus(const char* app, const char* oem, int* running);
KXVERSION_API int KxVersion_RunApp(const char* app, const char* oem);

KXVERSION_API int KxVersion_PostInstallInfo(KxVersionMgr mgr, const char* app, const char* oem,
                                            const char* desc);
KXVERSION_API int KxVersion_PostUninstallInfo(KxVersionMgr mgr, const char* app, const char* oem,
                                              const char* desc);
KXVERSION_API int KxVersion_PostUserFeedback(KxVersionMgr mgr, const char* app, const char* oem,
                                             const char* desc, const char* content,
                                             const char* contact);
KXVERSION_API int KxVersion_PostCrashInfo(KxVersionMgr mgr, const char* app, const char* oem,
                                          const char* desc, const char* crashFile,
                                          const char* crashAddress);

/* Open and close are separate reports with the same four device strings; nothing returned here
   ties one to the other. */
KXVERSION_API int KxVersion_PostDeviceOpenInfo(KxVersionMgr mgr, const char* name, const char* sn,
                                               const char* type, const char* fw);
KXVERSION_API int KxVersion_PostDeviceCloseInfo(KxVersionMgr mgr, const char* name, const char* sn,
                                                const char* type, const char* fw);
KXVERSION_API int KxVersion_PostDeviceScanCountInfo(KxVersionMgr mgr, const char* name,
                                                    const char* sn, const char* type,
                                                    const char* fw, int count);
KXVERSION_API int KxVersion_PostDeviceClearRollerInfo(KxVersionMgr mgr, const char* name,
                                                      const char* sn, const char* type,
                                                      const char* fw);
KXVERSION_API int KxVersion_PostDeviceHistroyCountInfo(KxVersionMgr mgr, const char* name,
                                                       const char* sn, const char* type,
                                                       const char* fw, int count);
KXVERSION_API int KxVersion_PostDeviceRollerCountInfo(KxVersionMgr mgr, const char* name,
                                                      const char* sn, const char* type,
                                                      const char* fw, int count);
KXVERSION_API int KxVersion_PostDevicePaperJamInfo(KxVersionMgr mgr, const char* name,
                                                   const char* sn, const char* type,
                                                   const char* fw);
/* This and the next three take just the app and oem pair: the function called tells the event,
   with no text or count. */
KXVERSION_API int KxVersion_PostUserOpenInfo(KxVersionMgr mgr, const char* app, const char* oem);
KXVERSION_API int KxVersion_PostUserCloseInfo(KxVersionMgr mgr, const char* app, const char* oem);
KXVERSION_API int KxVersion_PostUserLoginInfo(KxVersionMgr mgr, const char* app, const char* oem);
KXVERSION_API int KxVersion_PostUserLogoutInfo(KxVersionMgr mgr, const char* app, const char* oem);

#ifdef __cplusplus
}
#endif

#endif
