// The device's own reading of the image-settings block, the page marker and the rendered pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "image_settings.h"
#include "page_render.h"

namespace {

using kxsim::fremo::image_settings;

// Checks how the emulated device decodes its settings block, whether the sheet and side of a page
// can be read back after encoding, and whether a reused renderer gives the same bytes as a new
// one. The settings test puts one value into an otherwise zero block and then looks at every
// field, so a wrong offset, width or sign shows up. The page tests fill a page_request, render it,
// and either hand the result to read_page_marker or compare it with a second render.
TEST(image_settings, fields_are_read_at_their_wire_offsets) {
  struct field_case {
    const char* name;
    size_t offset;
    std::vector<uint8_t> bytes;
    double value;
  };
  // Copies the float's bytes in host order, which matches the block's little-endian order on a
  // little-endian machine.
  auto f32 = [](float v) {
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
  };
  // The bytes pin down width and sign as well as offset: four 0xFF at noise must read as -1, two
  // at scannum as 65535, and D2 04 00 00 at cropRect.height as 0x04D2, which is 1234.
  const std::vector<field_case> cases = {
      {"papertype", 0, {13}, 13},
      {"en_sizecheck", 2, {1}, 1},
      {"imageRotateDegree", 4, f32(270), 270},
      {"is_duplex", 8, {1}, 1},
      {"pixtype", 12, {2, 0, 0, 0}, 2},
      {"resolution_dst", 24, f32(300), 300},
      {"brightness", 40, f32(-7.5f), -7.5},
      {"discardblank_percent", 52, {20, 0, 0, 0}, 20},
      {"is_switchfrontback", 57, {1}, 1},
      {"filter", 61, {3}, 3},
      {"noise", 68, {0xFF, 0xFF, 0xFF, 0xFF}, -1},
      {"scannum", 80, {0xFF, 0xFF}, 65535},
      {"is_dogeardetection", 83, {1}, 1},
      {"hardwarecaps.skewchecklevel", 88, {5}, 5},
      {"cropRect.height", 156, {0xD2, 0x04, 0, 0}, 1234},
      {"isuoloadexceptionimage", 180, {1}, 1},
      {"is_colorcast", 208, {1}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> block(4308, 0);
    std::copy(c.bytes.begin(), c.bytes.end(), block.begin() + long(c.offset));
    image_settings s;
    ASSERT_TRUE(s.decode(block));
    EXPECT_EQ(s.value(c.name), c.value);
    // No other field sees these bytes.
    for (const auto& f : kxsim::fremo::image_settings_fields()) {
      if (f.name != std::string(c.name)) {
        EXPECT_EQ(s.value(f.name), 0) << f.name;
      }
    }
  }
  // One byte less than the 4308 used above must be refused, and an object that has decoded nothing
  // else stays not present.
  image_settings s;
  EXPECT_FALSE(s.decode(std::vector<uint8_t>(4307)));
  EXPECT_FALSE(s.present());
}

TEST(page_marker, survives_encoding_and_tells_sheet_and_side) {
  kxsim::fremo::page_renderer r;
  for (auto format : {kxsim::fremo::image_format::jpeg_color, kxsim::fremo::image_format::jpeg_gray,
                      kxsim::fremo::image_format::png_bilevel}) {
    for (auto [sheet, side] : {std::pair{1, 0}, std::pair{2, 1}, std::pair{50, 1}, std::pair{32767, 0}}) {
      kxsim::fremo::page_request q;
      q.sheet = sheet;
      q.side = side;
      q.width = 827;
      q.height = 1169;
      q.format = format;
      q.quality = 60;
      // No case has sheet 0 or side -1, so a reader that returns true without setting both values
      // fails.
      int got_sheet = 0, got_side = -1;
      ASSERT_TRUE(kxsim::fremo::read_page_marker(r.render(q), got_sheet, got_side));
      EXPECT_EQ(got_sheet, sheet);
      EXPECT_EQ(got_side, side);
    }
  }
  // A blank page must give no marker, and neither must three bytes that form no image.
  kxsim::fremo::page_request blank;
  blank.width = 400;
  blank.height = 600;
  blank.blank = true;
  int sheet = 0, side = 0;
  EXPECT_FALSE(kxsim::fremo::read_page_marker(r.render(blank), sheet, side));
  EXPECT_FALSE(kxsim::fremo::read_page_marker(std::vector<uint8_t>{1, 2, 3}, sheet, side));
}

// The renderer keeps the last page to draw the next one on: whatever came
// before, every page is the one a fresh renderer makes.
TEST(page_renderer, pages_do_not_depend_on_the_ones_before) {
  using kxsim::fremo::image_format;
  const std::string picture = testing::TempDir() + "/renderer_picture.png";
  cv::Mat art(90, 300, CV_8UC1);
  cv::randu(art, 0, 256);
  ASSERT_TRUE(cv::imwrite(picture, art));
  struct step {
    int sheet, side, width, height;
    image_format format;
    bool blank;
    int area[4];
    bool with_picture;
  };
  // The order matters: each page after the first follows one that differs in more than its sheet
  // number. Sheet 15 comes right after a page with an area, and sheet 17 goes back to 640 by 900
  // after 500 by 700.
  const step steps[] = {
      {7, 0, 640, 900, image_format::jpeg_color, false, {0, 0, 0, 0}, false},
      // Other bars and cells than the page before.
      {8, 1, 640, 900, image_format::jpeg_color, false, {0, 0, 0, 0}, false},
      {9, 0, 640, 900, image_format::jpeg_color, true, {0, 0, 0, 0}, false},
      {10, 0, 640, 900, image_format::jpeg_color, false, {0, 0, 0, 0}, true},
      {11, 1, 640, 900, image_format::jpeg_color, false, {0, 0, 0, 0}, false},
      {12, 0, 640, 900, image_format::jpeg_gray, false, {0, 0, 0, 0}, false},
      {13, 1, 640, 900, image_format::png_bilevel, false, {0, 0, 0, 0}, false},
      {14, 0, 640, 900, image_format::jpeg_color, false, {100, 50, 300, 400}, false},
      {15, 0, 640, 900, image_format::jpeg_color, false, {0, 0, 0, 0}, false},
      {16, 0, 500, 700, image_format::jpeg_color, false, {0, 0, 0, 0}, false},
      {17, 1, 640, 900, image_format::jpeg_color, false, {0, 0, 0, 0}, false},
  };
  kxsim::fremo::page_renderer kept;
  for (const step& s : steps) {
    SCOPED_TRACE(s.sheet);
    kxsim::fremo::page_request q;
    q.sheet = s.sheet;
    q.side = s.side;
    q.width = s.width;
    q.height = s.height;
    q.format = s.format;
    q.blank = s.blank;
    std::copy(std::begin(s.area), std::end(s.area), q.area);
    if (s.with_picture) q.picture = picture;
    const std::vector<uint8_t> page = kept.render(q);
    // Two empty results would compare equal below, so an empty page has to stop the test first.
    ASSERT_FALSE(page.empty());
    kxsim::fremo::page_renderer fresh;
    EXPECT_TRUE(page == fresh.render(q));
  }
}

}  // namespace
