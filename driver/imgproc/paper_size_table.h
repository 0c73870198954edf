// Paper sizes by TWAIN paper-size codes (see paper_codes.h), in millimetres and in pixels.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

namespace kx::imgproc {

class paper_size_table {
 public:
  // model: the scanner's model code; the maximum sizes depend on it.
  explicit paper_size_table(int model);

  // (width, height) in pixels; a non-zero orientation exchanges them. An
  // unknown code, or a resolution not within (99, 601), gives 2338 x 3307.
  std::pair<int, int> get_size(uint16_t code, float dpi, int orientation) const;

  int model() const { return model_; }

 private:
  std::map<uint16_t, std::pair<int, int>> sizes_;
  int model_;
};

}  // namespace kx::imgproc
