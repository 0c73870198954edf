// The sensor's vertical colour fringes corrected, row by row.
#include "imgproc/image_apply_dispersion.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/core/utility.hpp>

#include <immintrin.h>

#include <algorithm>
#include <vector>

namespace kx::imgproc {

namespace {

// One output row from the original rows above, at and below it: per sample
// ka * above + ko * own + kb * below in single precision, in that order,
// rounded to nearest even and saturated, as OpenCV's 8-bit filter does.
void filter_row(const uchar* above, const uchar* own, const uchar* below, uchar* out,
                const float* ka, const float* ko, const float* kb, int n) {
  int i = 0;
#if CV_SIMD128
  using namespace cv;
  for (; i + 16 <= n; i += 16) {
    v_uint16x8 a16[2], o16[2], b16[2];
    v_expand(v_load(above + i), a16[0], a16[1]);
    v_expand(v_load(own + i), o16[0], o16[1]);
    v_expand(v_load(below + i), b16[0], b16[1]);
    v_int32x4 r[4];
    for (int h = 0; h < 2; ++h) {
      v_uint32x4 a32[2], o32[2], b32[2];
      v_expand(a16[h], a32[0], a32[1]);
      v_expand(o16[h], o32[0], o32[1]);
      v_expand(b16[h], b32[0], b32[1]);
      for (int q = 0; q < 2; ++q) {
        const int at = i + 8 * h + 4 * q;
        v_float32x4 s = v_load(ka + at) * v_cvt_f32(v_reinterpret_as_s32(a32[q]));
        s = s + v_load(ko + at) * v_cvt_f32(v_reinterpret_as_s32(o32[q]));
        s = s + v_load(kb + at) * v_cvt_f32(v_reinterpret_as_s32(b32[q]));
        r[2 * h + q] = v_round(s);
      }
    }
    v_store(out + i, v_pack_u(v_pack(r[0], r[1]), v_pack(r[2], r[3])));
  }
#endif
  for (; i < n; ++i) {
    float s = ka[i] * above[i];
    s = s + ko[i] * own[i];
    s = s + kb[i] * below[i];
    out[i] = cv::saturate_cast<uchar>(s);
  }
}

// As filter_row with each product added in one fused step, as OpenCV's
// filter does where the processor has FMA and its optimised code is on;
// the results then match OpenCV's to the last bit.
__attribute__((target("avx2,fma"))) inline __m256 eight_samples(const uchar* p) {
  return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}

__attribute__((target("avx2,fma"))) void filter_row_fused(const uchar* above, const uchar* own,
                                                          const uchar* below, uchar* out,
                                                          const float* ka, const float* ko,
                                                          const float* kb, int n) {
  int i = 0;
  // The weights repeat every three samples, so every 24: kept in registers
  // rather than read from memory for every eight samples.
  if (n >= 24) {
    const __m256 wa[3] = {_mm256_loadu_ps(ka), _mm256_loadu_ps(ka + 8), _mm256_loadu_ps(ka + 16)};
    const __m256 wo[3] = {_mm256_loadu_ps(ko), _mm256_loadu_ps(ko + 8), _mm256_loadu_ps(ko + 16)};
    const __m256 wb[3] = {_mm256_loadu_ps(kb), _mm256_loadu_ps(kb + 8), _mm256_loadu_ps(kb + 16)};
    for (; i + 24 <= n; i += 24) {
      for (int k = 0; k < 3; ++k) {
        const int at = i + 8 * k;
        __m256 s = _mm256_mul_ps(wa[k], eight_samples(above + at));
        s = _mm256_fmadd_ps(wo[k], eight_samples(own + at), s);
        s = _mm256_fmadd_ps(wb[k], eight_samples(below + at), s);
        const __m256i r = _mm256_cvtps_epi32(s);
        const __m128i words =
            _mm_packs_epi32(_mm256_castsi256_si128(r), _mm256_extracti128_si256(r, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + at), _mm_packus_epi16(words, words));
      }
    }
  }
  for (; i + 8 <= n; i += 8) {
    __m256 s = _mm256_mul_ps(_mm256_loadu_ps(ka + i), eight_samples(above + i));
    s = _mm256_fmadd_ps(_mm256_loadu_ps(ko + i), eight_samples(own + i), s);
    s = _mm256_fmadd_ps(_mm256_loadu_ps(kb + i), eight_samples(below + i), s);
    const __m256i r = _mm256_cvtps_epi32(s);
    const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(r), _mm256_extracti128_si256(r, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(words, words));
  }
  for (; i < n; ++i) {
    float s = ka[i] * above[i];
    s = __builtin_fmaf(ko[i], own[i], s);
    s = __builtin_fmaf(kb[i], below[i], s);
    out[i] = cv::saturate_cast<uchar>(s);
  }
}

using row_filter = void (*)(const uchar*, const uchar*, const uchar*, uchar*, const float*,
                            const float*, const float*, int);

row_filter pick_row_filter() {
  const bool fused = cv::useOptimized() && cv::checkHardwareSupport(CV_CPU_AVX2) &&
                     cv::checkHardwareSupport(CV_CPU_FMA3);
  return fused ? filter_row_fused : filter_row;
}

// Weights for the row above, the row itself and the row below, per channel
// (blue, green, red); each sums to 1.
constexpr float channel_kernels[3][3] = {
    {0.15f, 1.15f, -0.3f}, {0.806f, 0.494f, -0.3f}, {0.484f, 0.816f, -0.3f}};

}  // namespace

void CImageApplyDispersion::apply(std::vector<cv::Mat>&, bool) {}

void CImageApplyDispersion::apply(cv::Mat& page, int) {
  dispersion_rows(page).correct_through(page.rows - 1);
}

// One pass over the interleaved samples: each channel gets its own kernel
// from a repeating weight pattern, and the border row reflects without
// repeating the edge (OpenCV's default border).
dispersion_rows::dispersion_rows(const cv::Mat& page, int begin, int end)
    : page_(page), next_(begin), end_(end < 0 ? page.rows : std::min(end, page.rows)) {
  if (page_.empty() || page_.channels() != 3 || page_.depth() != CV_8U || next_ >= end_) {
    next_ = end_;
    return;
  }
  const int n = page_.cols * 3;
  weights_.resize(static_cast<size_t>(n) * 3);
  float* ka = weights_.data();
  float* ko = ka + n;
  float* kb = ko + n;
  for (int i = 0; i < n; ++i) {
    const float* k = channel_kernels[i % 3];
    ka[i] = k[0];
    ko[i] = k[1];
    kb[i] = k[2];
  }
  rows_.resize(static_cast<size_t>(n) * 3);
  // The row above the first: row 1 stands in above row 0, and a page of one
  // row is its own neighbour.
  const int above = next_ > 0 ? next_ - 1 : page_.rows > 1 ? 1 : 0;
  std::copy_n(page_.ptr<uchar>(above), n, rows_.data() + (next_ % 2 ? n : 0));
  std::copy_n(page_.ptr<uchar>(next_), n, rows_.data() + (next_ % 2 ? 0 : n));
  if (end_ < page_.rows) std::copy_n(page_.ptr<uchar>(end_), n, rows_.data() + 2 * n);
}

void dispersion_rows::correct_through(int last) {
  last = std::min(last, end_ - 1);
  if (next_ > last) return;
  const int n = page_.cols * 3;
  const float* ka = weights_.data();
  const float* ko = ka + n;
  const float* kb = ko + n;
  // The original of the row above and of the row being written; the row
  // after the part may already be corrected by its own part: its original
  // was kept.
  uchar* prev = rows_.data() + (next_ % 2 ? n : 0);
  uchar* cur = rows_.data() + (next_ % 2 ? 0 : n);
  const uchar* after = rows_.data() + 2 * n;
  const int bottom = page_.rows - 1;
  const row_filter filter = pick_row_filter();
  for (int y = next_; y <= last; ++y) {
    const uchar* below = y == bottom ? (bottom > 0 ? prev : cur)
                         : y + 1 < end_ ? page_.ptr<uchar>(y + 1)
                                        : after;
    filter(prev, cur, below, page_.ptr<uchar>(y), ka, ko, kb, n);
    std::swap(prev, cur);
    if (y + 1 < end_) std::copy_n(page_.ptr<uchar>(y + 1), n, cur);
  }
  next_ = last + 1;
}

}  // namespace kx::imgproc
