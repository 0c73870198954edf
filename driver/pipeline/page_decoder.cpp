// Decoding one encoded device image into a page of 8-bit samples.
#include "pipeline/page_decoder.h"

#include "engine/bmp_source.h"
#include "imgproc/page_pool.h"
#include "../kx_scanner.h"

#include <opencv2/imgproc.hpp>

#include <png.h>
#include <tiffio.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace kx::pipeline {

namespace {

// The length test stands first in each of these four checks, so that a buffer shorter than the
// signature is turned down before a byte of it is indexed.
bool is_jpeg(const uint8_t* b, size_t n) { return n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }
bool is_png(const uint8_t* b, size_t n) { return n >= 8 && png_sig_cmp(b, 0, 8) == 0; }
// The first two bytes name the byte order and the number 42 follows in that order: 49 49 2A 00 for
// little-endian, 4D 4D 00 2A for big-endian.
bool is_tiff(const uint8_t* b, size_t n) {
  return n >= 4 && ((b[0] == 'I' && b[1] == 'I' && b[2] == 42 && b[3] == 0) ||
                    (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && b[3] == 42));
}
bool is_bmp(const uint8_t* b, size_t n) { return n >= 2 && b[0] == 'B' && b[1] == 'M'; }

// Pages beyond this many pixels are refused before any memory is taken.
constexpr uint64_t max_pixels = 1ull << 30;

// The width is widened to 64 bits before the product is taken: 65536 by 65536 would wrap to 0 in
// 32 bits and pass. The limit itself is allowed, so 32768 by 32768 (2^30) is accepted. Signs are
// tested first, as a negative width would turn into a huge unsigned one.
bool sized(int width, int height) {
  return width > 0 && height > 0 && static_cast<uint64_t>(width) * height <= max_pixels;
}

bool decode_jpeg(const uint8_t* bytes, size_t size, bool colour, cv::Mat& page) {
  // The handle is owned from here on, so every early return below also destroys it.
  std::unique_ptr<void, int (*)(tjhandle)> tj(tjInitDecompress(), tjDestroy);
  if (!tj) return false;
  int width = 0, height = 0, sampling = 0, space = 0;
  if (tjDecompressHeader3(tj.get(), bytes, size, &width, &height, &sampling, &space) != 0 ||
      !sized(width, height))
    return false;
  // The header alone has been read so far; the size check had to come before this, as the page's
  // memory is taken here.
  kx::imgproc::create_pooled(page, cv::Size(width, height), colour ? CV_8UC3 : CV_8UC1);
  // The row pitch handed over is the page's step, so rows land correctly even when the matrix pads
  // them. Colour conversion happens inside the decoder, in the channel order the page needs.
  const int ok = tjDecompress2(tj.get(), bytes, size, page.data, width, static_cast<int>(page.step),
                               height, colour ? TJPF_BGR : TJPF_GRAY, 0);
  // A warning (a stream cut short, say) still leaves the rows it could read.
  return ok == 0 || tjGetErrorCode(tj.get()) == TJERR_WARNING;
}

// libpng over the bytes in memory: a short read is an error like any other.
struct png_bytes {
  const uint8_t* data;
  size_t left;
};

// The cursor moves forward by exactly what was copied. png_error does not return: it leaves
// through png_fail, so the copy below is not reached with a count larger than what is left.
void png_read_bytes(png_structp png, png_bytep out, size_t count) {
  auto* s = static_cast<png_bytes*>(png_get_io_ptr(png));
  if (count > s->left) png_error(png, "short");
  memcpy(out, s->data, count);
  s->data += count;
  s->left -= count;
}

// libpng requires that its error handler does not return. The jump lands at the setjmp in
// decode_png_bilevel, which sees 1 and gives up.
[[noreturn]] void png_fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_quiet(png_structp, png_const_charp) {}

// Each packed byte's eight samples, first pixel in the top bit: 0 or 255.
struct bilevel_table {
  // Indexed by the packed byte, then by pixel: 0xA0 (1010 0000) holds 255, 0, 255, 0, 0, 0, 0, 0.
  uint8_t samples[256][8];
  bilevel_table() {
    for (int b = 0; b < 256; ++b)
      for (int i = 0; i < 8; ++i) samples[b][i] = (b >> (7 - i)) & 1 ? 255 : 0;
  }
};

// Eight pixels are copied per packed byte, then the rest. A width of 2481 makes 310 whole bytes
// and one sample from byte 311; copying all eight there would write past the end of the output
// row. The input must hold (width + 7) / 8 bytes.
void spread_bits(const uint8_t* bits, uint8_t* out, int width) {
  // Built on the first call and only read afterwards; the language makes that first construction
  // safe between threads.
  static const bilevel_table table;
  const int whole = width / 8;
  for (int i = 0; i < whole; ++i) memcpy(out + 8 * i, table.samples[bits[i]], 8);
  if (width % 8) memcpy(out + 8 * whole, table.samples[bits[whole]], static_cast<size_t>(width % 8));
}

// The casts come before the shifts because a byte of 0x80 or more, promoted to int, would be
// shifted into the sign bit.
uint32_t big_endian(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Member order matters: info is made from png, so png must be declared first. The destructor also
// copes with a half-built pair, since libpng accepts null structures here.
struct png_reader {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  ~png_reader() { png_destroy_read_struct(&png, &info, nullptr); }
};

// A gray page of one bit per pixel without transparency (the black-and-white
// pages the devices send), rows read packed and spread by a table: the same
// samples libpng's general conversion gives, without its per-pixel work.
// False for any other PNG or any trouble: the general road then decodes (or
// refuses) it.
bool decode_png_bilevel(const uint8_t* bytes, size_t size, cv::Mat& page) {
  // The header chunk comes first, right after the signature.
  if (size < 33 || memcmp(bytes + 12, "IHDR", 4) != 0) return false;
  // Offsets count from the start of the stream: 8 signature bytes, 4 of chunk length and 4 of
  // chunk name put the width at 16 and the height at 20. With 13 bytes of header data and a 4-byte
  // checksum the chunk ends at 33, the least size accepted above.
  const uint32_t width = big_endian(bytes + 16);
  const uint32_t height = big_endian(bytes + 20);
  // Byte 24 is the bit depth, 25 the colour type and 28 the interlace method. Interlaced pages are
  // left to the general decoder because their rows arrive in several passes, while the loop below
  // reads each row once.
  const bool bilevel = bytes[24] == 1 && bytes[25] == PNG_COLOR_TYPE_GRAY && bytes[28] == 0;
  if (!bilevel || width > INT32_MAX || height > INT32_MAX ||
      !sized(static_cast<int>(width), static_cast<int>(height)))
    return false;
  // Everything the rows go into exists before libpng may jump back.
  std::vector<uint8_t> row((width + 7) / 8);
  kx::imgproc::create_pooled(page, cv::Size(static_cast<int>(width), static_cast<int>(height)),
                             CV_8UC1);
  // Constructed before setjmp, so a jump back does not skip its construction and the return that
  // follows still destroys it.
  png_reader r;
  if (!r.info) return false;
  // libpng keeps the address of this cursor, so it has to live until the last read.
  png_bytes source{bytes, size};
  png_set_read_fn(r.png, &source, png_read_bytes);
  // The first pass gives 0 and goes on; an error in any libpng call below comes back here with 1.
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_read_info(r.png, r.info);
  // The row buffer and the page were sized from the header bytes read by hand, so libpng must
  // agree on both dimensions before it writes a row.
  if (png_get_valid(r.png, r.info, PNG_INFO_tRNS) || png_get_image_width(r.png, r.info) != width ||
      png_get_image_height(r.png, r.info) != height)
    return false;
  for (uint32_t y = 0; y < height; ++y) {
    png_read_row(r.png, row.data(), nullptr);
    spread_bits(row.data(), page.ptr<uint8_t>(static_cast<int>(y)), static_cast<int>(width));
  }
  // Reads on to the end chunk, so a stream cut after its last row still fails through the jump.
  png_read_end(r.png, nullptr);
  return true;
}

bool decode_png(const uint8_t* bytes, size_t size, bool colour, cv::Mat& page) {
  // The quick way writes one channel, so it is tried for gray pages alone. When it fails, the
  // general decoder starts again from the first byte.
  if (!colour && decode_png_bilevel(bytes, size, page)) return true;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes, size)) return false;
  std::unique_ptr<png_image, void (*)(png_imagep)> guard(&image, png_image_free);
  // Clamping keeps the casts from turning negative. A clamped side of 2^31 - 1 already exceeds the
  // pixel limit at a height of 1, so such an image is still refused.
  if (!sized(static_cast<int>(std::min<png_uint_32>(image.width, INT32_MAX)),
             static_cast<int>(std::min<png_uint_32>(image.height, INT32_MAX))))
    return false;
  image.format = colour ? PNG_FORMAT_BGR : PNG_FORMAT_GRAY;
  kx::imgproc::create_pooled(page, cv::Size(static_cast<int>(image.width), static_cast<int>(image.height)),
                             colour ? CV_8UC3 : CV_8UC1);
  return png_image_finish_read(&image, nullptr, page.data, static_cast<png_int_32>(page.step),
                               nullptr) != 0;
}

// libtiff over the bytes in memory, read only.
struct tiff_bytes {
  const uint8_t* data;
  uint64_t size;
  uint64_t pos = 0;
};

// Reads like a file: near the end it returns fewer bytes than asked, at or past the end 0. With
// 100 bytes and the position at 90, a request for 20 gives 10. Testing the position first keeps
// the subtraction from wrapping.
tmsize_t tiff_read(thandle_t h, void* buffer, tmsize_t count) {
  auto* s = static_cast<tiff_bytes*>(h);
  if (count < 0 || s->pos >= s->size) return 0;
  const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(count), s->size - s->pos);
  memcpy(buffer, s->data + s->pos, n);
  s->pos += n;
  return static_cast<tmsize_t>(n);
}
tmsize_t tiff_write(thandle_t, void*, tmsize_t) { return -1; }
// The position is not held within the data; tiff_read answers a position past the end with 0
// bytes.
toff_t tiff_seek(thandle_t h, toff_t offset, int whence) {
  auto* s = static_cast<tiff_bytes*>(h);
  if (whence == SEEK_CUR)
    s->pos += offset;
  else if (whence == SEEK_END)
    s->pos = s->size + offset;
  else
    s->pos = offset;
  return s->pos;
}
int tiff_close(thandle_t) { return 0; }
toff_t tiff_size(thandle_t h) { return static_cast<tiff_bytes*>(h)->size; }
// Returning 0 tells libtiff that no mapping exists, so it goes through tiff_read instead.
int tiff_map(thandle_t, void**, toff_t*) { return 0; }
void tiff_unmap(thandle_t, void*, toff_t) {}

// Any TIFF libtiff can turn into RGBA; a rare road, so the general one.
bool decode_tiff(const uint8_t* bytes, size_t size, bool colour, cv::Mat& page) {
  // Declared before the TIFF handle so that it is destroyed after it: the handle's callbacks use
  // this object until TIFFClose is done.
  tiff_bytes source{bytes, size};
  std::unique_ptr<TIFF, void (*)(TIFF*)> tif(
      TIFFClientOpen("page", "rm", &source, tiff_read, tiff_write, tiff_seek, tiff_close,
                     tiff_size, tiff_map, tiff_unmap),
      TIFFClose);
  if (!tif) return false;
  // A tag that is absent leaves its zero here, which sized then refuses.
  uint32_t width = 0, height = 0;
  TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
  if (width > INT32_MAX || height > INT32_MAX ||
      !sized(static_cast<int>(width), static_cast<int>(height)))
    return false;
  std::vector<uint32_t> rgba(static_cast<size_t>(width) * height);
  // The orientation asks for the top row first, as the page needs it; the final 0 lets libtiff
  // carry on past errors in the data where it can.
  if (!TIFFReadRGBAImageOriented(tif.get(), width, height, rgba.data(), ORIENTATION_TOPLEFT, 0))
    return false;
  // A header over the words in rgba, without a copy, so the vector must outlive the conversion.
  cv::Mat packed(static_cast<int>(height), static_cast<int>(width), CV_8UC4, rgba.data());
  // TIFFGetR is the lowest byte: the words are red, green, blue, alpha in memory.
  cv::cvtColor(packed, page, colour ? cv::COLOR_RGBA2BGR : cv::COLOR_RGBA2GRAY);
  return true;
}

bool decode_bmp(const uint8_t* bytes, size_t size, bool colour, cv::Mat& page) {
  bmp_source bmp;
  if (read_bmp_bytes(bytes, size, bmp) != SCANNER_ERR_OK) return false;
  const int width = bmp.header.width;
  const int height = bmp.rows();
  if (!sized(width, height)) return false;
  kx::imgproc::create_pooled(page, cv::Size(width, height), colour ? CV_8UC3 : CV_8UC1);
  std::vector<uint8_t> gray(static_cast<size_t>(width));
  for (int y = 0; y < height; ++y) {
    // A positive height in a BMP header means rows stored bottom-up; the flag passes that on while
    // y counts from the top of the page.
    const uint8_t* src = bmp.row(y, bmp.header.height > 0);
    uint8_t* dst = page.ptr<uint8_t>(y);
    if (bmp.header.bit_count == 24) {
      if (colour) {
        memcpy(dst, src, static_cast<size_t>(width) * 3);
      } else {
        // Both matrices are headers over existing rows. The input is only read, which is why the
        // const can be cast away, and the output already has the right size and type, so the
        // result goes straight into the page.
        cv::Mat in(1, width, CV_8UC3, const_cast<uint8_t*>(src));
        cv::Mat out(1, width, CV_8UC1, dst);
        cv::cvtColor(in, out, cv::COLOR_BGR2GRAY);
      }
      continue;
    }
    // Gray levels are written directly into a gray page; for colour they go to a scratch row first
    // and are then tripled into the page. For x = 10 in a one-bit row, the bit comes from byte 1,
    // shifted right by 5.
    uint8_t* level = colour ? gray.data() : dst;
    for (int x = 0; x < width; ++x)
      level[x] = bmp.header.bit_count == 1 ? ((src[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0)
                                           : bmp.gray[src[x]];
    if (colour)
      for (int x = 0; x < width; ++x) dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = level[x];
  }
  return true;
}

}  // namespace

// The leading bytes pick the decoder, whatever the caller believes the format to be. The first
// match decides: if that decoder fails, no other is tried.
bool decode_page(const uint8_t* bytes, size_t size, bool colour, cv::Mat& page) {
  bool ok = false;
  if (bytes && size) {
    if (is_jpeg(bytes, size))
      ok = decode_jpeg(bytes, size, colour, page);
    else if (is_png(bytes, size))
      ok = decode_png(bytes, size, colour, page);
    else if (is_tiff(bytes, size))
      ok = decode_tiff(bytes, size, colour, page);
    else if (is_bmp(bytes, size))
      ok = decode_bmp(bytes, size, colour, page);
  }
  // A decoder may have sized the page, or filled part of it, before failing; releasing it keeps a
  // half-decoded page from the caller.
  if (!ok) page.release();
  return ok;
}

}  // namespace kx::pipeline
