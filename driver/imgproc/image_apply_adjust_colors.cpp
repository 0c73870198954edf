// Brightness, contrast and gamma through one 256-entry table.
#include "imgproc/image_apply_adjust_colors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <opencv2/core.hpp>

namespace kx::imgproc {

// Bakes brightness, then contrast, then gamma into a table once, so that apply is a single lookup
// per sample, the same for every channel. A NaN gamma fails both comparisons and becomes 0.1.
CImageApplyAdjustColors::CImageApplyAdjustColors(int brightness, int contrast, float gamma)
    : brightness_(std::clamp(brightness, -255, 255)),
      contrast_(std::clamp(contrast, -127, 127)),
      gamma_(gamma > 5.0f ? 5.0f : (gamma > 0.1f ? gamma : 0.1f)),
      table_(1, 256, CV_8UC1) {
  uint8_t* out = table_.ptr<uint8_t>();
  for (int v = 0; v < 256; ++v) {
    const int b = std::clamp(v + brightness_, 0, 255);
    // Contrast moves the halves below and from 128 apart (or together), never across 127.
    const int c = b < 128 ? std::clamp(b - contrast_, 0, 127) : std::clamp(b + contrast_, 127, 255);
    // Gamma 2 lifts 64 to 128: sqrt(64 / 255) * 255 is about 127.7, and the added 0.5 makes the
    // cast round.
    const float g = std::pow(static_cast<float>(c) / 255.0f, 1.0f / gamma_) * 255.0f + 0.5f;
    out[v] = static_cast<uint8_t>(std::min(static_cast<int>(g), 255));
  }
}

void CImageApplyAdjustColors::apply(cv::Mat& page, int) {
  if (page.empty()) return;
  if (brightness_ == 0 && contrast_ == 0 && gamma_ >= 0.999999f && gamma_ <= 1.000001f) return;
  cv::LUT(page, table_, page);
}

}  // namespace kx::imgproc
