// What each operation makes of small pages: crop boxes, blank or not,
// binarised pixels, faded background, filled areas, sizes and lines.
#include <climits>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "KxImgProc.h"
#include "image_fixture.h"

namespace {

using namespace kx::ryimgproc_test;

// A white sheet of w x h turned by angle degrees on a black background.
cv::Mat rotated_sheet(int w, int h, double angle) {
  // The sheet is centred on the 480 x 360 page. Its smoothed edges hold gray values between black
  // and white, which the tests have to allow for.
  cv::Mat page(360, 480, CV_8UC3, cv::Scalar::all(0));
  const cv::RotatedRect sheet(cv::Point2f(240, 180), cv::Size2f(static_cast<float>(w), static_cast<float>(h)),
                              static_cast<float>(angle));
  cv::Point2f corners[4];
  sheet.points(corners);
  std::vector<cv::Point> polygon(corners, corners + 4);
  cv::fillConvexPoly(page, polygon, cv::Scalar::all(255), cv::LINE_AA);
  return page;
}

TEST(auto_crop, straightens_and_cuts_a_skewed_sheet_on_every_type) {
  const cv::Mat page = rotated_sheet(260, 180, 5);
  for (uint32_t type : kAllTypes) {
    for (uint32_t origin : kAllOrigins) {
      SCOPED_TRACE("type " + std::to_string(type) + " origin " + std::to_string(origin));
      image_ptr image = make_image(page, type, origin);
      KxImage out = nullptr;
      const KxImgAutoCropParam param{1, 0, 40.0, 8, 5, 0, 0};
      // The two zeros before &out stand for the result's type and origin; the checks below expect
      // the source's own.
      ASSERT_EQ(KxImgProc_ImageAutoCrop(image.get(), 1, 1, 0, &param, 0, 0, 0, 0, &out), 0);
      image_ptr result(out);
      KxImageInfo info{};
      KxBase_GetImageInfo(out, &info);
      EXPECT_EQ(info.type, type);
      EXPECT_EQ(info.origin, origin);
      // The sheet is sought on a half-size copy: each edge may be off by two.
      EXPECT_NEAR(static_cast<int>(info.width), 260, 4);
      EXPECT_NEAR(static_cast<int>(info.height), 180, 4);
      // Upright: apart from a thin edge the sheet fills the whole result.
      const cv::Mat gray = read_roi(out, true);
      // Leaves out three pixels on each side, where the smoothed edge or a rest of the black
      // background may show.
      const cv::Mat inner = gray(cv::Rect(3, 3, gray.cols - 6, gray.rows - 6));
      double low = 0;
      cv::minMaxLoc(inner, &low);
      // 200 rather than 255 leaves room for what turning the page does to the values, while a
      // black corner left inside would still fail.
      EXPECT_GE(low, 200);
    }
  }
}

TEST(auto_crop, copies_when_nothing_is_asked_and_fails_without_a_window) {
  const cv::Mat page = rotated_sheet(200, 100, 0);
  image_ptr image = make_image(page, KXBASE_IMGTYPE_RGB, KXBASE_IMGORIGIN_BOTTOM);
  // Set to something other than the 96 expected below, which shows that the copy does not take
  // over the source's resolution.
  KxBase_SetImageDpi(image.get(), 300, 300);
  // The ROI measures 200 x 160, and the result is compared with this part alone, not with the
  // whole page.
  set_roi(image.get(), 100, 90, 300, 250);
  KxImage out = nullptr;
  // With the three switches at 0 no parameters are needed, and the result takes the type and
  // origin asked for instead of the source's.
  ASSERT_EQ(KxImgProc_ImageAutoCrop(image.get(), 0, 0, 0, nullptr, 0, 0, KXBASE_IMGTYPE_GRAY,
                                    KXBASE_IMGORIGIN_TOP, &out),
            0);
  image_ptr copy(out);
  KxImageInfo info{};
  KxBase_GetImageInfo(out, &info);
  EXPECT_EQ(info.type, KXBASE_IMGTYPE_GRAY);
  EXPECT_EQ(info.origin, KXBASE_IMGORIGIN_TOP);
  uint32_t dpi_x = 0;
  uint32_t dpi_y = 0;
  KxBase_GetImageDpi(out, &dpi_x, &dpi_y);
  EXPECT_EQ(dpi_x, 96u);
  EXPECT_EQ(cv::norm(read_roi(out, true), read_roi(image.get(), true), cv::NORM_INF), 0);

  // The fixed window of a normal crop starts 70 rows down: a short page has none.
  image_ptr short_page = make_image(cv::Mat(60, 80, CV_8UC1, cv::Scalar(200)), KXBASE_IMGTYPE_GRAY,
                                    KXBASE_IMGORIGIN_TOP);
  const KxImgAutoCropParam normal{1, 0, 40.0, 8, 5, 1, 1};
  KxImage none = nullptr;
  // The page has 60 rows, fewer than the 70 above the window, so the call must fail and leave the
  // output handle null.
  EXPECT_EQ(KxImgProc_ImageAutoCrop(short_page.get(), 1, 0, 0, &normal, 20, 20, 0, 0, &none),
            KXIMGPROC_ERR_FAIL);
  EXPECT_EQ(none, nullptr);
}

TEST(blank_check, tells_empty_pages_from_pages_with_a_line_of_text) {
  cv::Mat white(400, 300, CV_8UC3, cv::Scalar::all(255));
  // A deep copy, so that the text does not also appear on the white page.
  cv::Mat text = white.clone();
  cv::putText(text, "One line of text", cv::Point(40, 200), cv::FONT_HERSHEY_SIMPLEX, 0.8, cv::Scalar::all(0), 2);
  // Each page is paired with several pixel types, as the answer must not depend on how the page is
  // stored.
  const struct {
    const cv::Mat* page;
    uint32_t type;
    int blank;
  } cases[] = {{&white, KXBASE_IMGTYPE_BGR, 1},  {&white, KXBASE_IMGTYPE_BGRA, 1}, {&white, KXBASE_IMGTYPE_GRAY, 1},
               {&white, KXBASE_IMGTYPE_BINARY, 1}, {&text, KXBASE_IMGTYPE_BGR, 0},  {&text, KXBASE_IMGTYPE_RGBA, 0},
               {&text, KXBASE_IMGTYPE_GRAY, 0},  {&text, KXBASE_IMGTYPE_BINARY, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " expecting " + std::to_string(c.blank));
    image_ptr image = make_image(*c.page, c.type, KXBASE_IMGORIGIN_BOTTOM);
    int blank = -1;
    // Null parameters select the library's defaults. blank starts at -1, so a call that leaves it
    // unwritten fails the comparison for either answer.
    ASSERT_EQ(KxImgProc_ImageBlankCheck(image.get(), nullptr, &blank), 0);
    EXPECT_EQ(blank, c.blank);
  }
}

TEST(binarisation, leaves_only_black_and_white_in_the_sources_type) {
  cv::Mat ramp(64, 256, CV_8UC3);
  // Blue rises while green falls, so the source is coloured nearly everywhere: column 100 is (100,
  // 155, 50). That gives the later test for equal channels something to prove.
  for (int x = 0; x < 256; ++x) ramp.col(x).setTo(cv::Scalar(x, 255 - x, x / 2));
  // The strokes start at columns 8, 32 and so on to 248; the last ends at 253, inside the 256
  // columns. The subtraction saturates at 0.
  for (int x = 8; x < 256; x += 24) ramp(cv::Rect(x, 20, 6, 20)) -= cv::Scalar::all(90);  // strokes
  for (uint32_t type : {KXBASE_IMGTYPE_GRAY, KXBASE_IMGTYPE_RGB, KXBASE_IMGTYPE_BGRA}) {
    for (uint32_t method = 1; method <= 5; ++method) {
      SCOPED_TRACE("type " + std::to_string(type) + " method " + std::to_string(method));
      image_ptr image = make_image(ramp, type, KXBASE_IMGORIGIN_TOP);
      ASSERT_EQ(KxImgProc_ImageBinarization(image.get(), nullptr, method, 128, 15, 5), 0);
      const cv::Mat pixels = read_roi(image.get());
      cv::Mat middle;
      // Marks pixels whose three channels all lie in 1 to 254; none may remain.
      cv::inRange(pixels, cv::Scalar::all(1), cv::Scalar::all(254), middle);
      EXPECT_EQ(cv::countNonZero(middle), 0);
      cv::Mat channels[3];
      cv::split(pixels, channels);
      EXPECT_EQ(cv::norm(channels[0], channels[2], cv::NORM_INF), 0);  // gray levels, no colour
      // Together with the next check this demands both black and white, so a page turned wholly to
      // one of them fails.
      EXPECT_GT(cv::countNonZero(channels[0]), 0);
      EXPECT_LT(cv::countNonZero(channels[0]), pixels.rows * pixels.cols);
    }
  }
  // Otsu on a gray ramp splits it in the middle.
  cv::Mat gray_ramp(8, 256, CV_8UC1);
  // Every level occurs equally often, so the best split lies near 127. The probes at 100 and 160
  // keep clear of the exact threshold.
  for (int x = 0; x < 256; ++x) gray_ramp.col(x).setTo(x);
  image_ptr gray = make_image(gray_ramp, KXBASE_IMGTYPE_GRAY, KXBASE_IMGORIGIN_TOP);
  ASSERT_EQ(KxImgProc_ImageBinarization(gray.get(), nullptr, 2, 0, 0, 0), 0);
  const cv::Mat split = read_roi(gray.get(), true);
  EXPECT_EQ(split.at<uchar>(4, 100), 0);
  EXPECT_EQ(split.at<uchar>(4, 160), 255);
}

TEST(binarisation, of_a_binary_image_copies_at_most) {
  cv::Mat page(20, 20, CV_8UC1, cv::Scalar(255));
  page(cv::Rect(5, 5, 6, 6)).setTo(0);
  image_ptr image = make_image(page, KXBASE_IMGTYPE_BINARY, KXBASE_IMGORIGIN_TOP);
  const std::vector<uint8_t> before = raw_pixels(image.get());
  EXPECT_EQ(KxImgProc_ImageBinarization(image.get(), nullptr, 1, 128, 51, 41), 0);
  // The whole buffer is compared, not just the displayed pixels: in place the call may not change
  // a single byte.
  EXPECT_EQ(raw_pixels(image.get()), before);
  // The destination starts all white and with the other origin, so the black square can only come
  // from the copy and must arrive upright.
  image_ptr dst = make_image(cv::Mat(20, 20, CV_8UC1, cv::Scalar(255)), KXBASE_IMGTYPE_BINARY, KXBASE_IMGORIGIN_BOTTOM);
  EXPECT_EQ(KxImgProc_ImageBinarization(image.get(), dst.get(), 4, 128, 51, 41), 0);
  EXPECT_EQ(cv::norm(read_roi(dst.get(), true), page, cv::NORM_INF), 0);
}

TEST(colour_adjustment, maps_every_byte_through_the_table) {
  // The calls work in place and build on each other. Brightness 50 takes 100 to 150; the second
  // call starts from there, contrast takes 150 to 170, and gamma lifts that to 208.
  image_ptr image = make_image(cv::Mat(10, 10, CV_8UC1, cv::Scalar(100)), KXBASE_IMGTYPE_GRAY, KXBASE_IMGORIGIN_TOP);
  ASSERT_EQ(KxImgProc_ImageAdjustColors(image.get(), nullptr, 50, 0, 1.0f), 0);
  EXPECT_EQ(read_roi(image.get(), true).at<uchar>(5, 5), 150);
  // Contrast pushes values away from the middle; gamma 2 lifts the shadows.
  ASSERT_EQ(KxImgProc_ImageAdjustColors(image.get(), nullptr, 0, 20, 2.0f), 0);
  EXPECT_EQ(read_roi(image.get(), true).at<uchar>(5, 5), 208);  // 255 * (170 / 255)^0.5
}

TEST(background_fade, whitens_the_paper_colour_and_keeps_the_ink) {
  cv::Mat page(50, 60, CV_8UC3, cv::Scalar(180, 200, 220));
  page(cv::Rect(10, 10, 20, 5)).setTo(cv::Scalar(20, 30, 40));
  // Each channel is 10 above the paper colour, so this patch tests the tolerance and not an exact
  // match.
  page(cv::Rect(40, 30, 5, 5)).setTo(cv::Scalar(190, 210, 230));  // within range of the paper
  for (uint32_t type : {KXBASE_IMGTYPE_BGR, KXBASE_IMGTYPE_RGBA, KXBASE_IMGTYPE_GRAY}) {
    SCOPED_TRACE("type " + std::to_string(type));
    image_ptr image = make_image(page, type, KXBASE_IMGORIGIN_BOTTOM);
    // Null parameters leave the choice of the paper colour and the range to the library.
    ASSERT_EQ(KxImgProc_ImageFadeBkColor(image.get(), nullptr, nullptr), 0);
    const cv::Mat out = read_roi(image.get());
    EXPECT_EQ(out.at<cv::Vec3b>(2, 2), cv::Vec3b(255, 255, 255));
    // at takes the row first: (32, 42) lies in the patch that starts at column 40, row 30, and
    // (12, 15) below lies in the ink.
    EXPECT_EQ(out.at<cv::Vec3b>(32, 42), cv::Vec3b(255, 255, 255));
    if (type != KXBASE_IMGTYPE_GRAY) {
      EXPECT_EQ(out.at<cv::Vec3b>(12, 15), cv::Vec3b(20, 30, 40));
    } else {
      // Gray has no channels to compare, so the ink need only stay dark: (20, 30, 40) is about 32
      // with the usual luma weights.
      EXPECT_LT(out.at<cv::Vec3b>(12, 15)[0], 50);
    }
  }
}

TEST(decontamination, fills_the_rectangle_or_its_surroundings_as_displayed) {
  const cv::Mat page(30, 40, CV_8UC3, cv::Scalar(10, 20, 30));
  for (uint32_t type : kAllTypes) {
    for (uint32_t origin : kAllOrigins) {
      for (uint32_t mode : {1u, 2u}) {
        SCOPED_TRACE("type " + std::to_string(type) + " origin " + std::to_string(origin) + " mode " +
                     std::to_string(mode));
        image_ptr image = make_image(page, type, origin);
        // Makes the ROI 32 x 24 and moves its corner off the image's, so a rectangle wrongly
        // counted from the image's corner would land elsewhere.
        set_roi(image.get(), 4, 2, 36, 26);
        // Read back from the image and not taken from the page, because binary and gray types have
        // already changed the colour.
        const cv::Mat original = read_roi(image.get());
        ASSERT_EQ(KxImgProc_ImageDecontamination(image.get(), nullptr, mode, 3, 5, 8, 4, 0xffffff), 0);
        const cv::Mat out = read_roi(image.get());
        // Mode 1 fills the rectangle and mode 2 everything around it, so the two probe areas swap
        // roles. The page has one colour, so the kept area can be compared with any piece of the
        // original of the same size.
        const cv::Mat filled = mode == 1 ? out(cv::Rect(3, 5, 8, 4)) : out(cv::Rect(20, 15, 8, 4));
        const cv::Mat kept = mode == 1 ? out(cv::Rect(20, 15, 8, 4)) : out(cv::Rect(3, 5, 8, 4));
        EXPECT_EQ(cv::norm(filled, cv::Mat(filled.size(), CV_8UC3, cv::Scalar::all(255)), cv::NORM_INF), 0);
        EXPECT_EQ(cv::norm(kept, original(cv::Rect(3, 5, 8, 4)), cv::NORM_INF), 0);
        if (mode == 1) {
          // The rectangle covers rows 5 to 8, so row 9 is the first that must stay untouched; a
          // fill one row too tall shows here.
          EXPECT_EQ(cv::norm(out.row(9), original.row(9), cv::NORM_INF), 0);
        }
      }
    }
  }
  // The fourth byte of a 32-bit pixel keeps its value.
  image_ptr bgra = make_image(page, KXBASE_IMGTYPE_BGRA, KXBASE_IMGORIGIN_TOP);
  uint8_t* data = nullptr;
  KxBase_GetImageData(bgra.get(), &data);
  // Written straight into the image's buffer, as the fourth byte of the first pixel, which the
  // filled 2 x 2 corner covers.
  data[3] = 77;
  // The colour is 0x00BBGGRR, so 0x0000ff is red: in BGRA order byte 0 becomes 0 and byte 2
  // becomes 255.
  ASSERT_EQ(KxImgProc_ImageDecontamination(bgra.get(), nullptr, 1, 0, 0, 2, 2, 0x0000ff), 0);
  EXPECT_EQ(data[0], 0);
  EXPECT_EQ(data[2], 255);
  EXPECT_EQ(data[3], 77);
}

TEST(resize, scales_into_the_destination_upright_across_origins) {
  cv::Mat page(30, 40, CV_8UC3, cv::Scalar::all(255));
  page(cv::Rect(0, 0, 10, 10)).setTo(cv::Scalar::all(0));  // top-left marker
  for (uint32_t type : kAllTypes) {
    for (uint32_t interpolation : {1u, 2u}) {
      SCOPED_TRACE("type " + std::to_string(type) + " interpolation " + std::to_string(interpolation));
      image_ptr src = make_image(page, type, KXBASE_IMGORIGIN_TOP);
      // The origins always differ, so each run has to turn the result upright. At 128 an untouched
      // pixel of a type with more than two levels matches neither expected value.
      image_ptr dst = make_image(cv::Mat(70, 90, CV_8UC3, cv::Scalar::all(128)), type, KXBASE_IMGORIGIN_BOTTOM);
      set_roi(dst.get(), 5, 5, 85, 65);  // 80 x 60: twice the source
      ASSERT_EQ(KxImgProc_ResizeImage(src.get(), dst.get(), interpolation), 0);
      const cv::Mat out = read_roi(dst.get(), true);
      ASSERT_EQ(out.size(), cv::Size(80, 60));
      // The marker grows to 20 x 20. A result left upside down would be black at row 55, column 5,
      // and a mirrored one at row 5, column 75.
      EXPECT_EQ(out.at<uchar>(5, 5), 0);
      EXPECT_EQ(out.at<uchar>(55, 5), 255);
      EXPECT_EQ(out.at<uchar>(5, 75), 255);
    }
  }
}

TEST(line, lands_at_the_same_displayed_place_on_either_origin) {
  const cv::Mat page(40, 50, CV_8UC3, cv::Scalar::all(255));
  for (uint32_t type : kAllTypes) {
    SCOPED_TRACE("type " + std::to_string(type));
    cv::Mat drawn[2];
    for (int i = 0; i < 2; ++i) {
      image_ptr image = make_image(page, type, kAllOrigins[i]);
      // The end points below count from this ROI's top-left corner, as do the probes in the matrix
      // read back.
      set_roi(image.get(), 5, 3, 45, 35);
      ASSERT_EQ(KxImgProc_ImageDrawLine(image.get(), 2, 4, 30, 4, 0x000000, 1, 2), 0);
      drawn[i] = read_roi(image.get(), true);
    }
    // Compares the displayed rows, so the line in the bottom-up image must have gone to the
    // mirrored buffer row.
    EXPECT_EQ(cv::norm(drawn[0], drawn[1], cv::NORM_INF), 0);
    EXPECT_EQ(drawn[0].at<uchar>(4, 2), 0);
    EXPECT_EQ(drawn[0].at<uchar>(4, 30), 0);
    // Column 31 is the first past the end point, and the next check looks one row below, so the
    // line is neither too long nor too thick.
    EXPECT_EQ(drawn[0].at<uchar>(4, 31), 255);
    EXPECT_EQ(drawn[0].at<uchar>(5, 10), 255);
    // Both end points belong to the line: 30 - 2 + 1 = 29 pixels.
    EXPECT_EQ(cv::countNonZero(drawn[0] == 0), 29);
  }
  // End points at the ends of the int range are clipped, not overflowed.
  image_ptr image = make_image(page, KXBASE_IMGTYPE_BGR, KXBASE_IMGORIGIN_BOTTOM);
  set_roi(image.get(), 5, 3, 45, 35);
  // Taken from the whole buffer, so that the check after the call also sees the pixels around the
  // ROI, where a badly clipped line would leave traces.
  const std::vector<uint8_t> before = raw_pixels(image.get());
  EXPECT_EQ(KxImgProc_ImageDrawLine(image.get(), INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 3, 1), 0);
  EXPECT_EQ(changed_outside_roi(image.get(), before), 0);
}

}  // namespace
