// The driver's image processor: decodes each record's raw data into pages and
// runs the stage operations on them.
#pragma once

#include "engine/image_processor.h"
#include "imgproc/paper_size_table.h"
#include "pipeline/text_direction.h"

#include <memory>

namespace kx::pipeline {

class pipeline_processor : public image_processor {
 public:
  pipeline_processor(int model, bool advanced);
  ~pipeline_processor() override;

  // Uses up the stored raw data, so new data must be supplied before each call. The stages below
  // work on the pages it leaves behind and on the parameters it stored.
  int decode(int model, const image_process_param& param, const decode_hints& hints) override;
  distortion_result distortion_check() override;
  void auto_crop(float dpi) override;
  void resolution_change(float dpi) override;
  void color_cast_correct() override;
  void discard_blank() override;
  void fade_back() override;
  void custom_crop() override;
  void filter() override;
  void answer_sheet_filter_red() override;
  void color_correction() override;
  void fold() override;
  void orientation() override;
  void texture_remove() override;
  void noise_detach() override;
  void error_extension() override;
  void multi_out_red() override;
  void sharpen() override;
  void ocr_auto_text_direction() override;
  void adjust_color(const uint8_t* table, int length) override;
  void anti_inflow(int level) override;
  void split(int counter) override;
  void auto_matic_color(int type) override;
  void multi_out(int type) override;
  int load_text_direction_ocr() override;
  void free_text_direction_ocr() override;

  // Tells whether the last non-empty buffer handed to the latest decode began with a PNG
  // signature, even if decoding it then failed.
  bool png() const { return png_; }

 private:
  // Page size for the paper type and orientation in the stored parameters at the given resolution.
  cv::Size paper_size(float dpi) const;
  void drop_empty_pages();

  // Set by decode and read by the stages; until the first decode all fields are zero, so a stage
  // run earlier works with zeros.
  image_process_param param_{};
  decode_hints hints_{};
  bool png_ = false;
  kx::imgproc::paper_size_table paper_;
  // Holds what load_text_direction_ocr loads and free_text_direction_ocr releases;
  // ocr_auto_text_direction passes the pages to it.
  text_direction_binding text_direction_;
};

std::unique_ptr<image_processor> make_pipeline_processor(int model, bool advanced);

}  // namespace kx::pipeline
