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

/* ---- TIFF --------------------------------------------------------------- */

typedef struct KxTiffReader_* KxTiffReader;
typedef struct KxTiffWriter_* KxTiffWriter;

typedef struct KxTiffLoadInfo {
  uint32_t width;
  uint32_t height;
  uint16_t bitsPerSample;
  uint16_t samplesPerPixel;
  uint16_t compression;    /* 1 none, 4 CCITT Group 4, 5 LZW, 7 JPEG ... */
  uint16_t resolutionUnit; /* 1 none, 2 inch, 3 centimetre */
  float xResolution;
  float yResolution;
} KxTiffLoadInfo;

/* Null record: LZW, JPEG quality 80, inch, the image's DPI. A binary page
 * asked for JPEG and any other page asked for Group 4 are written as LZW. */
typedef struct KxTiffSaveInfo {
  uint32_t compression;
  uint32_t jpegQuality;
  uint16_t resolutionUnit;
  float xResolution;
  float yResolution;
} KxTiffSaveInfo;

KXIMGFMT_API int KxImgFmt_CheckTiffFile(const char* fileName, int* isTiff);
KXIMGFMT_API int KxImgFmt_OpenTiffReader(const char* fileName, KxTiffReader* reader);
KXIMGFMT_API int KxImgFmt_GetTiffPageCount(KxTiffReader reader, uint32_t* count);
/* Pages count from 0. */
KXIMGFMT_API int KxImgFmt_LoadImageFromTiffReader(KxTiffReader reader, uint32_t index, KxTiffLoadInfo* info,
                                                  uint32_t imgType, uint32_t imgOrigin, KxImage* image);
KXIMGFMT_API int KxImgFmt_CloseTiffReader(KxTiffReader reader);
KXIMGFMT_API int KxImgFmt_LoadTiffImage(const char* fileName, KxTiffLoadInfo* info, uint32_t imgType,
                                        uint32_t imgOrigin, KxImage* image);
/* Each saved image is written out as the next page at once. */
KXIMGFMT_API int KxImgFmt_OpenTiffWriter(const char* fileName, KxTiffWriter* writer);
KXIMGFMT_API int KxImgFmt_SaveImageToTiffWriter(KxTiffWriter writer, KxImage image,
                                                const KxTiffSaveInfo* saveInfo);
KXIMGFMT_API int KxImgFmt_CloseTiffWriter(KxTiffWriter writer);
KXIMGFMT_API int KxImgFmt_SaveTiffImage(KxImage image, const KxTiffSaveInfo* saveInfo, const char* fileName);

/* ---- GIF ---------------------------------------------------------------- */

typedef struct KxGifReader_* KxGifReader;
typedef struct KxGifWriter_* KxGifWriter;

typedef struct KxGifLoadInfo {
  uint32_t width;  /* logical screen */
  uint32_t height;
  uint32_t colorResolution;
  uint32_t imageCount;
} KxGifLoadInfo;

/* The writer's canvas; 0 takes the size of the first image. */
typedef struct KxGifSaveInfo {
  uint32_t width;
  uint32_t height;
} KxGifSaveInfo;

KXIMGFMT_API int KxImgFmt_CheckGifFile(const char* fileName, int* isGif);
KXIMGFMT_API int KxImgFmt_OpenGifReader(const char* fileName, KxGifLoadInfo* info, KxGifReader* reader);
/* The composited picture of frame index; *interval the frame's delay in ms
 * (0xFFFFFFFF before any delay was met). */
KXIMGFMT_API int KxImgFmt_LoadImageFromGifReader(KxGifReader reader, uint32_t index, uint32_t* interval,
                                                 uint32_t imgType, uint32_t imgOrigin, KxImage* image);
/* The frame after the current one, wrapping to frame 0 after the last. */
KXIMGFMT_API int KxImgFmt_RetrieveImageFromGifReader(KxGifReader reader, uint32_t* index, uint32_t* interval,
                                                     uint32_t imgType, uint32_t imgOrigin, KxImage* image);
KXIMGFMT_API int KxImgFmt_CloseGifReader(KxGifReader reader);
KXIMGFMT_API int KxImgFmt_LoadGifImage(const char* fileName, KxGifLoadInfo* info, uint32_t* interval,
                                       uint32_t imgType, uint32_t imgOrigin, KxImage* image);
/* Frames are centred on the canvas over bgColor (0x00BBGGRR), reduced to 256
 * colours and written out as they are added; the file loops forever. */
KXIMGFMT_API int KxImgFmt_OpenGifWriter(const char* fileName, const KxGifSaveInfo* saveInfo,
                                        KxGifWriter* writer);
KXIMGFMT_API int KxImgFmt_SaveImageToGifWriter(KxGifWriter writer, uint32_t interval, uint32_t bgColor,
                                               KxImage image);
KXIMGFMT_API int KxImgFmt_CloseGifWriter(KxGifWriter writer);
KXIMGFMT_API int KxImgFmt_SaveGifImage(KxImage image, const KxGifSaveInfo* saveInfo, uint32_t interval,
                                       uint32_t bgColor, const char* fileName);

/* ---- Pages of PDF and OFD documents ------------------------------------ */

/* A PDF page: its size in points (rounded up); an OFD page: its image's
 * size in pixels. bpp: bits per pixel of the page's image. */
typedef struct KxPdfPageInfo {
  uint32_t width;
  uint32_t height;
  uint32_t bpp;
} KxPdfPageInfo;

/* ---- PDF ---------------------------------------------------------------- */

/* Reading goes through MuPDF and writing through the PDF library, both loaded
 * from this library's own folder ("libmupdf.so", "libpdflib.so") for each
 * reader or writer; without them the PDF functions answer 10. */
typedef struct KxPdfReader_* KxPdfReader;
typedef struct KxPdfImageWriterImpl* KxPdfImageWriter;

KXIMGFMT_API int KxImgFmt_CheckPdfFile(const char* fileName, int* isPdf);
KXIMGFMT_API int KxImgFmt_OpenPdfReader(const char* fileName, KxPdfReader* reader);
KXIMGFMT_API int KxImgFmt_GetPdfPageCount(KxPdfReader reader, uint32_t* count);
/* Pages count from 0. */
KXIMGFMT_API int KxImgFmt_GetPdfPageInfo(KxPdfReader reader, uint32_t index, KxPdfPageInfo* info);
/* Scales in pixels per point (1: 72 dpi); the image is RGB from the top by
 * default and carries the resolution of the scales. */
KXIMGFMT_API int KxImgFmt_LoadImageFromPdfReader(KxPdfReader reader, uint32_t index, float xScale,
                                                 float yScale, uint32_t imgType, uint32_t imgOrigin,
                                                 KxImage* image);
KXIMGFMT_API int KxImgFmt_ClosePdfReader(KxPdfReader reader);
/* The first page, rendered at 200 dpi; bpp 24. */
KXIMGFMT_API int KxImgFmt_LoadPdfImage(const char* fileName, KxPdfPageInfo* info, uint32_t imgType,
                                       uint32_t imgOrigin, KxImage* image);
/* Each image becomes one page holding its JPEG (made with the save info, as
 * KxImgFmt_SaveJpegImage does) at its natural size; pages are written out as
 * they are added, the file is complete after the close. */
KXIMGFMT_API int KxImgFmt_OpenPdfImageWriter(const char* fileName, KxPdfImageWriter* writer);
KXIMGFMT_API int KxImgFmt_SaveJpegImageToPdfImageWriter(KxPdfImageWriter writer, KxImage image,
                                                        const KxJpegSaveInfo* info);
KXIMGFMT_API int KxImgFmt_ClosePdfImageWriter(KxPdfImageWriter writer);
KXIMGFMT_API int KxImgFmt_SavePdfJpegImage(KxImage image, const KxJpegSaveInfo* info, const char* fileName);

/* ---- OFD ---------------------------------------------------------------- */

typedef struct KxOfdReader_* KxOfdReader;
typedef struct KxOfdImageWriterImpl* KxOfdImageWriter;

/* A file is OFD when it is a zip archive with a readable, non-empty
 * Doc_0/Document.xml. Each page shows the JPEG image of its first
 * background layer; entry names are found whatever their letter case. */
KXIMGFMT_API int KxImgFmt_CheckOfdFile(const char* fileName, int* isOfd);
KXIMGFMT_API int KxImgFmt_OpenOfdReader(const char* fileName, KxOfdReader* reader);
KXIMGFMT_API int KxImgFmt_GetOfdPageCount(KxOfdReader reader, uint32_t* count);
/* The page image's width and height in pixels, bpp 8 or 24. */
KXIMGFMT_API int KxImgFmt_GetOfdPageInfo(KxOfdReader reader, uint32_t page, KxPdfPageInfo* info);
/* The page's image as stored; the scales are not used. */
KXIMGFMT_API int KxImgFmt_LoadImageFromOfdReader(KxOfdReader reader, uint32_t page, float xScale, float yScale,
                                                 uint32_t imgType, uint32_t imgOrigin, KxImage* image);
KXIMGFMT_API int KxImgFmt_CloseOfdReader(KxOfdReader reader);
/* The first page. */
KXIMGFMT_API int KxImgFmt_LoadOfdImage(const char* fileName, KxPdfPageInfo* info, uint32_t imgType,
                                       uint32_t imgOrigin, KxImage* image);
/* Each image becomes a page of its own size (pixels and resolution, the
 * record's density when given); the document is written at the close, which
 * answers 0x2001 when it cannot be and frees the writer in every case. */
KXIMGFMT_API int KxImgFmt_OpenOfdImageWriter(const char* fileName, KxOfdImageWriter* writer);
KXIMGFMT_API int KxImgFmt_SaveJpegImageToOfdImageWriter(KxOfdImageWriter writer, KxImage image,
                                                        const KxJpegSaveInfo* info);
KXIMGFMT_API int KxImgFmt_CloseOfdImageWriter(KxOfdImageWriter writer);
KXIMGFMT_API int KxImgFmt_SaveOfdJpegImage(KxImage image, const KxJpegSaveInfo* info, const char* fileName);

/* ---- Any format: by content when reading, by code or name when writing --- */

typedef struct KxImgFmtReader_* KxImgFmtReader;
typedef struct KxImgFmtWriter_* KxImgFmtWriter;

/* What a generic load reports; resolutions 0 when the format gives none. */
typedef struct KxImgFmtLoadInfo {
  uint32_t width;
  uint32_t height;
  uint32_t bpp;
  uint32_t xDpi;
  uint32_t yDpi;
} KxImgFmtLoadInfo;

/* Null: each format's defaults. The resolution always comes from the image. */
typedef struct KxImgFmtSaveInfo {
  uint32_t jpegQuality;
  uint32_t tiffCompression;
  uint32_t tiffJpegQuality;
} KxImgFmtSaveInfo;

KXIMGFMT_API int KxImgFmt_GetImgFmtType(const char* fileName, uint32_t* fmtType);
/* fmtType 0 tries every format in code order; the first page is loaded. */
KXIMGFMT_API int KxImgFmt_LoadImage(const char* fileName, uint32_t fmtType, KxImgFmtLoadInfo* info,
                                    uint32_t imgType, uint32_t imgOrigin, KxImage* image);
/* fmtType 0: from the extension (3 when it is not in the table). */
KXIMGFMT_API int KxImgFmt_SaveImage(KxImage image, uint32_t fmtType, const KxImgFmtSaveInfo* saveInfo,
                                    const char* fileName);
KXIMGFMT_API int KxImgFmt_OpenImageReader(const char* fileName, uint32_t fmtType, KxImgFmtReader* reader);
KXIMGFMT_API int KxImgFmt_GetImagePageCount(KxImgFmtReader reader, uint32_t* count);
KXIMGFMT_API int KxImgFmt_LoadImageFromReader(KxImgFmtReader reader, uint32_t index, KxImgFmtLoadInfo* info,
                                              uint32_t imgType, uint32_t imgOrigin, KxImage* image);
KXIMGFMT_API int KxImgFmt_CloseImageReader(KxImgFmtReader reader);
KXIMGFMT_API int KxImgFmt_OpenImageWriter(const char* fileName, uint32_t fmtType, KxImgFmtWriter* writer);
/* A single-page format takes one image (a second one gives 1). */
KXIMGFMT_API int KxImgFmt_SaveImageToWriter(KxImgFmtWriter writer, KxImage image, const KxImgFmtSaveInfo* saveInfo);
/* Finishes the file: the format's close answers (0x2001 when the document
 * could not be finished; no partial file is left under the name then). */
KXIMGFMT_API int KxImgFmt_CloseImageWriter(KxImgFmtWriter writer);

#ifdef __cplusplus
}
#endif

#endif
