#include "engine/image_processor.h"

#include "../kx_scanner.h"
#include "engine/bmp_source.h"
#include "engine/jfif_density.h"
#include "engine/tiff_writer.h"

#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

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

int write_whole_file(const char* path, const std::vector<uint8_t>& bytes) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(fopen(path, "wb"), fclose);
  if (!file) return SCANNER_ERR_CREATE_FILE_FAILED;
  const bool written = fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  if (fclose(file.release()) != 0 || !written) return SCANNER_ERR_WRITE_FILE_FAILED;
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

int deliver(image_format_conversion& request, const std::vector<uint8_t>& bytes) {
  return request.dst_is_file ? write_whole_file(request.dst_data, bytes) : hand_out(request, bytes);
}

// A Group 4 page is gray; the conversion weighs the samples as they are
// stored, whatever their order.
cv::Mat gray_for_group4(const cv::Mat& page) {
  if (page.channels() != 3) return page;
  cv::Mat gray;
  cv::cvtColor(page, gray, cv::COLOR_RGB2GRAY);
  return gray;
}

// TIFF in a file, or in memory only its strip data.
int deliver_tiff(image_format_conversion& request, const cv::Mat& page, int dpi, bool group4) {
  const int threshold = first_int(request.dst.compression_detail);
  std::vector<uint8_t> tiff;
  int ret = tiff_writer(threshold, dpi, group4 ? tiff_writer::ccitt_group4 : tiff_writer::none)
                .write(page, tiff);
  if (ret != SCANNER_ERR_OK) return ret;
  if (request.dst_is_file) return write_whole_file(request.dst_data, tiff);
  std::vector<uint8_t> strip;
  ret = read_converted_file(tiff, strip);
  return ret == SCANNER_ERR_OK ? hand_out(request, strip) : ret;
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

  const bool group4 = dst.compression == compression_group4;
  // The row order follows the target, not the sign of the height: TIFF and
  // JPEG turn the rows of a bottom-up file, raw Group 4 data keeps the stored
  // order, as the memory transfer stores its rows top first. A bottom-up
  // bitmap sent for raw Group 4 data therefore comes out upside down.
  const bool bottom_up = tiff_or_jpeg;
  const bool invert = dst.format == format_tiff && !group4;
  cv::Mat page = dib_to_mat(bmp.header, bmp.pixels.data(), bottom_up, invert);

  if (dst.format == format_jfif) {
    std::vector<uint8_t> jpeg;
    const int ret = encode_jpeg(page, first_int(dst.format_detail), bmp.dpi_x, bmp.dpi_y, jpeg);
    return ret == SCANNER_ERR_OK ? deliver(request, jpeg) : SCANNER_ERR_WRITE_FILE_FAILED;
  }
  if (group4) {
    page = gray_for_group4(page);
  } else if (page.channels() == 3) {
    cv::Mat rgb;
    cv::cvtColor(page, rgb, cv::COLOR_BGR2RGB);
    page = rgb;
  }
  return deliver_tiff(request, page, bmp.dpi_x, group4);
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
  } catch (const cv::Exception&) {
    return SCANNER_ERR_DATA_DAMAGED;
  }
}
