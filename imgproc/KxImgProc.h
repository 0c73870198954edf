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
/* (the OCR manager and its result are declared here) */

#ifdef __cplusplus
}
#endif

#endif /* KXIMGPROC_H */
