// A test processor whose pipeline stages leave the pages as decoded, so a
// test sees exactly what its decode made of the raw image.
#pragma once

#include "engine/image_processor.h"

class stage_free_processor : public image_processor {
 public:
  using image_processor::image_processor;
  distortion_result distortion_check() override { return {}; }
  void auto_crop(float) override {}
  void resolution_change(float) override {}
  void color_cast_correct() override {}
  void discard_blank() override {}
  void fade_back() override {}
  void custom_crop() override {}
  void filter() override {}
  void answer_sheet_filter_red() override {}
  void color_correction() override {}
  void fold() override {}
  void orientation() override {}
  void texture_remove() override {}
  void noise_detach() override {}
  void error_extension() override {}
  void multi_out_red() override {}
  void sharpen() override {}
  void ocr_auto_text_direction() override {}
  void adjust_color(const uint8_t*, int) override {}
  void anti_inflow(int) override {}
  void split(int) override {}
  void auto_matic_color(int) override {}
  void multi_out(int) override {}
  int load_text_direction_ocr() override { return 0; }
  void free_text_direction_ocr() override {}
};
