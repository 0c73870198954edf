/* RyTwainUser: the TWAIN application library. Flat C exports answering the
 * base library's result codes (0, 1, 3) or the KXTWAIN_ERR_* codes below. */
#ifndef KXTWAIN_H
#define KXTWAIN_H

#include <stdint.h>

#include "KxBase.h"

#if defined(__GNUC__)
#define KXTWAIN_API __attribute__((visibility("default")))
#else
#define KXTWAIN_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define KXTWAIN_ERR_FAIL 0x1001          /* the manager or the source refused, or wrong state */
#define KXTWAIN_ERR_NOSELECTION 0x1002   /* no source was chosen */
#define KXTWAIN_ERR_DEVICEOFFLINE 0x1003 /* the source reports its device off line */

typedef struct KxTwainDSM_* KxTwainDSM;
typedef struct KxTwainDS_* KxTwainDS;
/* The caller's window: an opaque native parent (for a Qt program, its winId()). */
typedef void* KxTwainWindow;

/* On the library's transfer thread: event 1 transfers begin, 2 they ended.
 * When a device fault ended them, the end event carries the source's TWAIN
 * condition code in its high 16 bits (TWCC_PAPERJAM, TWCC_CHECKDEVICEONLINE,
 * ...): (event & 0xFFFF) is 2 and (event >> 16) the fault; 0 for a plain end.
 * The source then asks to be closed, and the library disables it. */
typedef void (*KxTwainDSEventFunc)(KxTwainDS ds, uint32_t event, void* param);
/* On the transfer thread, once per page; the image is destroyed when it returns. */
typedef void (*KxTwainDSImageFunc)(KxTwainDS ds, KxImage image, void* param);

typedef struct KxTwainDeviceCustomInfo {
  uint32_t vid;
  uint32_t pid;
  char sn[32];
  char model[32];
  char fwVersion[32];
  char ip[32];
  char mac[32];
  char drvVersion[32];
  char company[128];
  char copyright[64];
  char url[128];
  char tel[32];
  char addr[256];
  char gps[256];
  uint32_t rollerCount;
  uint32_t totalCount;
} KxTwainDeviceCustomInfo;

KXTWAIN_API int KxTwain_CreateDSM(KxTwainWindow window, KxTwainDSM* dsm);
KXTWAIN_API int KxTwain_DestroyDSM(KxTwainDSM dsm);
KXTWAIN_API int KxTwain_GetDSCount(KxTwainDSM dsm, int32_t* count);
KXTWAIN_API int KxTwain_GetDSNameWithIndex(KxTwainDSM dsm, uint32_t index, char* buf, uint32_t size);
KXTWAIN_API int KxTwain_CreateDS(KxTwainDSM dsm, uint32_t index, KxTwainDS* ds);
KXTWAIN_API int KxTwain_CreateDefaultDS(KxTwainDSM dsm, KxTwainDS* ds);
KXTWAIN_API int KxTwain_CreateSelectedDS(KxTwainDSM dsm, KxTwainDS* ds);
KXTWAIN_API int KxTwain_CreateSelectedDSEx(KxTwainDSM dsm, KxTwainDS* ds);
KXTWAIN_API int KxTwain_DestroyDS(KxTwainDS ds);
KXTWAIN_API int KxTwain_GetDSName(KxTwainDS ds, char* buf, uint32_t size);

KXTWAIN_API int KxTwain_OpenDS(KxTwainDS ds);
KXTWAIN_API int KxTwain_CloseDS(KxTwainDS ds);
KXTWAIN_API int KxTwain_EnableDS(KxTwainDS ds, int32_t showUI, KxTwainWindow parent, KxTwainDSEventFunc eventFunc,
                                 void* eventParam, KxTwainDSImageFunc imageFunc, void* imageParam);
KXTWAIN_API int KxTwain_EnableDSUIOnly(KxTwainDS ds, KxTwainWindow parent, KxTwainDSEventFunc eventFunc,
                                       void* eventParam);
KXTWAIN_API int KxTwain_EnableDSWithSingleScan(KxTwainDS ds, KxTwainWindow parent, KxTwainDSEventFunc eventFunc,
                                               void* eventParam, KxTwainDSImageFunc imageFunc, void* imageParam);
KXTWAIN_API int KxTwain_DisableDS(KxTwainDS ds);

KXTWAIN_API int KxTwain_GetDSDeviceCustomInfo(KxTwainDS ds, KxTwainDeviceCustomInfo* info);
KXTWAIN_API int KxTwain_GetDSDeviceName(KxTwainDS ds, char* buf, uint32_t size);
KXTWAIN_API int KxTwain_LoginDS(KxTwainDS ds, const char* user, const char* password);
KXTWAIN_API int KxTwain_LogoutDS(KxTwainDS ds);
KXTWAIN_API int KxTwain_ClearDSRollerCount(KxTwainDS ds);
KXTWAIN_API int KxTwain_GetDSDriverLog(KxTwainDS ds, const char* fileName);
KXTWAIN_API int KxTwain_GetDSDeviceLog(KxTwainDS ds, const char* fileName);
KXTWAIN_API int KxTwain_ClearDSDriverLog(KxTwainDS ds);
KXTWAIN_API int KxTwain_ClearDSDeviceLog(KxTwainDS ds);

#ifdef __cplusplus
}
#endif

#endif
