// The generic layer's translations: each format's information record to
// KxImgFmtLoadInfo, and KxImgFmtSaveInfo with the image's DPI to each
// format's option record.
#pragma once

#include "KxImgFmt.h"

namespace kximgfmt {

// The generic layer's own rounding constants: DPI = per metre / 39.3700787
// and per centimetre / 0.393700787, 0.5 added and truncated.
uint32_t GenericDpi(double value, double divisor);

KxImgFmtLoadInfo FromJpeg(const KxJpegLoadInfo& i);
KxImgFmtLoadInfo FromBmp(const KxBmpLoadInfo& i);
KxImgFmtLoadInfo FromPng(const KxPngLoadInfo& i);
KxImgFmtLoadInfo FromTiff(const KxTiffLoadInfo& i);
KxImgFmtLoadInfo FromGif(const KxGifLoadInfo& i);
KxImgFmtLoadInfo FromPnm(const KxPnmLoadInfo& i);
// PDF and OFD pages: no resolution.
KxImgFmtLoadInfo FromPageInfo(const KxPdfPageInfo& i);

// The image's DPI, 0 and 0 when it cannot be read.
void ImageDpi(KxImage image, uint32_t* x, uint32_t* y);
KxJpegSaveInfo JpegRecord(const KxImgFmtSaveInfo& s, uint32_t x, uint32_t y);
KxBmpSaveInfo BmpRecord(uint32_t x, uint32_t y);
KxPngSaveInfo PngRecord(uint32_t x, uint32_t y);
KxTiffSaveInfo TiffRecord(const KxImgFmtSaveInfo& s, uint32_t x, uint32_t y);

// What the generic layer hands every GIF frame.
constexpr uint32_t kGifInterval = 50;
constexpr uint32_t kGifBackground = 0xFFFFFFFF;
// PDF pages are rendered at 200 dpi.
constexpr float kPdfScale = 200.0f / 72.0f;

// What a format switch answers for a code outside 1 to 8 (callers check
// codes before).
constexpr int kNotSupported = KXBASE_ERR_NOTSUPPORT;

// One-page save of any format by code (1 to 8), with the generic record.
int SaveByCode(KxImage image, uint32_t fmtType, const KxImgFmtSaveInfo* saveInfo, const char* fileName);

}  // namespace kximgfmt
