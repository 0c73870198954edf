// What the scanner engine needs of the image pipeline: the processor that
// holds the pages of one raw image while the stages run, and the page
// helpers of the final-image intake. The stages belong to the pipeline,
// which installs its processor through set_image_processor_factory.
#pragma once

#include "engine/image_format_records.h"
#include "engine/image_process_param.h"
#include "engine/raw_image.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#pragma pack(push, 1)
// How the raw image was captured, for the device decoders.
struct decode_hints {
  int32_t dpi;
  int32_t bits;      // 8
  int32_t channels;  // 1 or 3
  int32_t color_mode;  // automatic colour given as colour
  uint8_t duplex;
  uint8_t black_white;
  uint8_t raw_test;
  uint8_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(decode_hints) == 20, "decode_hints is 16 bytes of ints and 4 flags");

struct distortion_result {
  double width = 0;
  double height = 0;
  double distortion = 0;
};

class image_processor {
 public:
  // advanced: the processor-feature flag; with "speed-first" of section
  // "opencv" at exactly "1" it becomes OpenCV's optimised-code switch.
  image_processor(int model, bool advanced);
  virtual ~image_processor();
  image_processor(const image_processor&) = delete;
  image_processor& operator=(const image_processor&) = delete;

  // Takes the raw image's bytes and status word and drops the previous
  // pages; SCANNER_ERR_INSUFFICIENT_MEMORY when the bytes cannot be read.
  int load_raw_data(const usb_image& raw);
  virtual int decode(int model, const image_process_param& param, const decode_hints& hints) = 0;
  virtual distortion_result distortion_check() = 0;
  virtual void auto_crop(float dpi) = 0;
  virtual void resolution_change(float dpi) = 0;
  virtual void color_cast_correct() = 0;
  virtual void discard_blank() = 0;
  virtual void fade_back() = 0;
  virtual void custom_crop() = 0;
  virtual void filter() = 0;
  virtual void answer_sheet_filter_red() = 0;
  virtual void color_correction() = 0;
  virtual void fold() = 0;
  virtual void orientation() = 0;
  virtual void texture_remove() = 0;
  virtual void noise_detach() = 0;
  virtual void error_extension() = 0;
  virtual void multi_out_red() = 0;
  virtual void sharpen() = 0;
  virtual void ocr_auto_text_direction() = 0;
  // table: null with length 0, or 256 or 768 bytes.
  virtual void adjust_color(const uint8_t* table, int length) = 0;
  virtual void anti_inflow(int level) = 0;
  virtual void split(int counter) = 0;
  virtual void auto_matic_color(int type) = 0;
  // Replaces each page by its group; the black-and-white member comes last.
  virtual void multi_out(int type) = 0;
  virtual int load_text_direction_ocr() = 0;
  virtual void free_text_direction_ocr() = 0;

  // Makes each page an independent continuous copy in RGB order and drops
  // empty pages.
  void final();
  // Writes the pages as image files: the first to the path, the next ones
  // with "(1)", "(2)"... before the extension.
  void save_images(const std::string& path);

  std::vector<cv::Mat>& pages() { return pages_; }
  int image_status() const { return image_status_; }
  void set_image_status(int status) { image_status_ = status; }
  int model() const { return model_; }
  bool advanced() const { return advanced_; }

 protected:
  std::vector<uint8_t> raw_data_;
  std::vector<cv::Mat> pages_;

 private:
  int model_;
  bool advanced_;
  int image_status_ = 0;
  bool rgb_order_ = false;  // after final(), until the next raw data
};

// Makes the processor of a scanner; the driver's pipeline unless a test
// installed another; null after set_image_processor_factory(nullptr).
using image_processor_factory = std::unique_ptr<image_processor> (*)(int model, bool advanced);
void set_image_processor_factory(image_processor_factory factory);
std::unique_ptr<image_processor> create_image_processor(int model, bool advanced);

// Encodes a final page (RGB order, or gray) to the file type of the
// extension (".bmp", ".jpg", ".png"); SCANNER_ERR_NO_DATA for an empty page
// or an encoder failure.
int encode_image(const std::string& extension, const cv::Mat& page, std::vector<uint8_t>& out);
// Packs an 8-bit single-channel page into rows of bits, most significant
// first: below the threshold gives the bit value of invert, at or above it
// the opposite; rows of ceil(width / 8) bytes, rounded up to a multiple of 4
// when align is set. Any other input gives an empty matrix.
cv::Mat mat_to_bitmap_1bit(const cv::Mat& gray, int threshold, bool invert, bool align);
// Converts an image held in memory or in a file (io-control 0xC0DE125).
int convert_image_format(image_format_conversion* request);
