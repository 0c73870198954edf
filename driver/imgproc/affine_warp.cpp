// The one-pass bilinear affine warp of colour pages, in OpenCV's fixed-point steps.
#include "imgproc/affine_warp.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace kx::imgproc {
namespace {

// OpenCV's fixed-point warp: coordinates in 1/1024 steps rounded to 1/32,
// and bilinear weights in 1/32 steps; a sample's four weights multiply to a
// sum over 1024, rounded half up.
constexpr int coordinate_bits = 10;
constexpr int fraction_bits = 5;
constexpr int fraction_mask = (1 << fraction_bits) - 1;
constexpr int fixed_shift = coordinate_bits - fraction_bits;

inline int source_index(int fixed) { return std::clamp(fixed >> fraction_bits, -32768, 32767); }

// One target pixel from the fixed-point source position (fx, fy).
inline void warp_pixel(const uchar* base, size_t step, int width, int height, int fx, int fy,
                       uchar* out) {
  const int sx = source_index(fx);
  const int sy = source_index(fy);
  const int ax = fx & fraction_mask;
  const int ay = fy & fraction_mask;
  const int w00 = (32 - ax) * (32 - ay);
  const int w01 = ax * (32 - ay);
  const int w10 = (32 - ax) * ay;
  const int w11 = ax * ay;
  // A neighbour outside the source counts as black.
  const bool left = sx >= 0 && sx < width;
  const bool right = sx + 1 >= 0 && sx + 1 < width;
  const bool top = sy >= 0 && sy < height;
  const bool bottom = sy + 1 >= 0 && sy + 1 < height;
  const ptrdiff_t o00 = static_cast<ptrdiff_t>(sy) * static_cast<ptrdiff_t>(step) + sx * 3;
  const ptrdiff_t o10 = o00 + static_cast<ptrdiff_t>(step);
  for (int c = 0; c < 3; ++c) {
    const int v00 = top && left ? base[o00 + c] : 0;
    const int v01 = top && right ? base[o00 + 3 + c] : 0;
    const int v10 = bottom && left ? base[o10 + c] : 0;
    const int v11 = bottom && right ? base[o10 + 3 + c] : 0;
    out[c] = static_cast<uchar>((v00 * w00 + v01 * w01 + v10 * w10 + v11 * w11 + 512) >> 10);
  }
}

}  // namespace

// Per target row, the fixed-point source position of its first pixel; per
// column, the step from there. Each is rounded on its own, as OpenCV does.
struct colour_warp::steps {
  std::vector<int> delta;
  const int* adelta;
  const int* bdelta;
  double inverse[6];
  int round_delta = 1 << (coordinate_bits - fraction_bits - 1);

  steps(const double* m, int columns) : delta(static_cast<size_t>(columns) * 2) {
    std::copy(m, m + 6, inverse);
    const double scale = 1 << coordinate_bits;
    int* a = delta.data();
    int* b = a + columns;
    for (int x = 0; x < columns; ++x) {
      a[x] = cv::saturate_cast<int>(inverse[0] * x * scale);
      b[x] = cv::saturate_cast<int>(inverse[3] * x * scale);
    }
    adelta = a;
    bdelta = b;
  }
  int row_x(int y) const {
    return cv::saturate_cast<int>((inverse[1] * y + inverse[2]) * (1 << coordinate_bits)) +
           round_delta;
  }
  int row_y(int y) const {
    return cv::saturate_cast<int>((inverse[4] * y + inverse[5]) * (1 << coordinate_bits)) +
           round_delta;
  }
  // The source rows of a target row's two ends: the source's row moves
  // monotonically along a target row, so one of them is the highest it
  // reads and the other the lowest.
  std::pair<int, int> end_rows(int y) const {
    const int y0 = row_y(y);
    const int columns = static_cast<int>(delta.size() / 2);
    const int first = source_index((y0 + bdelta[0]) >> fixed_shift);
    const int last = source_index((y0 + bdelta[columns - 1]) >> fixed_shift);
    return {std::min(first, last), std::max(first, last)};
  }
};

namespace {

using warp_steps = colour_warp::steps;

void warp_row(const cv::Mat& source, cv::Mat& target, const warp_steps& steps, int from_x, int y) {
  const int x0 = steps.row_x(y);
  const int y0 = steps.row_y(y);
  uchar* out = target.ptr<uchar>(y) + from_x * 3;
  for (int x = from_x; x < target.cols; ++x, out += 3)
    warp_pixel(source.data, source.step, source.cols, source.rows,
               (x0 + steps.adelta[x]) >> fixed_shift, (y0 + steps.bdelta[x]) >> fixed_shift, out);
}

// The eight bytes at each of four offsets, as the four 64-bit words of a vector.
__attribute__((target("avx2"))) inline __m128i two_words(const uchar* a, const uchar* b) {
  return _mm_castpd_si128(
      _mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a))),
                   reinterpret_cast<const double*>(b)));
}

__attribute__((target("avx2"))) inline __m256i four_words(const uchar* base, int a, int b, int c,
                                                          int d) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(two_words(base + a, base + b)),
                                 two_words(base + c, base + d), 1);
}

// Sixteen bytes at each of two places, as the two lanes of a vector.
__attribute__((target("avx2"))) inline __m256i two_lanes(const uchar* low, const uchar* high) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

// (upper * (32 - ay) + lower * ay + 512) >> 10 from interleaved 16-bit pairs.
__attribute__((target("avx2"))) inline __m256i vertical(__m256i upper_lower, __m256i weights) {
  return _mm256_srai_epi32(
      _mm256_add_epi32(_mm256_madd_epi16(upper_lower, weights), _mm256_set1_epi32(512)), 10);
}

// Colour rows eight pixels at a time. Each pixel's left and right neighbours
// come as one 8-byte load from the row above and one from the row below,
// shuffled into left/right sample pairs, weighed horizontally in 16-bit
// products, then vertically in 32-bit sums. Pixels whose neighbours touch the
// source's edge go the scalar way.
__attribute__((target("avx2"))) void warp_colour_row_avx2(const cv::Mat& source, cv::Mat& target,
                                                          const warp_steps& steps, int y) {
  const uchar* base = source.data;
  const int step = static_cast<int>(source.step);
  const int x0 = steps.row_x(y);
  const int y0 = steps.row_y(y);
  const __m256i vx0 = _mm256_set1_epi32(x0);
  const __m256i vy0 = _mm256_set1_epi32(y0);
  // Inside: 0 <= sx <= width - 3 (a load's eight bytes stay in the row) and
  // 0 <= sy < height - 1.
  const __m256i x_limit = _mm256_set1_epi32(source.cols - 2);
  const __m256i y_limit = _mm256_set1_epi32(source.rows - 1);
  const __m256i minus_one = _mm256_set1_epi32(-1);
  const __m256i mask = _mm256_set1_epi32(fraction_mask);
  const __m256i thirty_two = _mm256_set1_epi32(32);
  // Per 64-bit word: left and right neighbour of each of the three samples,
  // then two bytes that shuffle to zero.
  const __m256i pairs =
      _mm256_setr_epi8(0, 3, 1, 4, 2, 5, -128, -128, 8, 11, 9, 12, 10, 13, -128, -128, 0, 3, 1, 4,
                       2, 5, -128, -128, 8, 11, 9, 12, 10, 13, -128, -128);
  // Per 128-bit lane: the three samples of each of four pixels, then zeros.
  const __m256i pack3 = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0,
                                         1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  // Where the eight pixels read eight neighbouring pixels of one source row
  // (a page turned by a few degrees does so most of the time), two 16-byte
  // loads per row give all their neighbours: the same pairs per lane, from a
  // lane that starts at the first of its two pixels.
  const __m256i run = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i run_pairs =
      _mm256_setr_epi8(0, 3, 1, 4, 2, 5, -128, -128, 3, 6, 4, 7, 5, 8, -128, -128, 0, 3, 1, 4, 2,
                       5, -128, -128, 3, 6, 4, 7, 5, 8, -128, -128);
  // The last load ends 34 bytes after the run's first pixel.
  const int run_limit = source.cols - 12;
  uchar* row = target.ptr<uchar>(y);
  alignas(32) int offset[8];
  int x = 0;
  for (; x + 8 <= target.cols; x += 8) {
    const __m256i fx = _mm256_srai_epi32(
        _mm256_add_epi32(vx0,
                         _mm256_loadu_si256(reinterpret_cast<const __m256i*>(steps.adelta + x))),
        fixed_shift);
    const __m256i fy = _mm256_srai_epi32(
        _mm256_add_epi32(vy0,
                         _mm256_loadu_si256(reinterpret_cast<const __m256i*>(steps.bdelta + x))),
        fixed_shift);
    const __m256i sx = _mm256_srai_epi32(fx, fraction_bits);
    const __m256i sy = _mm256_srai_epi32(fy, fraction_bits);
    const __m256i inside = _mm256_and_si256(
        _mm256_and_si256(_mm256_cmpgt_epi32(sx, minus_one), _mm256_cmpgt_epi32(x_limit, sx)),
        _mm256_and_si256(_mm256_cmpgt_epi32(sy, minus_one), _mm256_cmpgt_epi32(y_limit, sy)));
    uchar* out = row + x * 3;
    if (_mm256_movemask_epi8(inside) != -1) {
      for (int i = 0; i < 8; ++i)
        warp_pixel(base, source.step, source.cols, source.rows,
                   (x0 + steps.adelta[x + i]) >> fixed_shift,
                   (y0 + steps.bdelta[x + i]) >> fixed_shift, out + 3 * i);
      continue;
    }
    // Left/right sample pairs of pixels 0, 1, 4, 5 and of pixels 2, 3, 6, 7,
    // in the order the lanes work on them.
    __m256i top_first, top_second, bottom_first, bottom_second;
    const int sx0 = _mm256_cvtsi256_si32(sx);
    const int sy0 = _mm256_cvtsi256_si32(sy);
    const __m256i in_run =
        _mm256_and_si256(_mm256_cmpeq_epi32(sx, _mm256_add_epi32(_mm256_set1_epi32(sx0), run)),
                         _mm256_cmpeq_epi32(sy, _mm256_set1_epi32(sy0)));
    if (sx0 <= run_limit && _mm256_movemask_epi8(in_run) == -1) {
      const uchar* top = base + static_cast<ptrdiff_t>(sy0) * step + 3 * sx0;
      const uchar* bottom = top + step;
      top_first = _mm256_shuffle_epi8(two_lanes(top, top + 12), run_pairs);
      top_second = _mm256_shuffle_epi8(two_lanes(top + 6, top + 18), run_pairs);
      bottom_first = _mm256_shuffle_epi8(two_lanes(bottom, bottom + 12), run_pairs);
      bottom_second = _mm256_shuffle_epi8(two_lanes(bottom + 6, bottom + 18), run_pairs);
    } else {
      _mm256_store_si256(reinterpret_cast<__m256i*>(offset),
                         _mm256_add_epi32(_mm256_mullo_epi32(sy, _mm256_set1_epi32(step)),
                                          _mm256_add_epi32(sx, _mm256_add_epi32(sx, sx))));
      const uchar* below = base + step;
      top_first =
          _mm256_shuffle_epi8(four_words(base, offset[0], offset[1], offset[4], offset[5]), pairs);
      top_second =
          _mm256_shuffle_epi8(four_words(base, offset[2], offset[3], offset[6], offset[7]), pairs);
      bottom_first =
          _mm256_shuffle_epi8(four_words(below, offset[0], offset[1], offset[4], offset[5]), pairs);
      bottom_second =
          _mm256_shuffle_epi8(four_words(below, offset[2], offset[3], offset[6], offset[7]), pairs);
    }
    // Horizontal weights (32 - ax, ax) as two bytes, twice per 32-bit word.
    const __m256i ax = _mm256_and_si256(fx, mask);
    const __m256i wx = _mm256_mullo_epi32(
        _mm256_or_si256(_mm256_sub_epi32(thirty_two, ax), _mm256_slli_epi32(ax, 8)),
        _mm256_set1_epi32(0x00010001));
    const __m256i wx_first = _mm256_unpacklo_epi32(wx, wx);
    const __m256i wx_second = _mm256_unpackhi_epi32(wx, wx);
    const __m256i upper_first = _mm256_maddubs_epi16(top_first, wx_first);
    const __m256i upper_second = _mm256_maddubs_epi16(top_second, wx_second);
    const __m256i lower_first = _mm256_maddubs_epi16(bottom_first, wx_first);
    const __m256i lower_second = _mm256_maddubs_epi16(bottom_second, wx_second);
    // Vertical weights (32 - ay, ay) as two 16-bit halves.
    const __m256i ay = _mm256_and_si256(fy, mask);
    const __m256i wy = _mm256_or_si256(_mm256_sub_epi32(thirty_two, ay), _mm256_slli_epi32(ay, 16));
    const __m256i p0 =
        vertical(_mm256_unpacklo_epi16(upper_first, lower_first), _mm256_shuffle_epi32(wy, 0x00));
    const __m256i p1 =
        vertical(_mm256_unpackhi_epi16(upper_first, lower_first), _mm256_shuffle_epi32(wy, 0x55));
    const __m256i p2 =
        vertical(_mm256_unpacklo_epi16(upper_second, lower_second), _mm256_shuffle_epi32(wy, 0xaa));
    const __m256i p3 =
        vertical(_mm256_unpackhi_epi16(upper_second, lower_second), _mm256_shuffle_epi32(wy, 0xff));
    const __m256i samples =
        _mm256_packus_epi16(_mm256_packs_epi32(p0, p1), _mm256_packs_epi32(p2, p3));
    const __m256i packed = _mm256_shuffle_epi8(samples, pack3);
    const __m128i low = _mm256_castsi256_si128(packed);
    const __m128i high = _mm256_extracti128_si256(packed, 1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), low);
    const int low_tail = _mm_extract_epi32(low, 2);
    std::memcpy(out + 8, &low_tail, 4);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 12), high);
    const int high_tail = _mm_extract_epi32(high, 2);
    std::memcpy(out + 20, &high_tail, 4);
  }
  warp_row(source, target, steps, x, y);
}

}  // namespace

colour_warp::colour_warp(const cv::Mat& source, const cv::Mat& m, int target_columns)
    : source_(source) {
  double f[6];
  cv::Mat forward(2, 3, CV_64F, f);
  m.convertTo(forward, CV_64F);
  // The inverse, computed in OpenCV's order so the coordinates round alike.
  double d = f[0] * f[4] - f[1] * f[3];
  d = d != 0 ? 1. / d : 0;
  double inverse[6];
  inverse[0] = f[4] * d;
  inverse[1] = f[1] * -d;
  inverse[3] = f[3] * -d;
  inverse[4] = f[0] * d;
  inverse[2] = -inverse[0] * f[2] - inverse[1] * f[5];
  inverse[5] = -inverse[3] * f[2] - inverse[4] * f[5];
  steps_ = std::make_shared<const steps>(inverse, target_columns);
  // The vector road addresses the source with 32-bit offsets.
  vector_ = cv::checkHardwareSupport(CV_CPU_AVX2) &&
            source.step * static_cast<size_t>(source.rows) < (size_t{1} << 31);
}

int colour_warp::first_source_row(int y) const {
  return std::max(steps_->end_rows(y).first, 0);
}

int colour_warp::last_source_row(int y) const {
  return std::min(steps_->end_rows(y).second + 1, source_.rows - 1);
}

void colour_warp::draw(cv::Mat& target, int from, int to, const source_rows_ready& before_row) const {
  int ready = -1;
  for (int y = from; y < to; ++y) {
    if (before_row) {
      const int last = last_source_row(y);
      if (last > ready) before_row(ready = last);
    }
    if (vector_)
      warp_colour_row_avx2(source_, target, *steps_, y);
    else
      warp_row(source_, target, *steps_, 0, y);
  }
}

void warp_affine_linear(const cv::Mat& source, cv::Mat& target, const cv::Mat& m,
                        const source_rows_ready& before_row) {
  if (source.type() != CV_8UC3 || target.type() != CV_8UC3 || source.empty() || target.empty()) {
    if (before_row) before_row(source.rows - 1);
    cv::warpAffine(source, target, m, target.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar::all(0));
    return;
  }
  colour_warp(source, m, target.cols).draw(target, 0, target.rows, before_row);
}

}  // namespace kx::imgproc
