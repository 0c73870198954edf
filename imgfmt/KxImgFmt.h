/* RyImgFmt: loads KxImage objects from image files and saves them to files.
 * Every export is a flat C function that answers a KXBASE_ERR_* code or
 * KXIMGFMT_ERR_FAIL; handles, images and values come back through the last
 * parameters. File names are the process's narrow encoding (UTF-8 here). */
#ifndef KXIMGFMT_H
#define KXIMGFMT_H

#include <stdint.h>

#include "KxBase.h"

#if defined(__GNUC__)
#define KXIMGFMT_API __attribute__((visibility("default")))
#else
#define KXIMGFMT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A step of a coding library, archive or document library failed. */
#define KXIMGFMT_ERR_FAIL 0x2001

/* ---- Format codes ------------------------------------------------------- */

typedef uint32_t KxImgFmtType;
#define KXIMGFMT_TYPE_NONE 0u /* generic functions: by content or by name */
#define KXIMGFMT_TYPE_JPEG 1u
#define KXIMGFMT_TYPE_BMP 2u
#define KXIMGFMT_TYPE_PNG 3u
#define KXIMGFMT_TYPE_TIFF 4u
#define KXIMGFMT_TYPE_PDF 5u
#define KXIMGFMT_TYPE_OFD 6u
#define KXIMGFMT_TYPE_GIF 7u
#define KXIMGFMT_TYPE_PNM 8u

/* The code of the name's extension (text from the last dot of the whole
 * name, ASCII case ignored): 3 without a dot, 1 when not in the table. */
KXIMGFMT_API int KxImgFmt_GetImgFmtTypeFromFileName(const char* fileName, uint32_t* fmtType);
/* 1 for TIFF, PDF, OFD and GIF; 0 for the single-page formats. */
KXIMGFMT_API int KxImgFmt_IsMultiImgFmtType(uint32_t fmtType, int* isMulti);

/* Loads below share their arguments: imgType 0..6 (0: the file's natural
 * type), imgOrigin 0..2 (0: top-down), image null for an information-only
 * load (then imgType and imgOrigin must be 0). Probes set *flag to 1 only on
 * success. Saves write the whole image, whatever its region of interest. */

/* ---- JPEG --------------------------------------------------------------- */

typedef struct KxJpegLoadInfo {
  uint32_t width;
  uint32_t height;
  uint32_t numComponents;
  uint32_t colorSpace; /* libjpeg's J_COLOR_SPACE of the stream */
  uint8_t densityUnit; /* 0 aspect only, 1 dots per inch, 2 dots per cm */
  uint16_t xDensity;
  uint16_t yDensity;
} KxJpegLoadInfo;

typedef struct KxJpegSaveInfo {
  uint32_t quality; /* read as signed, clamped by the library to 1..100 */
  uint8_t densityUnit;
  uint16_t xDensity;
  uint16_t yDensity;
} KxJpegSaveInfo;

KXIMGFMT_API int KxImgFmt_CheckJpegFile(const char* fileName, int* isJpeg);
KXIMGFMT_API int KxImgFmt_LoadJpegImage(const char* fileName, KxJpegLoadInfo* info, uint32_t imgType,
                                        uint32_t imgOrigin, KxImage* image);
KXIMGFMT_API int KxImgFmt_LoadJpegImageFromBuffer(KxBuffer buffer, KxJpegLoadInfo* info,
                                                  uint32_t imgType, uint32_t imgOrigin,
                                                  KxImage* image);
KXIMGFMT_API int KxImgFmt_SaveJpegImage(KxImage image, const KxJpegSaveInfo* saveInfo,
                                        const char* fileName);
/* On success *buffer is a new buffer holding the whole stream. */
KXIMGFMT_API int KxImgFmt_SaveJpegImageToBuffer(KxImage image, const KxJpegSaveInfo* saveInfo,
                                                KxBuffer* buffer);

/* ---- BMP ---------------------------------------------------------------- */

typedef struct KxBmpLoadInfo {
  uint32_t width;
  uint32_t height; /* positive also for top-down files */
  uint16_t bitCount;
  uint32_t compression; /* 0 none, 1 RLE8, 2 RLE4, 3 bit fields */
  int32_t xPelsPerMeter; /* 0 for a core header */
  int32_t yPelsPerMeter;
} KxBmpLoadInfo;

typedef struct KxBmpSaveInfo {
  uint32_t xPelsPerMeter;
  uint32_t yPelsPerMeter;
} KxBmpSaveInfo;

KXIMGFMT_API int KxImgFmt_CheckBmpFile(const char* fileName, int* isBmp);
KXIMGFMT_API int KxImgFmt_LoadBmpImage(const char* fileName, KxBmpLoadInfo* info, uint32_t imgType,
                                       uint32_t imgOrigin, KxImage* image);
KXIMGFMT_API int KxImgFmt_SaveBmpImage(KxImage image, const KxBmpSaveInfo* saveInfo,
                                       const char* fileName);

/* ---- PNG ---------------------------------------------------------------- */

typedef struct KxPngLoadInfo {
  uint32_t width;
  uint32_t height;
  uint8_t bitDepth;
  uint8_t colorType;
  uint8_t channels;
  uint8_t filterType;
  uint8_t interlaceType;
  uint8_t compressionType;
  uint8_t pixelDepth;
  uint8_t physUnitType; /* 0 with no pHYs chunk */
  uint32_t xPixelsPerUnit;
  uint32_t yPixelsPerUnit;
} KxPngLoadInfo;

typedef struct KxPngSaveInfo {
  uint8_t physUnitType; /* 0 aspect only, 1 metre */
  uint32_t xPixelsPerUnit;
  uint32_t yPixelsPerUnit;
} KxPngSaveInfo;

KXIMGFMT_API int KxImgFmt_CheckPngFile(const char* fileName, int* isPng);
KXIMGFMT_API int KxImgFmt_LoadPngImage(const char* fileName, KxPngLoadInfo* info, uint32_t imgType,
                                       uint32_t imgOrigin, KxImage* image);
KXIMGFMT_API int KxImgFmt_SavePngImage(KxImage image, const KxPngSaveInfo* saveInfo,
                                       const char* fileName);

/* ---- PNM ---------------------------------------------------------------- */

typedef uint32_t KxPnmType;
#define KXIMGFMT_PNM_P1 1u /* plain bitmap */
#define KXIMGFMT_PNM_P4 2u /* raw bitmap */
#define KXIMGFMT_PNM_P2 3u /* plain gray map */
#define KXIMGFMT_PNM_P5 4u /* raw gray map */
#define KXIMGFMT_PNM_P3 5u /* plain pixel map */
#define KXIMGFMT_PNM_P6 6u /* raw pixel map */

typedef struct KxPnmLoadInfo {
  uint32_t width;
  uint32_t height;
  uint32_t pnmType;
} KxPnmLoadInfo;

KXIMGFMT_API int KxImgFmt_CheckPnmFile(const char* fileName, int* isPnm);
KXIMGFMT_API int KxImgFmt_LoadPnmImage(const char* fileName, KxPnmLoadInfo* info, uint32_t imgType,
                                       uint32_t imgOrigin, KxImage* image);
/* pnmType null: from the extension (".pbm", ".pgm", ".ppm"), else from the
 * image's pixel type. */
KXIMGFMT_API int KxImgFmt_SavePnmImage(KxImage image, const uint32_t* pnmType,
                                       const char* fileName);
/* The raw code of ".pbm", ".pgm" or ".ppm": 2, 4 or 6. */
KXIMGFMT_API int KxImgFmt_GetPnmTypeFromFileName(const char* fileName, uint32_t* pnmType);

#ifdef __cplusplus
}
#endif

#endif
