// The paper-size table by the TWAIN paper-size codes, and its maximum sizes per model.
#include "imgproc/paper_size_table.h"

#include "edition.h"
#include "paper_codes.h"

namespace kx::imgproc {
namespace {

namespace model_code = kx::edition::model_code;

// Width and height in millimetres, as in the rest of the table; a model not named here gets the
// longest sheet, 840.
std::pair<int, int> maximum_size(int model) {
  if (model == model_code::dulvar || model == model_code::ilvek) return {297, 630};
  if (model == model_code::cindra) return {210, 594};
  return {297, 840};
}

// The limits with automatic cropping are shorter for each model or the same: 445 instead of 594
// for cindra, 630 instead of 840 for the default.
std::pair<int, int> maximum_size_with_crop(int model) {
  if (model == model_code::cindra) return {210, 445};
  return {297, 630};
}

}  // namespace

// The model matters only for the two maximum entries; the others are fixed. All are stored width
// first, and emplace would keep the earlier entry if a code came twice.
paper_size_table::paper_size_table(int model) : model_(model) {
  sizes_.emplace(twain_size::a3, std::make_pair(297, 420));
  sizes_.emplace(twain_size::a4, std::make_pair(210, 297));
  sizes_.emplace(twain_size::a5, std::make_pair(148, 210));
  sizes_.emplace(twain_size::a6, std::make_pair(105, 148));
  sizes_.emplace(twain_size::iso_b4, std::make_pair(250, 353));
  sizes_.emplace(twain_size::jis_b5, std::make_pair(176, 250));
  sizes_.emplace(twain_size::iso_b6, std::make_pair(125, 176));
  sizes_.emplace(twain_size::max_size, maximum_size(model));
  sizes_.emplace(twain_size::max_size_auto_crop, maximum_size_with_crop(model));
  sizes_.emplace(twain_size::us_letter, std::make_pair(216, 279));
  sizes_.emplace(twain_size::us_legal, std::make_pair(216, 356));
  sizes_.emplace(twain_size::us_ledger, std::make_pair(297, 432));
  // No size named: the A3 outline.
  sizes_.emplace(twain_size::none, std::make_pair(297, 420));
  sizes_.emplace(twain_size::k8, std::make_pair(270, 390));
  sizes_.emplace(twain_size::k16, std::make_pair(190, 270));
  sizes_.emplace(twain_size::three_part_sheet, std::make_pair(270, 560));
}

std::pair<int, int> paper_size_table::get_size(uint16_t code, float dpi, int orientation) const {
  const auto found = sizes_.find(code);
  // Written as negated comparisons so that a NaN resolution also ends here. The fallback equals
  // the A3 entry at 200 dpi, and it is returned before the orientation is looked at, so it is
  // never exchanged.
  if (found == sizes_.end() || !(dpi > 99) || !(dpi < 601)) return {2338, 3307};
  // Product in single precision, quotient in double: the sizes depend on it.
  const float width_dots = static_cast<float>(found->second.first) * dpi;
  const float height_dots = static_cast<float>(found->second.second) * dpi;
  // The cast drops the fraction: A4 at 300 dpi comes to 2480.3 by 3507.9 and gives 2480 x 3507, or
  // 3507 x 2480 with a non-zero orientation.
  const int width = static_cast<int>(static_cast<double>(width_dots) / 25.4);
  const int height = static_cast<int>(static_cast<double>(height_dots) / 25.4);
  if (orientation != 0) return {height, width};
  return {width, height};
}

}  // namespace kx::imgproc
