// The paper's background colour lifted to white.
#include "imgproc/image_apply_fade_back_color.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace kx::imgproc {

CImageApplyFadeBackGroudColor::CImageApplyFadeBackGroudColor(int threshold, int offset, int range)
    : threshold_(threshold), offset_(offset), range_(range) {
  build_tables();
}

void CImageApplyFadeBackGroudColor::build_tables() {
  // Widened to 64 bits before multiplying, so a large threshold cannot overflow.
  const int64_t dark_below = int64_t{3} * threshold_;
  for (int sum = 0; sum < 768; ++sum) {
    dark_[sum] = sum < dark_below ? 0 : 255;
    saturate_[sum] = static_cast<uint8_t>(std::min(sum, 255));
  }
}

void CImageApplyFadeBackGroudColor::apply(std::vector<cv::Mat>& pages, bool) {
  apply_each_page_counting_sides(pages);
}

// Works in two passes: the first marks dark pixels and counts the others to find the background
// colour, the second lifts pixels near that colour. The counting must finish before a pixel is
// changed.
void CImageApplyFadeBackGroudColor::apply(cv::Mat& page, int) {
  if (page.channels() != 3 || page.empty() || page.depth() != CV_8U) return;
  build_tables();
  const int cols = page.cols;
  const int rows = page.rows;

  // Mask and histograms; a dark pixel counts into bin 0 of every channel.
  std::vector<uint8_t> mask(static_cast<size_t>(cols) * rows);
  std::array<std::array<int64_t, 256>, 3> histogram{};
  for (int y = 0; y < rows; ++y) {
    const uint8_t* p = page.ptr<uint8_t>(y);
    uint8_t* m = &mask[static_cast<size_t>(y) * cols];
    for (int x = 0; x < cols; ++x, p += 3) {
      m[x] = dark_[p[0] + p[1] + p[2]];
      // The search for the most frequent value starts at 1, so whatever lands in bin 0 has no say
      // in the background colour.
      if (m[x] == 0) {
        for (auto& h : histogram) ++h[0];
      } else {
        for (int c = 0; c < 3; ++c) ++histogram[c][p[c]];
      }
    }
  }

  // The background colour: per channel the most frequent value from 1 up,
  // the lowest winning ties; 0 when there is none.
  std::array<std::array<uint8_t, 256>, 3> in_range{};
  std::array<uint8_t, 3> add{};
  for (int c = 0; c < 3; ++c) {
    int mode = 0;
    int64_t best = 0;
    for (int v = 1; v < 256; ++v) {
      if (histogram[c][v] > best) {
        best = histogram[c][v];
        mode = v;
      }
    }
    // Clamped to the table's bounds: a mode of 240 with a range of 20 marks 220 to 255.
    const int64_t low = std::max<int64_t>(int64_t{mode} - range_, 0);
    const int64_t high = std::min<int64_t>(int64_t{mode} + range_, 255);
    for (int64_t v = low; v <= high; ++v) in_range[c][static_cast<size_t>(v)] = 255;
    // The unsigned subtraction wraps and the cast keeps the low byte. With offset 0 and mode 240,
    // -241 becomes 15, so 240 lands on 255, 230 on 245, and 250 would reach 265 but saturates to
    // 255.
    add[c] = static_cast<uint8_t>(static_cast<unsigned>(offset_) - static_cast<unsigned>(mode) - 1u);
  }

  for (int y = 0; y < rows; ++y) {
    uint8_t* p = page.ptr<uint8_t>(y);
    const uint8_t* m = &mask[static_cast<size_t>(y) * cols];
    for (int x = 0; x < cols; ++x, p += 3) {
      // The flags are 0 or 255, so the AND is non-zero only for a pixel that is not dark and has
      // all three values in range. One channel outside its range keeps the whole pixel as it was.
      if ((m[x] & in_range[0][p[0]] & in_range[1][p[1]] & in_range[2][p[2]]) == 0) continue;
      p[0] = saturate_[p[0] + add[0]];
      p[1] = saturate_[p[1] + add[1]];
      p[2] = saturate_[p[2] + add[2]];
    }
  }
}

}  // namespace kx::imgproc
