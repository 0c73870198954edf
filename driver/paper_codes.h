// Paper codes shared by the engine and the families: the driver's own codes
// (the values of its "paper" option, in the order of its value table) and the
// TWAIN paper-size codes the families hand on with them.
#pragma once

#include <cstdint>

namespace paper {
inline constexpr int a3 = 0;
inline constexpr int a4 = 1;
inline constexpr int a5 = 2;
inline constexpr int a6 = 3;
inline constexpr int b4 = 4;
inline constexpr int b5 = 5;
inline constexpr int b6 = 6;
inline constexpr int k8 = 7;   // "8开"
inline constexpr int k16 = 8;  // "16开"
inline constexpr int letter = 9;
inline constexpr int a4_landscape = 10;
inline constexpr int a5_landscape = 11;
inline constexpr int a6_landscape = 12;
inline constexpr int b5_landscape = 13;
inline constexpr int b6_landscape = 14;
inline constexpr int k16_landscape = 15;
inline constexpr int letter_landscape = 16;
inline constexpr int double_letter = 17;
inline constexpr int legal = 18;
inline constexpr int match_original = 19;      // "匹配原始尺寸"
inline constexpr int max_size = 20;            // "最大扫描尺寸"
inline constexpr int max_size_auto_crop = 21;  // "最大扫描尺寸自动裁切"
inline constexpr int three_part_sheet = 22;    // "三联试卷"

// The landscape papers, A4 landscape to Letter landscape.
constexpr bool is_landscape(int code) { return code >= a4_landscape && code <= letter_landscape; }
// The papers of the largest scan size.
constexpr bool is_max_size(int code) {
  return code == max_size || code == max_size_auto_crop || code == three_part_sheet;
}
// The papers without one fixed outline: matched to the original, or the
// largest sizes.
constexpr bool without_fixed_outline(int code) { return code == match_original || is_max_size(code); }
// The papers the device's size check stays off for: the 8开 and 16开 sizes
// and those without one fixed outline.
constexpr bool skips_size_check(int code) {
  return code == k8 || code == k16 || code == k16_landscape || without_fixed_outline(code);
}
}  // namespace paper

// TWAIN paper-size codes the families hand on with the driver's codes (and
// the keys of the image pipeline's paper-size table): TWAIN's numbers, and
// numbers of this system's own for the sizes TWAIN lacks. A page matched to
// its original carries none.
namespace twain_size {
inline constexpr uint16_t none = 0;
inline constexpr uint16_t a4 = 1;
inline constexpr uint16_t jis_b5 = 2;
inline constexpr uint16_t us_letter = 3;
inline constexpr uint16_t us_legal = 4;
inline constexpr uint16_t a5 = 5;
inline constexpr uint16_t iso_b4 = 6;
inline constexpr uint16_t iso_b6 = 7;
inline constexpr uint16_t us_ledger = 9;
inline constexpr uint16_t a3 = 11;
inline constexpr uint16_t a6 = 13;
inline constexpr uint16_t max_size_auto_crop = 52;
inline constexpr uint16_t max_size = 54;
inline constexpr uint16_t k8 = 129;
inline constexpr uint16_t k16 = 130;
inline constexpr uint16_t three_part_sheet = 131;
}  // namespace twain_size
