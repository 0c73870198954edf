/* RyImgProc: image operations, the text watermark and OCR on KxImage objects.
 * Every export is a flat C function that answers a KXBASE_ERR_* code or one
 * of the KXIMGPROC_ERR_* codes below. Operations act on the region of
 * interest only; coordinates count from the ROI's displayed top-left corner
 * whatever the image's origin. A colour is 0x00BBGGRR (red in the low byte). */
#ifndef KXIMGPROC_H
#define KXIMGPROC_H

#include <stdint.h>

#include "KxBase.h"

#if defined(__GNUC__)
#define KXIMGPROC_API __attribute__((visibility("default")))
#else
#define KXIMGPROC_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Automatic crop found nothing to return. */
#define KXIMGPROC_ERR_FAIL 0x3001

/* ---- Image operations --------------------------------------------------- */

/* A null record pointer stands for the defaults given beside each field. */
typedef struct KxImgAutoCropParam {
  int convex;       /* 1: the outline's convex hull bounds the filled frame */
  int fillColor;    /* 0: fill the frame white; else with the page's background */
  double threshold; /* 40.0: gray level between page and dark background */
  int noise;        /* 8: width of the horizontal opening against thin noise; 0 none */
  int indent;       /* 5: pixels by which the filled frame reaches into the page */
  int normalCrop;   /* 0: else cut a fixed window instead of seeking the page */
  int dispersion;   /* 1: clean the sensor's colour fringes on the page first */
} KxImgAutoCropParam;

typedef struct KxImgBlankCheckParam {
  double threshold; /* 40.0 */
  int edge;         /* 150 */
  int blockSize;    /* 10, carried for callers; the test uses a fixed 3 x 3 box */
  double devTh;     /* 50.0 */
  double meanTh;    /* 200.0 */
} KxImgBlankCheckParam;

typedef struct KxImgFadeBkColorParam {
  int threshold; /* 100 */
  int offset;    /* 0 */
  int range;     /* 40 */
} KxImgFadeBkColorParam;

/* name: font file name without folder and ".ttf", looked up beside the
 * library, else among the installed fonts. A null record means the default
 * face "宋体" (SimSun) at 20 pixels without styles. */
typedef struct KxImgWatermarkFont {
  char name[64];
  int size; /* pixels, not 0 */
  int bold;
  int underline;
  int italic;
  int strikeout;
} KxImgWatermarkFont;

/* A null dst or dst == src works in place; a distinct dst needs the source's
 * type and ROI size (else KXBASE_ERR_NOTSUPPORT). */
KXIMGPROC_API int KxImgProc_ImageAdjustColors(KxImage src, KxImage dst, int brightness, int contrast,
                                              float gamma);
/* type: 1 local mean, 2 Otsu, 3 adaptive Gaussian, 4 adaptive mean, 5 error diffusion. */
KXIMGPROC_API int KxImgProc_ImageBinarization(KxImage src, KxImage dst, uint32_t type, int threshold,
                                              int blockSize, int constant);
/* out receives a new image (96 DPI) in dstType/dstOrigin, 0 meaning the source's. */
KXIMGPROC_API int KxImgProc_ImageAutoCrop(KxImage src, int autoCrop, int deskew, int fillBlank,
                                          const KxImgAutoCropParam* param, int fixedWidth,
                                          int fixedHeight, uint32_t dstType, uint32_t dstOrigin,
                                          KxImage* out);
KXIMGPROC_API int KxImgProc_ImageBlankCheck(KxImage src, const KxImgBlankCheckParam* param,
                                            int* isBlank);
/* mode 1 fills the rectangle, mode 2 everything of the ROI outside it. */
KXIMGPROC_API int KxImgProc_ImageDecontamination(KxImage src, KxImage dst, uint32_t mode, int x,
                                                 int y, int width, int height, uint32_t colour);
/* lineType 1 or 2 (both draw the same 8-connected line). */
KXIMGPROC_API int KxImgProc_ImageDrawLine(KxImage image, int x1, int y1, int x2, int y2,
                                          uint32_t colour, int thickness, uint32_t lineType);
KXIMGPROC_API int KxImgProc_ImageFadeBkColor(KxImage src, KxImage dst,
                                             const KxImgFadeBkColorParam* param);
/* interpolation 1 nearest, 2 bilinear; scales the source ROI into the dst ROI. */
KXIMGPROC_API int KxImgProc_ResizeImage(KxImage src, KxImage dst, uint32_t interpolation);
/* colourAlpha: 0xAABBGGRR (alpha 255 opaque). position: 1 left middle, 2 top
 * centre, 3 right middle, 4 bottom centre, 5 top left, 6 top right, 7 bottom
 * left, 8 bottom right, 9 centre, 10 at (x, y). 1 when the font cannot be
 * loaded. */
KXIMGPROC_API int KxImgProc_AddImageWatermark(KxImage image, const char* text, uint32_t colourAlpha,
                                              uint32_t position, int x, int y,
                                              const KxImgWatermarkFont* font);

/* ---- OCR ---------------------------------------------------------------- */

/* An engine failed to start (the OCR kit's handle or Tesseract's data). */
#define KXIMGPROC_ERR_OCRINIT 0x3002
/* A recognition failed. */
#define KXIMGPROC_ERR_OCR 0x3003
/* The Tesseract engine cannot write a single image into this output kind. */
#define KXIMGPROC_ERR_OCRKIND 7

/* Engine choice. */
#define KXIMGPROC_OCRMGR_AUTO 0u      /* the OCR kit's engine, else Tesseract */
#define KXIMGPROC_OCRMGR_KIT 1u       /* the OCR kit's engine only */
#define KXIMGPROC_OCRMGR_TESSERACT 2u /* Tesseract only (text direction) */

/* Output kinds of the file exports (KxOCRRetFileType); 0 takes the kind from
 * the file name's extension (".rtf", ".xls", ".txt", ".pdf", ".ofd", case
 * ignored). */
#define KXIMGPROC_OCRFILE_BYNAME 0u
#define KXIMGPROC_OCRFILE_RTF 1u
#define KXIMGPROC_OCRFILE_XLS 2u
#define KXIMGPROC_OCRFILE_TXT 3u
#define KXIMGPROC_OCRFILE_PDF 4u
#define KXIMGPROC_OCRFILE_OFD 5u

typedef struct KxOCRMgr_* KxOCRMgr;
/* A list of text blocks (UTF-8), owned by the caller until
 * KxImgProc_DestroyOCRRet. */
typedef struct KxOCRRet_* KxOCRRet;
/* Accepted by KxImgProc_ImageListOCRToFile and never called. */
typedef int (*KxOCRProgressFunc)(void* context, uint32_t done, uint32_t total);

/* A manager is used by one thread at a time. Text direction: 1 upright,
 * 2 turned a quarter clockwise, 4 upside down, 3 turned a quarter
 * anticlockwise; left unchanged when the page gives no direction. */
KXIMGPROC_API int KxImgProc_CreateOCRMgr(uint32_t type, KxOCRMgr* mgr);
KXIMGPROC_API int KxImgProc_DestroyOCRMgr(KxOCRMgr mgr);
KXIMGPROC_API int KxImgProc_ImageOCR(KxOCRMgr mgr, KxImage image, KxOCRRet* ret);
KXIMGPROC_API int KxImgProc_ImageOCRToFile(KxOCRMgr mgr, KxImage image, uint32_t outType,
                                           const char* fileName);
KXIMGPROC_API int KxImgProc_ImageTextDirectOCR(KxOCRMgr mgr, KxImage image, uint32_t* direct);
KXIMGPROC_API int KxImgProc_AddToImageOCRList(KxOCRMgr mgr, KxImage image);
KXIMGPROC_API int KxImgProc_ClearImageOCRList(KxOCRMgr mgr);
/* Recognises the listed images in order into one file and empties the list
 * (1 when it is empty). */
KXIMGPROC_API int KxImgProc_ImageListOCRToFile(KxOCRMgr mgr, uint32_t outType, const char* fileName,
                                               KxOCRProgressFunc progress, void* context);
KXIMGPROC_API int KxImgProc_DestroyOCRRet(KxOCRRet ret);
KXIMGPROC_API int KxImgProc_GetOCRRetBlockCount(KxOCRRet ret, uint32_t* count);
KXIMGPROC_API int KxImgProc_GetOCRRetBlockText(KxOCRRet ret, uint32_t index, const char** text);

#ifdef __cplusplus
}
#endif

#endif /* KXIMGPROC_H */
