// JPEG encoding of caller rows through TurboJPEG into one heap block.
#include "engine/jpeg_encoder.h"

#include "../kx_scanner.h"
#include "engine/jfif_density.h"

#include <turbojpeg.h>

#include <algorithm>

int encode_jpeg(const jpeg_rows& rows, int quality, int dpi_x, int dpi_y, jpeg_bytes& out) {
  out = jpeg_bytes{};
  if (!rows.pixels || rows.width <= 0 || rows.height <= 0 ||
      (rows.channels != 1 && rows.channels != 3))
    return SCANNER_ERR_NO_DATA;
  const bool gray = rows.channels == 1;
  const int sampling = gray ? TJSAMP_GRAY : TJSAMP_420;
  // The worst case up front, so that TurboJPEG never reallocates and the
  // block stays ours; the pages beyond the real size are never touched.
  const unsigned long bound = tjBufSize(rows.width, rows.height, sampling);
  if (bound == static_cast<unsigned long>(-1)) return SCANNER_ERR_NO_DATA;
  std::unique_ptr<uint8_t, malloc_free> block(static_cast<uint8_t*>(malloc(bound)));
  if (!block) return SCANNER_ERR_INSUFFICIENT_MEMORY;
  std::unique_ptr<void, int (*)(tjhandle)> tj(tjInitCompress(), tjDestroy);
  if (!tj) return SCANNER_ERR_NO_DATA;
  unsigned char* dst = block.get();
  unsigned long size = bound;
  const int format = gray ? TJPF_GRAY : rows.bgr ? TJPF_BGR : TJPF_RGB;
  const int flags = TJFLAG_NOREALLOC | (rows.bottom_up ? TJFLAG_BOTTOMUP : 0);
  if (tjCompress2(tj.get(), rows.pixels, rows.width, static_cast<int>(rows.pitch), rows.height,
                  format, &dst, &size, sampling, std::clamp(quality, 1, 100), flags) != 0 ||
      dst != block.get() || size == 0)
    return SCANNER_ERR_NO_DATA;
  if (!set_jfif_density(block.get(), size, dpi_x, dpi_y)) return SCANNER_ERR_NO_DATA;
  // Give back the unused tail of the worst-case block.
  if (uint8_t* shrunk = static_cast<uint8_t*>(realloc(block.get(), size))) {
    block.release();
    block.reset(shrunk);
  }
  out.data = std::move(block);
  out.size = size;
  return SCANNER_ERR_OK;
}
