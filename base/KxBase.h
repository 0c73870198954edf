/* RyBase: the base utilities library. Every export is a flat C function that
 * answers a KXBASE_ERR_* code. */
#ifndef KXBASE_H
#define KXBASE_H

#include <stdint.h>

#include <winhandles/handles.h>

#if defined(__GNUC__)
#define KXBASE_API __attribute__((visibility("default")))
#else
#define KXBASE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Result codes ------------------------------------------------------- */

#define KXBASE_ERR_OK 0
#define KXBASE_ERR_FAIL 1
#define KXBASE_ERR_OUTOFMEMORY 2
#define KXBASE_ERR_INVALIDARG 3
#define KXBASE_ERR_ACCESSDENIED 4
#define KXBASE_ERR_NOTSUPPORT 5
#define KXBASE_ERR_NOTIMPL 6
#define KXBASE_ERR_TIMEOUT 8
#define KXBASE_ERR_FILENOTEXIST 9
#define KXBASE_ERR_LOADLIBRARY 10
#define KXBASE_ERR_FILEERROR 11

/* ---- Handles ------------------------------------------------------------ */

typedef struct KxImage_* KxImage;
typedef struct KxBuffer_* KxBuffer;
typedef struct KxDll_* KxDll;
typedef struct KxEvent_* KxEvent;
typedef struct KxLock_* KxLock;
typedef struct KxThread_* KxThread;
typedef struct KxMsgPump_* KxMsgPump;

/* ---- Images ------------------------------------------------------------- */

typedef uint32_t KxImageType;
#define KXBASE_IMGTYPE_BINARY 1u /* 1 bit, MSB first, 1 = white */
#define KXBASE_IMGTYPE_GRAY 2u
#define KXBASE_IMGTYPE_BGR 3u
#define KXBASE_IMGTYPE_RGB 4u
#define KXBASE_IMGTYPE_BGRA 5u
#define KXBASE_IMGTYPE_RGBA 6u

typedef uint32_t KxImageOrigin;
#define KXBASE_IMGORIGIN_TOP 1u    /* buffer starts with the top row */
#define KXBASE_IMGORIGIN_BOTTOM 2u /* buffer starts with the bottom row */

typedef struct KxImageInfo {
  uint32_t width;
  uint32_t height;
  uint32_t type;
  uint32_t widthStep;
  uint32_t origin;
} KxImageInfo;

/* Picture coordinates (y = 0 at the top); right and bottom exclusive. */
typedef struct KxImageRoi {
  uint32_t left;
  uint32_t top;
  uint32_t right;
  uint32_t bottom;
} KxImageRoi;

/* New pixels are cleared: a BGRA image filled from a type without a fourth
 * byte keeps 0 there. */
KXBASE_API int KxBase_CreateImage(uint32_t width, uint32_t height, uint32_t type, uint32_t origin,
                                  KxImage* image);
KXBASE_API int KxBase_CreateImageWithData(uint8_t* data, const KxImageInfo* info, KxImage* image);
KXBASE_API int KxBase_CreateImageFromData(const uint8_t* data, const KxImageInfo* info,
                                          const KxImageRoi* roi, uint32_t type, uint32_t origin,
                                          KxImage* image);
KXBASE_API int KxBase_CloneImage(KxImage source, uint32_t type, uint32_t origin, KxImage* image);
KXBASE_API int KxBase_CopyImage(KxImage source, KxImage destination);
KXBASE_API int KxBase_DestroyImage(KxImage image);
KXBASE_API int KxBase_GetImageInfo(KxImage image, KxImageInfo* info);
KXBASE_API int KxBase_GetImageData(KxImage image, uint8_t** data);
KXBASE_API int KxBase_GetImageROI(KxImage image, KxImageRoi* roi);
KXBASE_API int KxBase_SetImageROI(KxImage image, const KxImageRoi* roi);
KXBASE_API int KxBase_ResetImageROI(KxImage image);
KXBASE_API int KxBase_GetImageDpi(KxImage image, uint32_t* xDpi, uint32_t* yDpi);
KXBASE_API int KxBase_SetImageDpi(KxImage image, uint32_t xDpi, uint32_t yDpi);

/* ---- Image transforms (on the regions of interest) ---------------------- */

/* Destination optional: null or the source itself works in place. */
KXBASE_API int KxBase_ImageFlip(KxImage source, KxImage destination);
KXBASE_API int KxBase_ImageMirror(KxImage source, KxImage destination);
KXBASE_API int KxBase_ImageRotate180(KxImage source, KxImage destination);
KXBASE_API int KxBase_ImageGrayscale(KxImage source, KxImage destination);
KXBASE_API int KxBase_ReverseImage(KxImage source, KxImage destination);
/* Destination required and distinct, its region H wide and W high. */
KXBASE_API int KxBase_ImageRotateLeft(KxImage source, KxImage destination);
KXBASE_API int KxBase_ImageRotateRight(KxImage source, KxImage destination);
KXBASE_API int KxBase_ImageRotateLeftMirror(KxImage source, KxImage destination);
KXBASE_API int KxBase_ImageRotateRightMirror(KxImage source, KxImage destination);

/* ---- Interchange with bitmaps, DIB files and streams -------------------- */

KXBASE_API int KxBase_CreateDIBFile(HGLOBAL dib, const char* fileName);
KXBASE_API int KxBase_CreateDIBStream(HGLOBAL dib, IStream** stream);
KXBASE_API int KxBase_DestroyStream(IStream* stream);
/* Type 0: the picture's natural type; origin 0: top-down. BMP, PNG, JPEG,
 * TIFF (first page) and GIF (first frame) are read; ICO, EMF and WMF are not. */
KXBASE_API int KxBase_CreateImageFromFile(const char* fileName, const KxImageRoi* roi,
                                          uint32_t type, uint32_t origin, KxImage* image);
KXBASE_API int KxBase_CreateImageFromStream(IStream* stream, const KxImageRoi* roi, uint32_t type,
                                            uint32_t origin, KxImage* image);
KXBASE_API int KxBase_CreateImageFromHBITMAP(HBITMAP bitmap, const KxImageRoi* roi, uint32_t type,
                                             uint32_t origin, KxImage* image);
KXBASE_API int KxBase_GetHBITMAPOfImage(KxImage image, HBITMAP* bitmap);
/* Reserved: answer KXBASE_ERR_NOTIMPL. */
KXBASE_API int KxBase_CreateHBITMAPFromImage(KxImage image, HBITMAP* bitmap);
KXBASE_API int KxBase_CreateDIBFromImage(KxImage image, HGLOBAL* dib);

#ifdef __cplusplus
}
#endif

#endif
