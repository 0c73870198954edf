// Encoding final pages (JPEG, PNG, BMP, 1-bit) and saving a processor's pages as files.
#include "engine/image_processor.h"

#include "../kx_scanner.h"
#include "engine/jpeg_encoder.h"
#include "imgproc/pixel_rows.h"
#include "platform/scanner_log.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// OpenCV's encoder took quality 95 without parameters; pages keep it.
constexpr int jpeg_quality = 95;

// Describes the page's own pixels to the encoder, with the row pitch in bytes, so a page with
// padded rows needs no copy first. The result is copied into out only on success.
int encode_jpeg_page(const cv::Mat& page, bool rgb, std::vector<uint8_t>& out) {
  jpeg_rows rows;
  rows.pixels = page.data;
  rows.width = page.cols;
  rows.height = page.rows;
  rows.pitch = page.step;
  rows.channels = page.channels();
  rows.bgr = !rgb;
  jpeg_bytes jpeg;
  // The density is left at the encoder's 1:1 aspect; the caller sets the scan's.
  const int ret = encode_jpeg(rows, jpeg_quality, 1, 1, jpeg);
  if (ret != SCANNER_ERR_OK) return ret;
  // Byte 13 is the density unit of a JFIF stream: start marker 2, segment marker 2, length 2,
  // identifier 5 and version 2 bytes come before it.
  out.assign(jpeg.data.get(), jpeg.data.get() + jpeg.size);
  out[13] = 0;  // the unit: no unit, as the aspect ratio alone
  return SCANNER_ERR_OK;
}

// Uses libpng's simplified API, with one block large enough for the worst case instead of a first
// pass that measures.
int encode_png_page(const cv::Mat& page, bool rgb, std::vector<uint8_t>& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(page.cols);
  image.height = static_cast<png_uint_32>(page.rows);
  image.format = page.channels() == 1 ? PNG_FORMAT_GRAY : rgb ? PNG_FORMAT_RGB : PNG_FORMAT_BGR;
  image.flags = PNG_IMAGE_FLAG_FAST;
  // The upper bound goes in as the block's capacity; the write replaces it with the bytes really
  // used, which is what the assign below copies.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  std::unique_ptr<uint8_t, malloc_free> block(static_cast<uint8_t*>(malloc(size)));
  if (!block) return SCANNER_ERR_INSUFFICIENT_MEMORY;
  // libpng counts the stride in components, not bytes; dividing by the size of one component
  // converts it.
  const png_int_32 stride = static_cast<png_int_32>(page.step / page.elemSize1());
  const bool ok = png_image_write_to_memory(&image, block.get(), &size, 0, page.data, stride,
                                            nullptr) != 0;
  png_image_free(&image);
  if (!ok) return SCANNER_ERR_NO_DATA;
  out.assign(block.get(), block.get() + size);
  return SCANNER_ERR_OK;
}

// Stores the low byte first, as BMP fields require, whatever the host's byte order.
void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, v & 0xFFFF);
  put16(p + 2, v >> 16);
}

// An uncompressed bottom-up BMP: 24 bits blue first, or 8 bits with a gray palette.
int encode_bmp_page(const cv::Mat& page, bool rgb, std::vector<uint8_t>& out) {
  const int channels = page.channels();
  // BMP rows are padded to multiples of 4 bytes: 10 colour pixels take 30 bytes, so the stride is
  // 32.
  const size_t stride = (static_cast<size_t>(page.cols) * channels + 3) / 4 * 4;
  // 256 gray entries of 4 bytes each; a gray page's pixels therefore start at 54 + 1024 = 1078.
  const size_t palette = channels == 1 ? 1024 : 0;
  const size_t offset = 54 + palette;
  const size_t size = offset + stride * static_cast<size_t>(page.rows);
  // The header's size fields have 32 bits, so a larger file could not be described.
  if (size > UINT32_MAX) return SCANNER_ERR_NO_DATA;
  // Zero filling supplies the row padding, the fourth byte of each palette entry and the header
  // fields not set below.
  out.assign(size, 0);
  uint8_t* b = out.data();
  b[0] = 'B';
  b[1] = 'M';
  put32(b + 2, static_cast<uint32_t>(size));
  put32(b + 10, static_cast<uint32_t>(offset));
  put32(b + 14, 40);
  put32(b + 18, static_cast<uint32_t>(page.cols));
  // A positive height declares the rows as bottom-up, which the row order of the copy loop must
  // match.
  put32(b + 22, static_cast<uint32_t>(page.rows));
  put16(b + 26, 1);
  put16(b + 28, static_cast<uint32_t>(channels * 8));
  put32(b + 34, static_cast<uint32_t>(size - offset));
  for (size_t i = 0; i < palette / 4; ++i) b[54 + 4 * i] = b[55 + 4 * i] = b[56 + 4 * i] = static_cast<uint8_t>(i);
  for (int y = 0; y < page.rows; ++y) {
    const uint8_t* src = page.ptr<uint8_t>(y);
    // Source row 0 goes to the last stored row: with 100 rows, y = 0 is written at row 99.
    uint8_t* dst = b + offset + stride * static_cast<size_t>(page.rows - 1 - y);
    if (channels == 3 && rgb) {
      for (int x = 0; x < page.cols; ++x) {
        dst[3 * x] = src[3 * x + 2];
        dst[3 * x + 1] = src[3 * x + 1];
        dst[3 * x + 2] = src[3 * x];
      }
    } else {
      // Gray rows and rows already blue first match the file's order; only the pixels are copied,
      // not the page's row padding.
      memcpy(dst, src, static_cast<size_t>(page.cols) * channels);
    }
  }
  return SCANNER_ERR_OK;
}

// The file type of the extension, from a page in red-green-blue order (rgb)
// or blue-green-red, or gray.
int encode_page(const std::string& extension, const cv::Mat& page, bool rgb,
                std::vector<uint8_t>& out) {
  out.clear();
  if (page.empty() || page.depth() != CV_8U || (page.channels() != 1 && page.channels() != 3))
    return SCANNER_ERR_NO_DATA;
  std::string ext;
  // Lower-cased so that ".JPG" works too; the cast to unsigned char is needed because tolower is
  // undefined for other negative values.
  for (char c : extension) ext += static_cast<char>(tolower(static_cast<unsigned char>(c)));
  int ret = SCANNER_ERR_NO_DATA;
  if (ext == ".jpg" || ext == ".jpeg")
    ret = encode_jpeg_page(page, rgb, out);
  else if (ext == ".png")
    ret = encode_png_page(page, rgb, out);
  else if (ext == ".bmp")
    ret = encode_bmp_page(page, rgb, out);
  // A failed encoder leaves no partial bytes behind, and each failure reaches the caller as
  // SCANNER_ERR_NO_DATA.
  if (ret != SCANNER_ERR_OK) out.clear();
  return out.empty() ? SCANNER_ERR_NO_DATA : SCANNER_ERR_OK;
}

}  // namespace

// Colour pages passed here must be in red-green-blue order; blue-first pages would come out with
// the two swapped.
int encode_image(const std::string& extension, const cv::Mat& page, std::vector<uint8_t>& out) {
  return encode_page(extension, page, true, out);
}

// Packs eight pixels into each byte of a new matrix, whose column count is therefore bytes per
// row, not pixels. Input other than 8-bit gray gives an empty matrix.
cv::Mat mat_to_bitmap_1bit(const cv::Mat& gray, int threshold, bool invert, bool align) {
  if (gray.type() != CV_8UC1) return cv::Mat();
  const int packed_bytes = (gray.cols + 7) / 8;
  // 33 pixels need 5 bytes, which become 8 with align set.
  const int row_bytes = align ? (packed_bytes + 3) / 4 * 4 : packed_bytes;
  cv::Mat packed(gray.rows, row_bytes, CV_8UC1);
  for (int y = 0; y < gray.rows; ++y) {
    uint8_t* dst = packed.ptr<uint8_t>(y);
    kx::imgproc::pack_bits_row(gray.ptr<uint8_t>(y), dst, static_cast<size_t>(gray.cols),
                               threshold, invert);
    // A new matrix is not initialised, so the alignment bytes are cleared here; they stay 0 even
    // with invert.
    std::fill(dst + packed_bytes, dst + row_bytes, uint8_t{0});
  }
  return packed;
}

void image_processor::save_images(const std::string& path) {
  if (pages_.empty()) {
    log_printf(LOG_LEVEL_DEBUG, "No image output in image_process!\n");
    return;
  }
  // The second and later pages go beside the first: "name(1).ext", "name(2).ext".
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? path : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? std::string() : path.substr(slash + 1);
  // Searched in the name alone, so a dot in a folder name is not taken for the extension.
  const size_t dot = name.rfind('.');
  const std::string base = name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < pages_.size(); ++i) {
    char number[24] = "";
    // The number is the page's index: for "/out/scan.jpg" page 1 goes to "/out/scan(1).jpg", and a
    // skipped page leaves a gap.
    if (i > 0) snprintf(number, sizeof(number), "(%zu)", i);
    // A dump for diagnosis; a page that cannot be written is skipped.
    if (encode_page(extension, pages_[i], rgb_order_, bytes) != SCANNER_ERR_OK) continue;
    const std::string file = i == 0 ? path : folder + base + number + extension;
    std::unique_ptr<FILE, int (*)(FILE*)> out(fopen(file.c_str(), "wb"), fclose);
    if (out) fwrite(bytes.data(), 1, bytes.size(), out.get());
  }
}
