// Every operation over every pixel type and origin: results stay inside the
// ROI, destinations are checked, bad arguments refused.
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "KxImgProc.h"
#include "image_fixture.h"

namespace {

using namespace kx::ryimgproc_test;

// A colourful page with a dark text-like block, so that every operation has
// something to change.
cv::Mat sample_page() {
  cv::Mat page(60, 80, CV_8UC3);
  // No channel passes 255, so the casts to uchar never wrap: the first reaches 150 + 79 = 229, the
  // second 190 + 39 = 229 and the third 200 + 49 = 249.
  for (int y = 0; y < page.rows; ++y)
    for (int x = 0; x < page.cols; ++x)
      page.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(150 + x), static_cast<uchar>(190 + y % 40),
                                           static_cast<uchar>(200 + (x + y) % 50));
  // The block covers columns 20 to 49 and rows 20 to 27, which lies wholly inside the ROI that the
  // first test sets on the page.
  cv::rectangle(page, cv::Rect(20, 20, 30, 8), cv::Scalar(30, 20, 10), cv::FILLED);
  return page;
}

// One row of the table below. The name only labels failures; run hands back the library's return
// code, where 0 is success.
struct operation {
  const char* name;
  // Runs on image (in place, or into dst when it is not null).
  std::function<int(KxImage image, KxImage dst)> run;
};

// Kept at namespace scope so that the captureless watermark lambda can pass its address.
const KxImgWatermarkFont kLatin{"DejaVuSans", 14, 1, 1, 1, 1};

// The fill rectangles count from the ROI's corner and have to fit its 54 x 42 pixels: 2 + 10 = 12
// across and 3 + 6 = 9 down.
const operation kOperations[] = {
    {"adjust colours", [](KxImage i, KxImage d) { return KxImgProc_ImageAdjustColors(i, d, 40, 20, 1.5f); }},
    {"binarise local mean", [](KxImage i, KxImage d) { return KxImgProc_ImageBinarization(i, d, 1, 128, 5, 3); }},
    {"binarise Otsu", [](KxImage i, KxImage d) { return KxImgProc_ImageBinarization(i, d, 2, 128, 0, 0); }},
    {"binarise adaptive", [](KxImage i, KxImage d) { return KxImgProc_ImageBinarization(i, d, 3, 128, 7, 5); }},
    {"binarise diffusion", [](KxImage i, KxImage d) { return KxImgProc_ImageBinarization(i, d, 5, 128, 0, 0); }},
    {"fill inside", [](KxImage i, KxImage d) { return KxImgProc_ImageDecontamination(i, d, 1, 2, 3, 10, 6, 0x00ff00); }},
    {"fill outside", [](KxImage i, KxImage d) { return KxImgProc_ImageDecontamination(i, d, 2, 2, 3, 10, 6, 0xff0000); }},
    {"fade background", [](KxImage i, KxImage d) { return KxImgProc_ImageFadeBkColor(i, d, nullptr); }},
    {"line", [](KxImage i, KxImage d) {
       // Drawing has no source and destination pair, so the line goes straight onto whichever
       // image is the target. Both end points lie outside the 80 x 60 page, which makes the call
       // depend on clipping at the ROI.
       return d ? KxImgProc_ImageDrawLine(d, -5, -5, 90, 70, 0x0000ff, 3, 1)
                : KxImgProc_ImageDrawLine(i, -5, -5, 90, 70, 0x0000ff, 3, 1);
     }},
    {"watermark", [](KxImage i, KxImage d) {
       // Position 10 takes the point as an offset, so -4, -6 starts the text box left of and above
       // the ROI and part of it must be clipped.
       return KxImgProc_AddImageWatermark(d ? d : i, "Wg", 0xc0000000, 10, -4, -6, &kLatin);
     }},
    {"auto crop", [](KxImage i, KxImage) {
       // The crop is returned as a new image, so the destination is ignored; the result is
       // destroyed here because the table's caller sees only the return code.
       KxImage out = nullptr;
       const int rc = KxImgProc_ImageAutoCrop(i, 1, 1, 1, nullptr, 0, 0, 0, 0, &out);
       KxBase_DestroyImage(out);
       return rc;
     }},
    {"blank check", [](KxImage i, KxImage) {
       // The verdict is dropped: for this row only the return code and the unchanged surroundings
       // matter.
       int blank = -1;
       return KxImgProc_ImageBlankCheck(i, nullptr, &blank);
     }},
};

// Each combination runs twice, first in place and then into a destination with its own ROI
// position and the opposite origin.
TEST(operations, touch_only_the_region_of_interest_on_every_type_and_origin) {
  const cv::Mat page = sample_page();
  for (const operation& op : kOperations) {
    for (uint32_t type : kAllTypes) {
      for (uint32_t origin : kAllOrigins) {
        // The same assertions serve every combination, so a failure is only traceable through this
        // label.
        SCOPED_TRACE(std::string(op.name) + " type " + std::to_string(type) + " origin " +
                     std::to_string(origin));
        image_ptr image = make_image(page, type, origin);
        // Right and bottom are exclusive: 61 - 7 = 54 wide and 47 - 5 = 42 high.
        set_roi(image.get(), 7, 5, 61, 47);
        const std::vector<uint8_t> before = raw_pixels(image.get());
        ASSERT_EQ(op.run(image.get(), nullptr), 0);
        EXPECT_EQ(changed_outside_roi(image.get(), before), 0);
        KxImageRoi roi{};
        // The operation must also hand the image back with its ROI as it was set; one horizontal
        // and one vertical edge are sampled.
        KxBase_GetImageROI(image.get(), &roi);
        EXPECT_EQ(roi.left, 7u);
        EXPECT_EQ(roi.bottom, 47u);

        // Into a separate destination of the same type and ROI size.
        image_ptr source = make_image(page, type, origin);
        // A fresh source is needed because the in-place run has already altered the first image.
        set_roi(source.get(), 7, 5, 61, 47);
        image_ptr dst = make_image(cv::Mat(50, 70, CV_8UC3, cv::Scalar(1, 2, 3)), type, origin == KXBASE_IMGORIGIN_TOP ? KXBASE_IMGORIGIN_BOTTOM : KXBASE_IMGORIGIN_TOP);
        // The size has to equal the source's, 57 - 3 = 54 by 44 - 2 = 42, or the call would be
        // refused; the offset differs, so mixing up the two ROIs' positions would show.
        set_roi(dst.get(), 3, 2, 57, 44);
        const std::vector<uint8_t> dst_before = raw_pixels(dst.get());
        ASSERT_EQ(op.run(source.get(), dst.get()), 0);
        EXPECT_EQ(changed_outside_roi(dst.get(), dst_before), 0);
      }
    }
  }
}

TEST(operations, refuse_a_destination_of_another_type_or_size) {
  const cv::Mat page = sample_page();
  for (uint32_t type : kAllTypes) {
    SCOPED_TRACE("type " + std::to_string(type));
    image_ptr src = make_image(page, type, KXBASE_IMGORIGIN_TOP);
    image_ptr narrow = make_image(page, type, KXBASE_IMGORIGIN_TOP);
    // 79 x 60, a single column short of the page's width, with the type still matching.
    set_roi(narrow.get(), 1, 0, 80, 60);
    // Picks a type that differs from the source's in every round, at the full page size, so that
    // type alone is the reason for refusal.
    image_ptr other = make_image(page, type == KXBASE_IMGTYPE_GRAY ? KXBASE_IMGTYPE_BGR : KXBASE_IMGTYPE_GRAY,
                                 KXBASE_IMGORIGIN_TOP);
    for (KxImage dst : {narrow.get(), other.get()}) {
      // Taken per destination and compared after the four calls, which shows that a refusal writes
      // nothing.
      const std::vector<uint8_t> before = raw_pixels(dst);
      EXPECT_EQ(KxImgProc_ImageAdjustColors(src.get(), dst, 10, 0, 1.f), KXBASE_ERR_NOTSUPPORT);
      EXPECT_EQ(KxImgProc_ImageBinarization(src.get(), dst, 2, 128, 0, 0), KXBASE_ERR_NOTSUPPORT);
      EXPECT_EQ(KxImgProc_ImageDecontamination(src.get(), dst, 1, 0, 0, 4, 4, 0), KXBASE_ERR_NOTSUPPORT);
      EXPECT_EQ(KxImgProc_ImageFadeBkColor(src.get(), dst, nullptr), KXBASE_ERR_NOTSUPPORT);
      EXPECT_EQ(raw_pixels(dst), before);
    }
    // Resize scales into a narrower ROI, but not into another type.
    EXPECT_EQ(KxImgProc_ResizeImage(src.get(), narrow.get(), 2), 0);
    EXPECT_EQ(KxImgProc_ResizeImage(src.get(), other.get(), 2), KXBASE_ERR_NOTSUPPORT);
  }
}

TEST(operations, refuse_bad_arguments_before_touching_pixels) {
  image_ptr image = make_image(sample_page(), KXBASE_IMGTYPE_BGR, KXBASE_IMGORIGIN_TOP);
  image_ptr second = make_image(sample_page(), KXBASE_IMGTYPE_BGR, KXBASE_IMGORIGIN_TOP);
  // Smaller than the 80 x 60 page on purpose: a fill 41 wide would still fit the page, so its
  // refusal shows that the limit is the ROI.
  set_roi(image.get(), 10, 10, 50, 40);  // 40 x 30
  const std::vector<uint8_t> before = raw_pixels(image.get());
  KxImage out = nullptr;
  int blank = 0;
  // The calls run in order while the array is built, before any result is checked. Some miss by
  // one pixel: left 1 plus width 40 ends at 41 of 40, and top 25 plus height 6 at 31 of 30.
  const int refused[] = {
      KxImgProc_ImageAdjustColors(nullptr, nullptr, 1, 1, 1.f),
      KxImgProc_ImageBinarization(nullptr, nullptr, 1, 128, 51, 41),
      KxImgProc_ImageBinarization(image.get(), nullptr, 0, 128, 51, 41),
      KxImgProc_ImageBinarization(image.get(), nullptr, 6, 128, 51, 41),
      KxImgProc_ImageBinarization(image.get(), nullptr, 3, 128, 4, 5),  // even block
      KxImgProc_ImageBinarization(image.get(), nullptr, 1, 128, 0, 5),
      KxImgProc_ImageAutoCrop(nullptr, 1, 1, 1, nullptr, 0, 0, 0, 0, &out),
      KxImgProc_ImageAutoCrop(image.get(), 1, 1, 1, nullptr, 0, 0, 0, 0, nullptr),
      KxImgProc_ImageAutoCrop(image.get(), 1, 1, 1, nullptr, 0, 0, 7, 0, &out),
      KxImgProc_ImageAutoCrop(image.get(), 1, 1, 1, nullptr, 0, 0, 0, 3, &out),
      KxImgProc_ImageBlankCheck(nullptr, nullptr, &blank),
      KxImgProc_ImageBlankCheck(image.get(), nullptr, nullptr),
      KxImgProc_ImageDecontamination(nullptr, nullptr, 1, 0, 0, 1, 1, 0),
      KxImgProc_ImageDecontamination(image.get(), nullptr, 3, 0, 0, 1, 1, 0),
      KxImgProc_ImageDecontamination(image.get(), nullptr, 1, 0, 0, 0, 1, 0),
      KxImgProc_ImageDecontamination(image.get(), nullptr, 1, 0, 0, 41, 1, 0),
      KxImgProc_ImageDecontamination(image.get(), nullptr, 1, 1, 0, 40, 1, 0),
      KxImgProc_ImageDecontamination(image.get(), nullptr, 1, 0, 25, 1, 6, 0),
      KxImgProc_ImageDecontamination(image.get(), nullptr, 2, -1, 0, 5, 5, 0),
      KxImgProc_ImageDecontamination(image.get(), nullptr, 2, 0, -3, 5, 5, 0),
      KxImgProc_ImageDecontamination(image.get(), nullptr, 2, 5, 5, -2, 5, 0),
      KxImgProc_ImageDrawLine(nullptr, 0, 0, 5, 5, 0, 1, 1),
      KxImgProc_ImageDrawLine(image.get(), 0, 0, 5, 5, 0, 0, 1),
      KxImgProc_ImageDrawLine(image.get(), 0, 0, 5, 5, 0, -2, 1),
      KxImgProc_ImageDrawLine(image.get(), 0, 0, 5, 5, 0, 1, 3),
      KxImgProc_AddImageWatermark(nullptr, "a", 0, 1, 0, 0, nullptr),
      KxImgProc_AddImageWatermark(image.get(), nullptr, 0, 1, 0, 0, nullptr),
      KxImgProc_AddImageWatermark(image.get(), "", 0, 1, 0, 0, nullptr),
      KxImgProc_AddImageWatermark(image.get(), "a", 0, 0, 0, 0, nullptr),
      KxImgProc_AddImageWatermark(image.get(), "a", 0, 11, 0, 0, nullptr),
      KxImgProc_ImageFadeBkColor(nullptr, nullptr, nullptr),
      KxImgProc_ResizeImage(nullptr, image.get(), 1),
      KxImgProc_ResizeImage(image.get(), nullptr, 1),
      KxImgProc_ResizeImage(image.get(), image.get(), 1),
      KxImgProc_ResizeImage(image.get(), second.get(), 3),
  };
  // The case number is the row counted from 0, so case 4 is the even block.
  for (size_t i = 0; i < sizeof refused / sizeof refused[0]; ++i)
    EXPECT_EQ(refused[i], KXBASE_ERR_INVALIDARG) << "case " << i;
  // One snapshot serves the whole list. The accepted fill has to stay below this check, since it
  // may change pixels.
  EXPECT_EQ(raw_pixels(image.get()), before);
  EXPECT_EQ(out, nullptr);
  // The rectangle may end exactly at the ROI's edge.
  EXPECT_EQ(KxImgProc_ImageDecontamination(image.get(), nullptr, 1, 30, 24, 10, 6, 0), 0);
}

}  // namespace
