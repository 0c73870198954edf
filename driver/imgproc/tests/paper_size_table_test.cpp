/*
 * Checks the pixel sizes that the paper table gives for a model, paper code, resolution and
 * orientation. The first test compares fixed numbers, including codes whose size depends on the
 * model and resolutions at the edge of the accepted range. The second recomputes sizes from
 * millimetres over many codes and resolutions for one model.
 */
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "edition.h"
#include "imgproc/paper_size_table.h"

namespace kx::imgproc {
namespace {

namespace model_code = kx::edition::model_code;

struct size_case {
  int model;
  uint16_t code;
  float dpi;
  int orientation;
  std::pair<int, int> expected;
};

TEST(PaperSizeTable, SizesInPixels) {
  // Code 1 at 200 dpi is 210 x 297 mm: 210 * 200 / 25.4 = 1653.5 gives 1653. Orientation 3 swaps
  // width and height for code 1. Resolutions 99 and 601 give 2338 x 3307, the size of code 11 at
  // 200 dpi, while 99.5 and 600 are still used as given.
  const std::vector<size_case> cases = {
      {model_code::brelo, 1, 200, 0, {1653, 2338}},
      {model_code::brelo, 1, 300, 0, {2480, 3507}},
      {model_code::brelo, 1, 300, 3, {3507, 2480}},
      {model_code::fremo, 11, 200, 0, {2338, 3307}},
      {model_code::fremo, 3, 200, 0, {1700, 2196}},
      {model_code::fremo, 131, 300, 0, {3188, 6614}},
      {model_code::tovan, 54, 200, 0, {2338, 6614}},
      {model_code::hovra, 54, 200, 0, {2338, 6614}},
      {model_code::cindra, 54, 200, 0, {1653, 4677}},
      {model_code::dulvar, 54, 200, 0, {2338, 4960}},
      {model_code::ilvek, 54, 200, 0, {2338, 4960}},
      {model_code::cindra, 52, 200, 0, {1653, 3503}},
      {model_code::galtu, 52, 200, 0, {2338, 4960}},
      {model_code::brelo, 1, 99, 0, {2338, 3307}},
      {model_code::brelo, 1, 601, 0, {2338, 3307}},
      {model_code::brelo, 1, 99.5f, 0, {822, 1163}},
      {model_code::brelo, 1, 600, 0, {4960, 7015}},
      {model_code::brelo, 8, 200, 3, {2338, 3307}},
  };
  for (const size_case& c : cases) {
    const paper_size_table table(c.model);
    EXPECT_EQ(table.get_size(c.code, c.dpi, c.orientation), c.expected)
        << "model " << c.model << " code " << c.code << " dpi " << c.dpi;
  }
}

// Every size is mm * dpi (single precision) / 25.4 (double precision), truncated.
TEST(PaperSizeTable, ArithmeticOverEveryCodeAndCommonResolutions) {
  const std::vector<std::pair<uint16_t, std::pair<int, int>>> millimetres = {
      {11, {297, 420}}, {1, {210, 297}},  {5, {148, 210}},   {13, {105, 148}},
      {6, {250, 353}},  {2, {176, 250}},  {7, {125, 176}},   {3, {216, 279}},
      {4, {216, 356}},  {9, {297, 432}},  {0, {297, 420}},   {129, {270, 390}},
      {130, {190, 270}}, {131, {270, 560}},
  };
  const paper_size_table table(model_code::brelo);
  for (float dpi : {100.0f, 150.0f, 200.0f, 240.0f, 300.0f, 400.0f, 600.0f, 133.3f}) {
    for (const auto& [code, mm] : millimetres) {
      // The product must stay in float before it is widened, since doing it all in double could
      // move a result across a whole number. Code 3 at 200 dpi: 216 * 200 / 25.4 = 1700.8, cut to
      // 1700.
      const int w = static_cast<int>(static_cast<double>(mm.first * dpi) / 25.4);
      const int h = static_cast<int>(static_cast<double>(mm.second * dpi) / 25.4);
      EXPECT_EQ(table.get_size(code, dpi, 0), std::make_pair(w, h)) << code << " " << dpi;
    }
  }
}

}  // namespace
}  // namespace kx::imgproc
