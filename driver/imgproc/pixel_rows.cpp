// The final pages' row loops, sixteen pixels at a time where the processor has SSSE3.
#include "imgproc/pixel_rows.h"

#include <opencv2/core/utility.hpp>

#include <immintrin.h>

#include <algorithm>

namespace kx::imgproc {

namespace {

void swap_red_blue_plain(const uint8_t* from, uint8_t* to, size_t pixels) {
  for (size_t x = 0; x < pixels; ++x, from += 3, to += 3) {
    const uint8_t first = from[0];
    to[1] = from[1];
    to[0] = from[2];
    to[2] = first;
  }
}

// Sixteen pixels (48 bytes) per step, as three vectors: the pixels that
// straddle two vectors take their outer byte from the neighbour vector. Each
// step reads all it needs before it writes, so a row swapped where it lies
// stays right.
__attribute__((target("ssse3"))) void swap_red_blue_ssse3(const uint8_t* from, uint8_t* to,
                                                          size_t pixels) {
  const char z = -128;  // a shuffle index that gives 0
  const __m128i a_to_0 = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, z);
  const __m128i b_to_0 = _mm_setr_epi8(z, z, z, z, z, z, z, z, z, z, z, z, z, z, z, 1);
  const __m128i a_to_1 = _mm_setr_epi8(z, 15, z, z, z, z, z, z, z, z, z, z, z, z, z, z);
  const __m128i b_to_1 = _mm_setr_epi8(0, z, 4, 3, 2, 7, 6, 5, 10, 9, 8, 13, 12, 11, z, 15);
  const __m128i c_to_1 = _mm_setr_epi8(z, z, z, z, z, z, z, z, z, z, z, z, z, z, 0, z);
  const __m128i b_to_2 = _mm_setr_epi8(14, z, z, z, z, z, z, z, z, z, z, z, z, z, z, z);
  const __m128i c_to_2 = _mm_setr_epi8(z, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13);
  size_t x = 0;
  for (; x + 16 <= pixels; x += 16) {
    const __m128i* in = reinterpret_cast<const __m128i*>(from + 3 * x);
    __m128i* out = reinterpret_cast<__m128i*>(to + 3 * x);
    const __m128i a = _mm_loadu_si128(in);
    const __m128i b = _mm_loadu_si128(in + 1);
    const __m128i c = _mm_loadu_si128(in + 2);
    _mm_storeu_si128(out, _mm_or_si128(_mm_shuffle_epi8(a, a_to_0), _mm_shuffle_epi8(b, b_to_0)));
    _mm_storeu_si128(out + 1, _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, a_to_1),
                                                        _mm_shuffle_epi8(b, b_to_1)),
                                           _mm_shuffle_epi8(c, c_to_1)));
    _mm_storeu_si128(out + 2, _mm_or_si128(_mm_shuffle_epi8(b, b_to_2), _mm_shuffle_epi8(c, c_to_2)));
  }
  swap_red_blue_plain(from + 3 * x, to + 3 * x, pixels - x);
}

void pack_bits_plain(const uint8_t* gray, uint8_t* bits, size_t pixels, int threshold,
                     bool invert) {
  const uint8_t below = invert ? 1 : 0;
  for (size_t byte = 0; byte * 8 < pixels; ++byte) {
    const size_t end = std::min<size_t>(8, pixels - byte * 8);
    uint8_t out = 0;
    for (size_t i = 0; i < end; ++i) {
      const uint8_t bit = gray[byte * 8 + i] < threshold ? below : static_cast<uint8_t>(below ^ 1);
      out |= static_cast<uint8_t>(bit << (7 - i));
    }
    bits[byte] = out;
  }
}

// Sixteen pixels give two bytes: each group of eight is reversed, so the
// sign-bit gather puts its first pixel into the top bit.
__attribute__((target("ssse3"))) void pack_bits_ssse3(const uint8_t* gray, uint8_t* bits,
                                                      size_t pixels, int threshold, bool invert) {
  const __m128i reverse = _mm_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
  // x < threshold  <=>  min(x, threshold - 1) == x, for threshold 1 to 255.
  const __m128i highest_below = _mm_set1_epi8(static_cast<char>(threshold - 1));
  const int flip = invert ? 0 : 0xFFFF;
  size_t x = 0;
  for (; x + 16 <= pixels; x += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gray + x));
    const __m128i is_below = _mm_cmpeq_epi8(_mm_min_epu8(v, highest_below), v);
    const int mask = _mm_movemask_epi8(_mm_shuffle_epi8(is_below, reverse)) ^ flip;
    bits[x / 8] = static_cast<uint8_t>(mask);
    bits[x / 8 + 1] = static_cast<uint8_t>(mask >> 8);
  }
  pack_bits_plain(gray + x, bits + x / 8, pixels - x, threshold, invert);
}

bool has_ssse3() {
  static const bool yes = cv::checkHardwareSupport(CV_CPU_SSSE3);
  return yes;
}

}  // namespace

void swap_red_blue_row(const uint8_t* from, uint8_t* to, size_t pixels) {
  if (has_ssse3())
    swap_red_blue_ssse3(from, to, pixels);
  else
    swap_red_blue_plain(from, to, pixels);
}

void pack_bits_row(const uint8_t* gray, uint8_t* bits, size_t pixels, int threshold, bool invert) {
  // Thresholds outside 1 to 255 make every pixel alike; the plain loop says which.
  if (has_ssse3() && threshold >= 1 && threshold <= 255)
    pack_bits_ssse3(gray, bits, pixels, threshold, invert);
  else
    pack_bits_plain(gray, bits, pixels, threshold, invert);
}

}  // namespace kx::imgproc
