// BMP saves: a 40-byte info header, the binary or gray colour table, rows
// bottom row first, written field by field.
#include "conventions.h"
#include "output_file.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <vector>

namespace kximgfmt {
namespace {

void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
// Stores the low half first, giving the little-endian order BMP needs on any host: 40 becomes 28
// 00 00 00 in hex. Put16 drops the bits above 16, so the low half needs no mask.
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

// Expects the image's row step to equal stride already. KxImgFmt_SaveBmpImage sees to that, which
// lets rows go out here without any padding work.
int SaveRows(KxImage image, const KxBmpSaveInfo* saveInfo, const char* fileName, const KxImageInfo& ii,
             uint32_t bits, uint64_t stride) {
  uint8_t* pixels = nullptr;
  int rc = KxBase_GetImageData(image, &pixels);
  if (rc != KXBASE_ERR_OK) return rc;

  OutputFile out;
  int error = 0;
  if (!out.Open(fileName, &error)) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "KxImgFmt_SaveBmpImage: fopen fail, %s errno=%d", fileName, error);
    return KXBASE_ERR_ACCESSDENIED;
  }
  // BMP stores blue first, so the RGB and RGBA types need their first and third samples exchanged.
  // This is done in a scratch copy, leaving the caller's image as it was.
  const bool swap = ii.type == KXBASE_IMGTYPE_RGB || ii.type == KXBASE_IMGTYPE_RGBA;
  std::vector<uint8_t> scratch;
  if (swap) {
    try {
      scratch.resize(size_t(stride) * ii.height);
    } catch (const std::bad_alloc&) {
      return KXBASE_ERR_OUTOFMEMORY;
    }
    const uint32_t bpp = bits / 8;
    for (uint32_t y = 0; y < ii.height; ++y) {
      const uint8_t* in = pixels + uint64_t(y) * stride;
      uint8_t* o = scratch.data() + uint64_t(y) * stride;
      // The whole row is copied, padding included, before the exchange. The fourth byte of an RGBA
      // pixel is not touched, so alpha stays in place.
      std::copy(in, in + stride, o);
      for (uint32_t x = 0; x < ii.width; ++x, o += bpp) std::swap(o[0], o[2]);
    }
    pixels = scratch.data();
  }

  uint32_t xPpm, yPpm;
  if (saveInfo != nullptr) {
    xPpm = saveInfo->xPelsPerMeter;
    yPpm = saveInfo->yPelsPerMeter;
  } else {
    uint32_t xDpi = 0, yDpi = 0;
    KxBase_GetImageDpi(image, &xDpi, &yDpi);
    // A resolution of 300 dpi becomes 11811 pixels per metre, and 0 stays 0.
    xPpm = PerMetreFromDpi(xDpi);
    yPpm = PerMetreFromDpi(yDpi);
  }
  const uint32_t paletteEntries = bits == 1 ? 2 : bits == 8 ? 256 : 0;
  // The pixels follow the 14-byte file header, the 40-byte info header and 4 bytes per palette
  // entry: 62 for 1 bit, 1078 for 8 bits and 54 for 24 or 32 bits.
  const uint32_t offBits = 54 + paletteEntries * 4;
  const uint64_t imageSize = stride * ii.height;
  uint8_t header[54] = {'B', 'M'};
  Put32(header + 2, uint32_t(imageSize + offBits));
  Put32(header + 10, offBits);
  Put32(header + 14, 40);
  Put32(header + 18, ii.width);
  // A positive height tells readers that the bottom row comes first, so it must agree with the row
  // order written below.
  Put32(header + 22, ii.height);
  Put16(header + 26, 1);
  Put16(header + 28, bits);
  Put32(header + 34, uint32_t(imageSize));
  Put32(header + 38, xPpm);
  Put32(header + 42, yPpm);
  out.Write(header, sizeof header);
  for (uint32_t i = 0; i < paletteEntries; ++i) {
    // For 1 bit, index 0 is black and index 1 is 255, white. For 8 bits each index is its own gray
    // level, so the samples are written unchanged.
    const uint8_t v = bits == 1 ? uint8_t(i * 255) : uint8_t(i);
    const uint8_t entry[4] = {v, v, v, 0};
    out.Write(entry, 4);
  }
  if (ii.origin == KXBASE_IMGORIGIN_BOTTOM) {
    out.Write(pixels, size_t(imageSize));
  } else {
    // The test comes before the decrement, so the unsigned counter runs from height - 1 down to 0
    // and the body never sees a wrapped value.
    for (uint32_t y = ii.height; y-- > 0;) out.Write(pixels + uint64_t(y) * stride, size_t(stride));
  }
  return out.Close() ? KXBASE_ERR_OK : KXBASE_ERR_FAIL;
}

}  // namespace
}  // namespace kximgfmt

using namespace kximgfmt;

extern "C" KXIMGFMT_API int KxImgFmt_SaveBmpImage(KxImage image, const KxBmpSaveInfo* saveInfo,
                                                  const char* fileName) {
  if (image == nullptr || fileName == nullptr) return KXBASE_ERR_INVALIDARG;
  KxImageInfo ii{};
  int rc = KxBase_GetImageInfo(image, &ii);
  if (rc != KXBASE_ERR_OK) return rc;
  const uint32_t bits = BitsOfType(ii.type);
  // Rounds the row's bits up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, (240 + 31)
  // / 32 is 8 words, so 32 bytes. The 64-bit width keeps the product from overflowing.
  const uint64_t stride = (uint64_t(ii.width) * bits + 31) / 32 * 4;
  if (ii.widthStep != stride) {
    // The BMP row is padded to 4 bytes; a clone has exactly that layout.
    ImagePtr copy;
    if ((rc = CloneWhole(image, ii.type, ii.origin, &copy)) != KXBASE_ERR_OK) return rc;
    // The second call ends the recursion only because the clone's row step equals stride. If the
    // base library padded rows differently, this would call itself without end.
    return KxImgFmt_SaveBmpImage(copy.get(), saveInfo, fileName);
  }
  return SaveRows(image, saveInfo, fileName, ii, bits, stride);
}
