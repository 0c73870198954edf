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

}  // namespace

// Weights for the row above, the row itself and the row below; each sums to 1.
CImageApplyDispersion::CImageApplyDispersion()
    : kernel_blue_((cv::Mat_<float>(3, 1) << 0.15f, 1.15f, -0.3f)),
      kernel_green_((cv::Mat_<float>(3, 1) << 0.806f, 0.494f, -0.3f)),
      kernel_red_((cv::Mat_<float>(3, 1) << 0.484f, 0.816f, -0.3f)) {}

void CImageApplyDispersion::apply(std::vector<cv::Mat>&, bool) {}

// One pass over the interleaved samples, in place: each channel gets its own
// kernel from a repeating weight pattern, and the border row reflects without
// repeating the edge (OpenCV's default border).
void CImageApplyDispersion::apply(cv::Mat& page, int) {
  if (page.empty() || page.channels() != 3 || page.depth() != CV_8U) return;
  const int n = page.cols * 3;
  std::vector<float> weights(static_cast<size_t>(n) * 3);
  float* ka = weights.data();
  float* ko = ka + n;
  float* kb = ko + n;
  const cv::Mat* kernels[3] = {&kernel_blue_, &kernel_green_, &kernel_red_};
  for (int i = 0; i < n; ++i) {
    const float* k = kernels[i % 3]->ptr<float>();
    ka[i] = k[0];
    ko[i] = k[1];
    kb[i] = k[2];
  }
  std::vector<uchar> rows(static_cast<size_t>(n) * 2);
  uchar* prev = rows.data();  // the original of the row above
  uchar* cur = prev + n;      // the original of the row being written
  std::copy_n(page.ptr<uchar>(0), n, cur);
  const int last = page.rows - 1;
  const row_filter filter = pick_row_filter();
  for (int y = 0; y <= last; ++y) {
    const uchar* above = y > 0 ? prev : last > 0 ? page.ptr<uchar>(1) : cur;
    const uchar* below = y < last ? page.ptr<uchar>(y + 1) : last > 0 ? prev : cur;
    filter(above, cur, below, page.ptr<uchar>(y), ka, ko, kb, n);
    std::swap(prev, cur);
    if (y < last) std::copy_n(page.ptr<uchar>(y + 1), n, cur);
  }
}

}  // namespace kx::imgproc
