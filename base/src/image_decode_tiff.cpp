// TIFF through libtiff, first directory only. libtiff renders every layout
// (strips, tiles, G3/G4, YCbCr, CMYK) to RGBA; the tags decide what the
// picture is: bilevel, gray, palette, colour, with or without alpha.
#include "image_decoded_picture.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <new>

namespace kxbase {
namespace {

// Unlike size, pos is not bounded by the data: a seek may put it past the end, and ReadProc allows
// for that.
struct Source {
  const uint8_t* data;
  uint64_t size;
  uint64_t pos;
};

// Returns what is left, which may be less than asked. With size 100, a read of 20 at pos 90 gives
// 10 bytes, and at pos 120 it gives 0.
tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t n) {
  auto* s = static_cast<Source*>(h);
  if (n < 0) return -1;
  const uint64_t left = s->pos < s->size ? s->size - s->pos : 0;
  const uint64_t count = uint64_t(n) < left ? uint64_t(n) : left;
  if (count != 0) std::memcpy(buf, s->data + s->pos, size_t(count));
  s->pos += count;
  return tmsize_t(count);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }

// Offsets are unsigned, so only SEEK_SET can move backwards. A sum that would overflow is refused
// and leaves pos as it was.
toff_t SeekProc(thandle_t h, toff_t off, int whence) {
  auto* s = static_cast<Source*>(h);
  uint64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->pos : s->size;
  if (off > UINT64_MAX - base) return toff_t(-1);
  s->pos = base + off;
  return s->pos;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<Source*>(h)->size; }
// Returning 0 says that no mapping is available, so libtiff goes through ReadProc and SeekProc.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// A non-zero result marks the message as handled, which keeps libtiff from passing it to the
// global handlers.
int Silent(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
struct OptionsFree {
  void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

// Sets the resolution only if both axes are present and positive and the unit is absolute;
// otherwise the picture keeps its defaults. At 118.11 dots per centimetre the result is 300 dpi.
void ReadResolution(TIFF* tif, DecodedPicture* picture) {
  float x = 0, y = 0;
  uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) != 1 || TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y) != 1) return;
  // Written as a negation so that NaN is refused as well.
  if (!(x > 0) || !(y > 0)) return;
  const double scale = unit == RESUNIT_INCH ? 1.0 : unit == RESUNIT_CENTIMETER ? 2.54 : 0.0;
  if (scale == 0) return;
  picture->xDpi = x * scale;
  picture->yDpi = y * scale;
}

// The colour map as 8-bit entries, the way libtiff renders it: maps whose
// values all fit in a byte are taken as 8-bit ones.
bool ReadColourMap(TIFF* tif, uint16_t bits, std::vector<RGBQUAD>* palette) {
  // The three arrays belong to libtiff and must not be freed here. Each has 2^bits entries.
  uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
  if (bits == 0 || bits > 8 || TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) != 1) return false;
  const unsigned count = 1u << bits;
  // One value of 256 or more makes the whole map 16-bit: 65535 >> 8 gives 255. In a map whose
  // values all stay below 256, a 255 is kept unshifted.
  bool eightBit = true;
  for (unsigned i = 0; i < count; ++i)
    if (r[i] >= 256 || g[i] >= 256 || b[i] >= 256) eightBit = false;
  const unsigned shift = eightBit ? 0 : 8;
  for (unsigned i = 0; i < count; ++i)
    palette->push_back(RGBQUAD{BYTE(b[i] >> shift), BYTE(g[i] >> shift), BYTE(r[i] >> shift), 0});
  return true;
}

}  // namespace

bool DecodeTiff(const uint8_t* data, size_t size, const DecodeLimits& limits, DecodedPicture* picture) {
  // Declared before tif so that it outlives it; the callbacks work on this object.
  Source src{data, size, 0};
  std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
  if (!options) return false;
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), Silent, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), Silent, nullptr);
  // Allows four bytes for each permitted pixel plus 1 MiB. The sum is capped because tmsize_t is
  // signed.
  const uint64_t maxAlloc = limits.maxPixels * 4 + (uint64_t(1) << 20);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(maxAlloc > INT64_MAX ? INT64_MAX : maxAlloc));
  std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpenExt("memory", "rm", &src, ReadProc, WriteProc, SeekProc,
                                                         CloseProc, SizeProc, MapProc, UnmapProc, options.get()));
  if (!tif) return false;
  TIFF* t = tif.get();

  uint32_t width = 0, height = 0;
  uint16_t bits = 1, samples = 1, photometric = 0, extraCount = 0;
  uint16_t* extraTypes = nullptr;
  if (TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width) != 1 || TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height) != 1)
    return false;
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(t, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
  // This tag has no default, so a file without it is refused.
  if (TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric) != 1) return false;
  ReadResolution(t, picture);

  // Every sample beyond the first must be declared as extra. Gray with an extra sample still
  // counts as gray here but is delivered as BGRA.
  const bool gray = (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK) &&
                    samples == 1 + extraCount;
  bool alpha = extraCount > 0;
  PixelLayout layout = alpha ? PixelLayout::Bgra : PixelLayout::Bgr;
  if (gray && !alpha) {
    layout = PixelLayout::Gray8;
    picture->gray16 = bits == 16;
    if (bits <= 8) {
      picture->indexed = true;
      picture->palette = GrayPalette(bits == 1 ? 1 : bits);
    }
  } else if (photometric == PHOTOMETRIC_PALETTE && !alpha) {
    if (!ReadColourMap(t, bits, &picture->palette)) return false;
    picture->indexed = true;
    // A colour map with only gray entries gives Gray8, so the layout follows the map's contents
    // and not the tag alone.
    layout = PaletteMapper(picture->palette).Layout();
  }

  char message[1024];
  if (TIFFRGBAImageOK(t, message) != 1) return false;
  // This has to come before the raster is sized; the same check in AllocatePicture runs only after
  // rendering.
  if (width == 0 || height == 0 || uint64_t(width) * height > limits.maxPixels) return false;
  std::vector<uint32_t> raster;
  try {
    raster.resize(size_t(width) * height);
  } catch (const std::bad_alloc&) {
    return false;
  }
  TIFFRGBAImage img;
  // The 1 makes libtiff stop at the first read error instead of rendering the rest around the
  // damage.
  if (TIFFRGBAImageBegin(&img, t, 1, message) != 1) return false;
  // Must be set between Begin and Get. Begin selects a bottom-left origin, which would deliver the
  // rows bottom-up.
  img.req_orientation = ORIENTATION_TOPLEFT;
  const int got = TIFFRGBAImageGet(&img, raster.data(), width, height);
  // Called before the result is tested so that the image state is released on failure too.
  TIFFRGBAImageEnd(&img);
  if (got != 1) return false;

  if (!AllocatePicture(picture, width, height, layout, limits)) return false;
  const uint32_t bpp = picture->BytesPerPixel();
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t* in = raster.data() + size_t(y) * width;
    uint8_t* out = picture->Row(y);
    for (uint32_t x = 0; x < width; ++x, out += bpp) {
      const uint32_t v = in[x];
      const unsigned r = TIFFGetR(v), g = TIFFGetG(v), b = TIFFGetB(v), a = TIFFGetA(v);
      if (layout == PixelLayout::Gray8) {
        // Red, green and blue are equal in this layout, so any one of them is the gray level.
        out[0] = static_cast<uint8_t>(r);
        continue;
      }
      // Dividing by alpha undoes the premultiplication, and a / 2 rounds to nearest: a stored 64
      // at alpha 128 gives (16320 + 64) / 128 = 128. Alpha 0 is handled apart to avoid dividing by
      // zero, and the cap at 255 covers colours larger than their alpha.
      if (layout == PixelLayout::Bgra) {
        // libtiff hands alpha premultiplied; pictures keep straight alpha.
        out[0] = a == 0 ? 0 : static_cast<uint8_t>(std::min(255u, (b * 255 + a / 2) / a));
        out[1] = a == 0 ? 0 : static_cast<uint8_t>(std::min(255u, (g * 255 + a / 2) / a));
        out[2] = a == 0 ? 0 : static_cast<uint8_t>(std::min(255u, (r * 255 + a / 2) / a));
        out[3] = static_cast<uint8_t>(a);
        continue;
      }
      out[0] = static_cast<uint8_t>(b);
      out[1] = static_cast<uint8_t>(g);
      out[2] = static_cast<uint8_t>(r);
    }
  }
  return true;
}

}  // namespace kxbase
