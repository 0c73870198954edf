// Colours inside hue, saturation and value ranges replaced by white, through a table of all colours.
#include "imgproc/image_apply_hsv_correct.h"

#include <algorithm>

#include <opencv2/core/utility.hpp>

namespace kx::imgproc {
namespace {

constexpr uint32_t white = 0xFFFFFF;
constexpr uint32_t colour_count = 1u << 24;

// Hue in full range with the table's own single-precision formula; red wins
// ties with another maximum.
int hue_of(int b, int g, int r, int v, int d) {
  if (d == 0) return 0;
  float h;
  if (r == v) {
    h = static_cast<float>(g - b) / static_cast<float>(d);
  } else if (g == v) {
    h = static_cast<float>(b - r) / static_cast<float>(d) + 2.0f;
  } else {
    h = static_cast<float>(r - g) / static_cast<float>(d) + 4.0f;
  }
  h *= 42.666668f;
  if (h < 0) h += 256.0f;
  return static_cast<int>(h);
}

bool within(int x, CImageApplyHSVCorrect::range r) { return x >= r.first && x <= r.second; }

}  // namespace

CImageApplyHSVCorrect::CImageApplyHSVCorrect() : table_(colour_count) {
  for (uint32_t i = 0; i < colour_count; ++i) table_[i] = i;
}

void CImageApplyHSVCorrect::set_range(range hue, range saturation, range value) {
  // One red plane per task; planes never share entries.
  cv::parallel_for_(cv::Range(0, 256), [&](const cv::Range& reds) {
    for (int r = reds.start; r < reds.end; ++r) {
      for (int g = 0; g < 256; ++g) {
        uint32_t* row = &table_[(static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8)];
        for (int b = 0; b < 256; ++b) {
          const int v = std::max({b, g, r});
          if (!within(v, value)) continue;
          const int d = v - std::min({b, g, r});
          const int s = v == 0 ? 0 : d * 255 / v;
          if (!within(s, saturation)) continue;
          if (within(hue_of(b, g, r, v, d), hue)) row[b] = white;
        }
      }
    }
  });
}

void CImageApplyHSVCorrect::apply(cv::Mat& page, int) {
  if (page.empty() || page.channels() != 3 || page.depth() != CV_8U) return;
  cv::parallel_for_(cv::Range(0, page.rows), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y) {
      uint8_t* p = page.ptr<uint8_t>(y);
      for (int x = 0; x < page.cols; ++x, p += 3) {
        const uint32_t to = table_[p[0] | (p[1] << 8) | (p[2] << 16)];
        p[0] = static_cast<uint8_t>(to);
        p[1] = static_cast<uint8_t>(to >> 8);
        p[2] = static_cast<uint8_t>(to >> 16);
      }
    }
  });
}

}  // namespace kx::imgproc
