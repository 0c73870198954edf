// One page received from the driver, copied at once (the driver's buffer
// lives only during its event) into the form the data source hands on: a BMP
// file image in the row and pixel order of the transfer mechanism, or for a
// memory transfer with Group 4 compression a Group 4 TIFF file image.
#pragma once

#include <sane/sane.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "image_storage.h"
#include "refer.h"
#include "sane_invoker.h"

class scanned_img : public IScanImg, public refer {
 public:
  // bytes: what the driver says it handed over; a page whose rows need more
  // is refused (no storage). format null means BMP without compression.
  scanned_img(SANE_Handle handle, const SANE_Parameters* params, const void* data, size_t bytes,
              int dpi, const std::string& path, int transfer_mechanism,
              const final_image_format* format);

  int width() override { return params_.pixels_per_line; }
  int line_bytes() override;
  int height() override { return params_.lines; }
  int bits_per_pixel() override;
  int channels() override { return params_.format == SANE_FRAME_RGB ? 3 : 1; }
  int dpi() override { return dpi_; }
  int format() override { return params_.format; }
  uint64_t bytes() override { return storage_ ? storage_->size() : 0; }
  int header_size() override { return static_cast<int>(header_size_); }
  const unsigned char* data(uint64_t offset, int* length) override;
  int read(char* buffer, uint64_t* length, uint64_t offset) override;
  const char* file() override;
  void keep_file(bool keep) override;
  void parameters(SANE_Parameters* out) override { *out = params_; }
  int status() override { return status_; }
  uint64_t pixel_offset() override;

  void set_status(int status) { status_ = status; }

 protected:
  ~scanned_img() override;

 private:
  uint64_t stored_line_length() const;
  bool store_bmp(const unsigned char* rows, int transfer_mechanism);
  bool store_plain(const unsigned char* rows);
  void convert_to_group4();

  SANE_Parameters params_;
  std::unique_ptr<image_storage> storage_;
  int dpi_;
  SANE_Handle handle_;
  std::string path_;
  uint32_t header_size_ = 0;
  final_image_format format_;
  uint32_t palette_size_ = 0;
  int status_ = 0;
  bool finished_ = false;
};
