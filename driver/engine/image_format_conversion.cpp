// The io-control format conversion: a BMP the front end holds turned into TIFF, Group 4 or JPEG.
#include "engine/image_processor.h"

#include "../kx_scanner.h"
#include "engine/bmp_source.h"
#include "engine/jpeg_encoder.h"
#include "engine/tiff_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Format and compression codes of the record (those of TWAIN).
constexpr uint32_t format_tiff = 0;
constexpr uint32_t format_bmp = 2;
constexpr uint32_t format_jfif = 4;
constexpr uint32_t compression_none = 0;
constexpr uint32_t compression_group4 = 5;

int32_t first_int(const uint8_t (&detail)[8]) {
  int32_t value;
  memcpy(&value, detail, sizeof(value));
  return value;
}

int write_whole_file(const char* path, const uint8_t* bytes, size_t size) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return SCANNER_ERR_CREATE_FILE_FAILED;
  size_t done = 0;
  while (done < size) {
    const ssize_t put = write(fd, bytes + done, size - done);
    if (put > 0)
      done += static_cast<size_t>(put);
    else if (put < 0 && errno == EINTR)
      continue;
    else
      break;
  }
  if (close(fd) != 0 || done != size) return SCANNER_ERR_WRITE_FILE_FAILED;
  return SCANNER_ERR_OK;
}

// The caller owns the copy until IO_CTRL_CODE_FREE_BUFFER frees it.
int hand_out(image_format_conversion& request, const std::vector<uint8_t>& bytes) {
  if (bytes.size() > UINT32_MAX) return SCANNER_ERR_INSUFFICIENT_MEMORY;  // beyond the length field
  char* copy = static_cast<char*>(malloc(bytes.empty() ? 1 : bytes.size()));
  if (!copy) return SCANNER_ERR_INSUFFICIENT_MEMORY;
  memcpy(copy, bytes.data(), bytes.size());
  request.dst_data = copy;
  request.dst_length = static_cast<uint32_t>(bytes.size());
  return SCANNER_ERR_OK;
}

// The rows of the page as the target stores them, one at a time into one
// reused row: 1-bit pixels as 0 and 255 (or the reverse with invert), 8-bit
// indices through the palette (then turned with invert), colour in stored
// order or swapped to red first.
class page_rows {
 public:
  page_rows(const bmp_source& bmp, bool bottom_up)
      : bmp_(bmp), bottom_up_(bottom_up), width_(bmp.header.width) {}

  int width() const { return width_; }
  int height() const { return bmp_.rows(); }
  int channels() const { return bmp_.header.bit_count == 24 ? 3 : 1; }

  const uint8_t* gray(int y, bool invert) {
    const uint8_t* src = bmp_.row(y, bottom_up_);
    uint8_t* dst = buffer(static_cast<size_t>(width_));
    if (bmp_.header.bit_count == 1) {
      const uint8_t one = invert ? 0 : 255;
      for (int x = 0; x < width_; ++x)
        dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1 ? one : static_cast<uint8_t>(255 - one);
    } else if (bmp_.header.bit_count == 8) {
      if (bmp_.gray_is_identity && !invert) return src;
      for (int x = 0; x < width_; ++x) {
        const uint8_t v = bmp_.gray[src[x]];
        dst[x] = invert ? static_cast<uint8_t>(255 - v) : v;
      }
    } else {
      // A colour page is weighed as stored (blue first), with OpenCV's
      // fixed-point RGB weights, as Group 4 asks.
      for (int x = 0; x < width_; ++x, src += 3)
        dst[x] = static_cast<uint8_t>((src[0] * 4899u + src[1] * 9617u + src[2] * 1868u + 8192u) >> 14);
    }
    return dst;
  }

  const uint8_t* rgb(int y) {
    const uint8_t* src = bmp_.row(y, bottom_up_);
    uint8_t* dst = buffer(static_cast<size_t>(width_) * 3);
    for (int x = 0; x < width_; ++x) {
      dst[3 * x] = src[3 * x + 2];
      dst[3 * x + 1] = src[3 * x + 1];
      dst[3 * x + 2] = src[3 * x];
    }
    return dst;
  }

  // Group 4 rows: 1 (black) for a gray value below the threshold.
  const uint8_t* bits(int y, int threshold) {
    const size_t bytes = (static_cast<size_t>(width_) + 7) / 8;
    if (bmp_.header.bit_count == 1) {
      // Stored 1 bits read as 255, 0 bits as 0: the threshold maps each to a bit.
      const uint8_t* src = bmp_.row(y, bottom_up_);
      const bool zero_black = 0 < threshold;
      const bool one_black = 255 < threshold;
      uint8_t* dst = packed(bytes);
      for (size_t i = 0; i < bytes; ++i) {
        const uint8_t s = src[i];
        dst[i] = static_cast<uint8_t>((zero_black ? ~s : 0) | (one_black ? s : 0));
      }
      clear_tail(dst, bytes);
      return dst;
    }
    const uint8_t* level = gray(y, false);
    uint8_t* dst = packed(bytes);
    memset(dst, 0, bytes);
    for (int x = 0; x < width_; ++x)
      if (level[x] < threshold) dst[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    return dst;
  }

 private:
  uint8_t* buffer(size_t size) {
    if (row_.size() < size) row_.resize(size);
    return row_.data();
  }
  uint8_t* packed(size_t size) {
    if (bits_.size() < size) bits_.resize(size);
    return bits_.data();
  }
  void clear_tail(uint8_t* row, size_t bytes) const {
    if (const int used = width_ & 7) row[bytes - 1] &= static_cast<uint8_t>(0xFF00 >> used);
  }

  const bmp_source& bmp_;
  bool bottom_up_;
  int width_;
  std::vector<uint8_t> row_;
  std::vector<uint8_t> bits_;
};

// TIFF in a file, or in memory only its strip data.
int deliver_tiff(image_format_conversion& request, page_rows& rows, int dpi, bool group4) {
  const int threshold = first_int(request.dst.compression_detail);
  const tiff_writer writer(rows.width(), rows.height(), group4 ? 1 : rows.channels(), dpi,
                           group4 ? tiff_writer::ccitt_group4 : tiff_writer::none);
  tiff_writer::row_source source;
  if (group4)
    source = [&](int y) { return rows.bits(y, threshold); };
  else if (rows.channels() == 3)
    source = [&](int y) { return rows.rgb(y); };
  else
    source = [&](int y) { return rows.gray(y, true); };
  if (request.dst_is_file) return writer.write_file(request.dst_data, source);
  std::vector<uint8_t> tiff;
  int ret = writer.write_memory(tiff, source);
  if (ret != SCANNER_ERR_OK) return ret;
  std::vector<uint8_t> strip;
  ret = read_converted_file(tiff, strip);
  return ret == SCANNER_ERR_OK ? hand_out(request, strip) : ret;
}

int deliver_jpeg(image_format_conversion& request, const bmp_source& bmp) {
  const int quality = first_int(request.dst.format_detail);
  jpeg_rows rows;
  rows.width = bmp.header.width;
  rows.height = bmp.rows();
  rows.channels = bmp.header.bit_count == 24 ? 3 : 1;
  rows.bgr = true;
  std::vector<uint8_t> gray;
  if (bmp.header.bit_count == 24 || (bmp.header.bit_count == 8 && bmp.gray_is_identity)) {
    // Encoded straight from the stored rows, the last stored row on top.
    rows.pixels = bmp.pixels;
    rows.pitch = bmp.stride;
    rows.bottom_up = true;
  } else {
    page_rows page(bmp, true);
    gray.resize(static_cast<size_t>(rows.width) * rows.height);
    for (int y = 0; y < rows.height; ++y)
      memcpy(&gray[static_cast<size_t>(y) * rows.width], page.gray(y, false),
             static_cast<size_t>(rows.width));
    rows.pixels = gray.data();
    rows.pitch = static_cast<size_t>(rows.width);
  }
  jpeg_bytes jpeg;
  const int ret = encode_jpeg(rows, quality, bmp.dpi_x, bmp.dpi_y, jpeg);
  if (ret == SCANNER_ERR_INSUFFICIENT_MEMORY) return ret;
  if (ret != SCANNER_ERR_OK) return SCANNER_ERR_WRITE_FILE_FAILED;
  if (request.dst_is_file) return write_whole_file(request.dst_data, jpeg.data.get(), jpeg.size);
  if (jpeg.size > UINT32_MAX) return SCANNER_ERR_INSUFFICIENT_MEMORY;
  request.dst_length = static_cast<uint32_t>(jpeg.size);
  request.dst_data = reinterpret_cast<char*>(jpeg.data.release());
  return SCANNER_ERR_OK;
}

int convert(image_format_conversion& request) {
  const final_image_format& src = request.src;
  const final_image_format& dst = request.dst;
  if (src.format != format_bmp && src.compression != compression_none)
    return SCANNER_ERR_DEVICE_NOT_SUPPORT;
  const bool tiff_or_jpeg = dst.format == format_tiff || dst.format == format_jfif;
  // Another target format is only ever Group 4 data.
  if (!tiff_or_jpeg && dst.compression != compression_group4) return SCANNER_ERR_DEVICE_NOT_SUPPORT;
  if (!request.src_data || (request.dst_is_file && !request.dst_data))
    return SCANNER_ERR_INVALID_PARAMETER;

  bmp_source bmp;
  const int read = request.src_is_file
                       ? read_bmp_file(request.src_data, bmp)
                       : read_bmp_bytes(reinterpret_cast<const uint8_t*>(request.src_data),
                                        request.src_length, bmp);
  if (read != SCANNER_ERR_OK) return read;

  if (dst.format == format_jfif) return deliver_jpeg(request, bmp);
  // The row order follows the target, not the sign of the height: TIFF turns
  // the rows of a bottom-up file, raw Group 4 data keeps the stored order, as
  // the memory transfer stores its rows top first. A bottom-up bitmap sent
  // for raw Group 4 data therefore comes out upside down.
  page_rows rows(bmp, tiff_or_jpeg);
  return deliver_tiff(request, rows, bmp.dpi_x, dst.compression == compression_group4);
}

}  // namespace

int convert_image_format(image_format_conversion* request) {
  if (!request) return SCANNER_ERR_INVALID_PARAMETER;
  request->dst_length = 0;
  if (!request->dst_is_file) request->dst_data = nullptr;
  try {
    return convert(*request);
  } catch (const std::bad_alloc&) {
    return SCANNER_ERR_INSUFFICIENT_MEMORY;
  }
}
