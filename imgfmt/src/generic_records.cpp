// Translations between the generic records and each format's records, and
// the one-page save by format code.
#include "generic_records.h"

namespace kximgfmt {

// Rounds to the nearest whole number: 11811 per metre gives 299.999 + 0.5, so 300. The negated
// test sends NaN and negative values to 0, and the upper limit avoids an undefined conversion.
uint32_t GenericDpi(double value, double divisor) {
  const double v = value / divisor + 0.5;
  if (!(v >= 1.0)) return 0;
  return v >= 4294967295.0 ? UINT32_MAX : uint32_t(v);
}

namespace {
constexpr double kPerMetre = 39.3700787;
constexpr double kPerCm = 0.393700787;

// The reverse of GenericDpi for metres: 72 dpi gives 2834.65 + 0.5, so 2835, which GenericDpi
// turns back into 72.
uint32_t PerMetre(uint32_t dpi) {
  const double v = dpi * kPerMetre + 0.5;
  return v >= 4294967295.0 ? UINT32_MAX : uint32_t(v);
}
}  // namespace

KxImgFmtLoadInfo FromJpeg(const KxJpegLoadInfo& i) {
  KxImgFmtLoadInfo o{i.width, i.height, i.numComponents * 8, 0, 0};
  // Unit 1 is already dots per inch and is copied. Unit 2 is per centimetre, so 118 becomes 300.
  // With any other unit the densities give no absolute size, and both values stay 0.
  if (i.densityUnit == 1) {
    o.xDpi = i.xDensity;
    o.yDpi = i.yDensity;
  } else if (i.densityUnit == 2) {
    o.xDpi = GenericDpi(i.xDensity, kPerCm);
    o.yDpi = GenericDpi(i.yDensity, kPerCm);
  }
  return o;
}

KxImgFmtLoadInfo FromBmp(const KxBmpLoadInfo& i) {
  return KxImgFmtLoadInfo{i.width, i.height, i.bitCount, GenericDpi(uint32_t(i.xPelsPerMeter), kPerMetre),
                          GenericDpi(uint32_t(i.yPelsPerMeter), kPerMetre)};
}

KxImgFmtLoadInfo FromPng(const KxPngLoadInfo& i) {
  KxImgFmtLoadInfo o{i.width, i.height, i.pixelDepth, 0, 0};
  // PNG's unit 1 is the metre. Its other unit is unknown and gives only a pixel shape, so no
  // resolution is reported.
  if (i.physUnitType == 1) {
    o.xDpi = GenericDpi(i.xPixelsPerUnit, kPerMetre);
    o.yDpi = GenericDpi(i.yPixelsPerUnit, kPerMetre);
  }
  return o;
}

KxImgFmtLoadInfo FromTiff(const KxTiffLoadInfo& i) {
  // Three samples of 8 bits make 24 bits per pixel.
  KxImgFmtLoadInfo o{i.width, i.height, uint32_t(i.bitsPerSample) * i.samplesPerPixel, 0, 0};
  if (i.resolutionUnit == 2) {
    const float x = i.xResolution + 0.5f, y = i.yResolution + 0.5f;
    // The range is tested before the cast, as a float outside uint32_t cannot be converted
    // validly. NaN fails the comparisons and gives 0. Values from 4e9 also give 0 here, while the
    // centimetre branch stops at UINT32_MAX.
    o.xDpi = x >= 1.0f && x < 4e9f ? uint32_t(x) : 0;
    o.yDpi = y >= 1.0f && y < 4e9f ? uint32_t(y) : 0;
  } else if (i.resolutionUnit == 3) {
    o.xDpi = GenericDpi(i.xResolution, kPerCm);
    o.yDpi = GenericDpi(i.yResolution, kPerCm);
  }
  return o;
}

KxImgFmtLoadInfo FromGif(const KxGifLoadInfo& i) { return KxImgFmtLoadInfo{i.width, i.height, i.colorResolution, 0, 0}; }

KxImgFmtLoadInfo FromPnm(const KxPnmLoadInfo& i) {
  // The depth follows from where the code falls in the enumeration, so these limits hold only
  // while the codes run from bitmap through gray to colour. A new PNM code has to keep that
  // grouping.
  const uint32_t bpp = i.pnmType <= KXIMGFMT_PNM_P4 ? 1 : i.pnmType <= KXIMGFMT_PNM_P5 ? 8 : 24;
  return KxImgFmtLoadInfo{i.width, i.height, bpp, 0, 0};
}

KxImgFmtLoadInfo FromPageInfo(const KxPdfPageInfo& i) { return KxImgFmtLoadInfo{i.width, i.height, i.bpp, 0, 0}; }

void ImageDpi(KxImage image, uint32_t* x, uint32_t* y) {
  // Clears both values on failure, so a save never uses a half-written pair.
  if (KxBase_GetImageDpi(image, x, y) != KXBASE_ERR_OK) *x = *y = 0;
}

KxJpegSaveInfo JpegRecord(const KxImgFmtSaveInfo& s, uint32_t x, uint32_t y) {
  return KxJpegSaveInfo{s.jpegQuality, 1, uint16_t(x), uint16_t(y)};
}

KxBmpSaveInfo BmpRecord(uint32_t x, uint32_t y) { return KxBmpSaveInfo{PerMetre(x), PerMetre(y)}; }

KxPngSaveInfo PngRecord(uint32_t x, uint32_t y) { return KxPngSaveInfo{1, PerMetre(x), PerMetre(y)}; }

KxTiffSaveInfo TiffRecord(const KxImgFmtSaveInfo& s, uint32_t x, uint32_t y) {
  // Unit 2 is the inch, as FromTiff reads it, so the dpi values are passed on without conversion.
  return KxTiffSaveInfo{s.tiffCompression, s.tiffJpegQuality, 2, float(x), float(y)};
}

// Resolution always comes from the image, since the generic settings are used only for quality and
// compression. With null settings each format gets a null record and applies its own defaults.
int SaveByCode(KxImage image, uint32_t fmtType, const KxImgFmtSaveInfo* s, const char* fileName) {
  uint32_t x = 0, y = 0;
  ImageDpi(image, &x, &y);
  switch (fmtType) {
    case KXIMGFMT_TYPE_JPEG: {
      // The settings are read only when present. The empty record in the other branch just fills
      // the variable and is not passed on.
      const KxJpegSaveInfo r = s ? JpegRecord(*s, x, y) : KxJpegSaveInfo{};
      return KxImgFmt_SaveJpegImage(image, s ? &r : nullptr, fileName);
    }
    case KXIMGFMT_TYPE_BMP: {
      // Built without the settings, whose presence only decides whether the record is passed. For
      // BMP both ways agree, because SaveRows reads the image's dpi itself when it gets no record:
      // 300 dpi is 11811 per metre either way.
      const KxBmpSaveInfo r = BmpRecord(x, y);
      return KxImgFmt_SaveBmpImage(image, s ? &r : nullptr, fileName);
    }
    case KXIMGFMT_TYPE_PNG: {
      const KxPngSaveInfo r = PngRecord(x, y);
      return KxImgFmt_SavePngImage(image, s ? &r : nullptr, fileName);
    }
    case KXIMGFMT_TYPE_TIFF: {
      const KxTiffSaveInfo r = s ? TiffRecord(*s, x, y) : KxTiffSaveInfo{};
      return KxImgFmt_SaveTiffImage(image, s ? &r : nullptr, fileName);
    }
    case KXIMGFMT_TYPE_PDF: {
      const KxJpegSaveInfo r = s ? JpegRecord(*s, x, y) : KxJpegSaveInfo{};
      return KxImgFmt_SavePdfJpegImage(image, s ? &r : nullptr, fileName);
    }
    case KXIMGFMT_TYPE_OFD: {
      const KxJpegSaveInfo r = s ? JpegRecord(*s, x, y) : KxJpegSaveInfo{};
      return KxImgFmt_SaveOfdJpegImage(image, s ? &r : nullptr, fileName);
    }
    case KXIMGFMT_TYPE_GIF:
      // GIF and PNM take neither the generic settings nor the resolution read above, so passing
      // settings makes no difference for them.
      return KxImgFmt_SaveGifImage(image, nullptr, kGifInterval, kGifBackground, fileName);
    case KXIMGFMT_TYPE_PNM:
      return KxImgFmt_SavePnmImage(image, nullptr, fileName);
    default:
      return kNotSupported;
  }
}

}  // namespace kximgfmt
