// The text watermark on plain pages: placement, size, slant, opacity, lines,
// Chinese text in the default face, and the refusals.
#include <climits>
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "KxImgProc.h"
#include "image_fixture.h"

namespace {

using namespace kx::ryimgproc_test;

KxImgWatermarkFont latin(int size) {
  KxImgWatermarkFont f{};
  std::strcpy(f.name, "DejaVuSans");
  f.size = size;
  return f;
}

// A white page of 400 x 300 whose ROI starts at column 50, row 80.
image_ptr plain_page(uint32_t type = KXBASE_IMGTYPE_BGR, uint32_t origin = KXBASE_IMGORIGIN_TOP) {
  image_ptr image = make_image(cv::Mat(300, 400, CV_8UC3, cv::Scalar::all(255)), type, origin);
  const KxImageRoi roi{50, 80, 350, 260};  // 300 x 180
  KxBase_SetImageROI(image.get(), &roi);
  return image;
}

// The inked pixels of the whole page, in page coordinates.
cv::Rect ink_box(KxImage image, int below = 255) {
  KxImageRoi roi{};
  KxBase_GetImageROI(image, &roi);
  KxBase_ResetImageROI(image);
  const cv::Mat gray = read_roi(image, true);
  KxBase_SetImageROI(image, &roi);
  cv::Mat ink = gray < below;
  return cv::countNonZero(ink) ? cv::boundingRect(ink) : cv::Rect();
}

TEST(watermark, places_the_text_box_at_each_position) {
  const KxImgWatermarkFont font = latin(24);
  // The text box as drawn at (0, 0) of the ROI gives its size and the ink's
  // offset inside it.
  image_ptr probe = plain_page();
  ASSERT_EQ(KxImgProc_AddImageWatermark(probe.get(), "Hdg", 0xff000000, 5, 0, 0, &font), 0);
  const cv::Rect at_corner = ink_box(probe.get());
  ASSERT_FALSE(at_corner.empty());
  EXPECT_EQ(at_corner.y, 80);  // the tallest glyph touches the box's top
  EXPECT_GE(at_corner.x, 50);
  EXPECT_LE(at_corner.x, 53);

  const int W = 300;
  const int H = 180;
  const struct {
    uint32_t position;
    int x, y;
  } anchors[] = {{1, 0, 1}, {2, 1, 0}, {3, 2, 1}, {4, 1, 2}, {5, 0, 0}, {6, 2, 0}, {7, 0, 2}, {8, 2, 2}, {9, 1, 1}};
  // Where each position puts the box, as 0 start, 1 centre, 2 end of the ROI.
  for (const auto& a : anchors) {
    SCOPED_TRACE("position " + std::to_string(a.position));
    image_ptr image = plain_page();
    ASSERT_EQ(KxImgProc_AddImageWatermark(image.get(), "Hdg", 0xff000000, a.position, 999, 999, &font), 0);
    const cv::Rect box = ink_box(image.get());
    const int ink_w = at_corner.width;
    const int ink_h = at_corner.height;
    const int expect_x = a.x == 0 ? at_corner.x : a.x == 2 ? 50 + W - ink_w : 50 + (W - ink_w) / 2;
    const int expect_y = a.y == 0 ? 80 : a.y == 2 ? 80 + H - ink_h : 80 + (H - ink_h) / 2;
    EXPECT_EQ(box.size(), at_corner.size());
    EXPECT_NEAR(box.x, expect_x, 3);
    EXPECT_NEAR(box.y, expect_y, 1);
  }
  // Position 10 moves the box by the given point, and clips it to the ROI.
  image_ptr moved = plain_page();
  ASSERT_EQ(KxImgProc_AddImageWatermark(moved.get(), "Hdg", 0xff000000, 10, 17, 23, &font), 0);
  EXPECT_EQ(ink_box(moved.get()), at_corner + cv::Point(17, 23));
  image_ptr clipped = plain_page();
  const std::vector<uint8_t> before = raw_pixels(clipped.get());
  ASSERT_EQ(KxImgProc_AddImageWatermark(clipped.get(), "Hdg", 0xff000000, 10, -10, 170, &font), 0);
  EXPECT_EQ(changed_outside_roi(clipped.get(), before), 0);
  EXPECT_EQ(ink_box(clipped.get()).br().y, 260);
  // A point at the end of the int range draws nothing, without overflow.
  image_ptr far = plain_page();
  const std::vector<uint8_t> untouched = raw_pixels(far.get());
  KxImgWatermarkFont lined = font;
  lined.underline = lined.strikeout = 1;
  EXPECT_EQ(KxImgProc_AddImageWatermark(far.get(), "Hdg", 0xff000000, 10, INT_MAX, INT_MAX, &lined), 0);
  EXPECT_EQ(KxImgProc_AddImageWatermark(far.get(), "Hdg", 0xff000000, 10, INT_MIN, INT_MIN, &lined), 0);
  EXPECT_EQ(raw_pixels(far.get()), untouched);
}

TEST(watermark, sizes_slants_and_spaces_as_asked) {
  image_ptr small = plain_page();
  image_ptr large = plain_page();
  KxImgWatermarkFont f20 = latin(20);
  KxImgWatermarkFont f40 = latin(40);
  ASSERT_EQ(KxImgProc_AddImageWatermark(small.get(), "H", 0xff000000, 5, 0, 0, &f20), 0);
  ASSERT_EQ(KxImgProc_AddImageWatermark(large.get(), "H", 0xff000000, 5, 0, 0, &f40), 0);
  const cv::Rect s = ink_box(small.get());
  const cv::Rect l = ink_box(large.get());
  EXPECT_NEAR(l.height, 2 * s.height, 2);
  EXPECT_NEAR(s.height, 15, 2);  // a capital is about three quarters of the size

  // A space advances by half the size, whatever the font's own advance.
  image_ptr joined = plain_page();
  image_ptr spaced = plain_page();
  ASSERT_EQ(KxImgProc_AddImageWatermark(joined.get(), "HH", 0xff000000, 5, 0, 0, &f20), 0);
  ASSERT_EQ(KxImgProc_AddImageWatermark(spaced.get(), "H H", 0xff000000, 5, 0, 0, &f20), 0);
  EXPECT_EQ(ink_box(spaced.get()).width - ink_box(joined.get()).width, 10);

  // Italic shears the glyph by 0.4: the top of an upright stroke moves right.
  KxImgWatermarkFont italic = latin(40);
  italic.italic = 1;
  image_ptr slanted = plain_page();
  ASSERT_EQ(KxImgProc_AddImageWatermark(slanted.get(), "l", 0xff000000, 5, 0, 0, &italic), 0);
  KxBase_ResetImageROI(slanted.get());
  const cv::Mat gray = read_roi(slanted.get(), true);
  const cv::Rect box = ink_box(slanted.get());
  const auto ink_centre = [&](int row) {
    const cv::Mat ink = gray.row(row) < 128;
    return cv::boundingRect(ink).x + cv::boundingRect(ink).width / 2.0;
  };
  const double top = ink_centre(box.y + 2);
  const double bottom = ink_centre(box.br().y - 3);
  EXPECT_NEAR((top - bottom) / (box.height - 5), 0.4, 0.08);

  // Bold thickens the strokes.
  KxImgWatermarkFont bold = latin(40);
  bold.bold = 1;
  image_ptr heavy = plain_page();
  ASSERT_EQ(KxImgProc_AddImageWatermark(heavy.get(), "l", 0xff000000, 5, 0, 0, &bold), 0);
  image_ptr light = plain_page();
  ASSERT_EQ(KxImgProc_AddImageWatermark(light.get(), "l", 0xff000000, 5, 0, 0, &f40), 0);
  KxBase_ResetImageROI(heavy.get());
  KxBase_ResetImageROI(light.get());
  EXPECT_GT(cv::countNonZero(read_roi(heavy.get(), true) < 128),
            cv::countNonZero(read_roi(light.get(), true) < 128) * 11 / 10);
}

TEST(watermark, blends_with_the_alpha_and_draws_lines_opaque) {
  const KxImgWatermarkFont font = latin(40);
  image_ptr half = plain_page(KXBASE_IMGTYPE_RGB);
  ASSERT_EQ(KxImgProc_AddImageWatermark(half.get(), "I", 0x80ff0000, 5, 0, 0, &font), 0);  // blue, alpha 128
  const cv::Mat out = read_roi(half.get());
  const cv::Rect box = ink_box(half.get());
  // Full coverage: 255 + ((128 x (c - 255) x 257) >> 16) for each channel.
  const cv::Vec3b inside = out.at<cv::Vec3b>(box.y - 80 + box.height / 2, box.x - 50 + box.width / 2);
  EXPECT_EQ(inside, cv::Vec3b(255, 127, 127));

  KxImgWatermarkFont lined = latin(30);
  lined.underline = 1;
  lined.strikeout = 1;
  image_ptr none = plain_page(KXBASE_IMGTYPE_GRAY);
  ASSERT_EQ(KxImgProc_AddImageWatermark(none.get(), "Text", 0x00000000, 10, 20, 30, &lined), 0);
  const cv::Mat gray = read_roi(none.get(), true);
  // Only the two lines, each from x to x + w inclusive, are drawn.
  cv::Mat rows_with_ink;
  cv::reduce(gray < 255, rows_with_ink, 1, cv::REDUCE_MAX);
  EXPECT_EQ(cv::countNonZero(rows_with_ink), 2);
  const int ink = cv::countNonZero(gray < 255);
  EXPECT_EQ(ink % 2, 0);
  EXPECT_GT(ink, 2 * 40);
  EXPECT_EQ(cv::countNonZero(gray == 0), ink);
}

TEST(watermark, draws_chinese_in_the_default_face_and_any_type_or_origin) {
  image_ptr image = plain_page();
  ASSERT_EQ(KxImgProc_AddImageWatermark(image.get(), "水印", 0xff000000, 5, 0, 0, nullptr), 0);
  const cv::Rect box = ink_box(image.get());
  EXPECT_NEAR(box.height, 20, 3);
  EXPECT_NEAR(box.width, 40, 4);
  // Two different glyphs, not the missing-glyph box twice.
  KxBase_ResetImageROI(image.get());
  const cv::Mat gray = read_roi(image.get(), true);
  const cv::Mat first = gray(cv::Rect(50, 80, 20, 22));
  const cv::Mat second = gray(cv::Rect(70, 80, 20, 22));
  EXPECT_GT(cv::norm(first, second, cv::NORM_L1), 2000);

  // The same displayed result on either origin and every type.
  const KxImgWatermarkFont font = latin(18);
  cv::Mat reference;
  for (uint32_t type : kAllTypes) {
    for (uint32_t origin : kAllOrigins) {
      SCOPED_TRACE("type " + std::to_string(type) + " origin " + std::to_string(origin));
      image_ptr page = plain_page(type, origin);
      ASSERT_EQ(KxImgProc_AddImageWatermark(page.get(), "Mark 水印", 0xff000000, 9, 0, 0, &font), 0);
      const cv::Mat shown = read_roi(page.get(), true) < 128;
      EXPECT_GT(cv::countNonZero(shown), 100);
      if (reference.empty())
        reference = shown;
      else
        EXPECT_LT(cv::norm(shown, reference, cv::NORM_L1) / 255, 60);  // binary rounds the edges
    }
  }
}

TEST(watermark, refuses_missing_fonts_bad_sizes_and_paths) {
  image_ptr image = plain_page();
  const std::vector<uint8_t> before = raw_pixels(image.get());
  KxImgWatermarkFont f = latin(20);
  std::strcpy(f.name, "NoSuchFontAnywhere");
  EXPECT_EQ(KxImgProc_AddImageWatermark(image.get(), "a", 0xff000000, 5, 0, 0, &f), KXBASE_ERR_FAIL);
  f = latin(0);
  EXPECT_EQ(KxImgProc_AddImageWatermark(image.get(), "a", 0xff000000, 5, 0, 0, &f), KXBASE_ERR_INVALIDARG);
  f = latin(-5);
  EXPECT_EQ(KxImgProc_AddImageWatermark(image.get(), "a", 0xff000000, 5, 0, 0, &f), KXBASE_ERR_INVALIDARG);
  for (const char* name : {"../../usr/share/fonts/truetype/dejavu/DejaVuSans", "/tmp/x", "a\\b"}) {
    f = latin(20);
    std::strcpy(f.name, name);
    EXPECT_EQ(KxImgProc_AddImageWatermark(image.get(), "a", 0xff000000, 5, 0, 0, &f), KXBASE_ERR_INVALIDARG) << name;
  }
  // A name filling all 64 bytes without an end is read as 64 bytes.
  std::memset(f.name, 'x', sizeof f.name);
  EXPECT_EQ(KxImgProc_AddImageWatermark(image.get(), "a", 0xff000000, 5, 0, 0, &f), KXBASE_ERR_FAIL);
  EXPECT_EQ(raw_pixels(image.get()), before);
}

}  // namespace
