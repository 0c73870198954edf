// Tests of the adjustment pixel work: adjusted copies, "Enhance Text" and the scaled preview copy.
#include <gtest/gtest.h>

#include <set>

#include "editor/page_adjust.h"
#include "editor_test_util.h"

namespace {

using namespace edittest;

// Checks adjustedCopy and previewCopy by reading the raw bytes or the KxImageInfo of their
// results. The set built here holds the distinct byte values of an image, so a picture reduced to
// two levels shows as exactly {0, 255}. The page comes from samplePage or makeImage, and the
// copies are held in OwnedImage, whose truth value tells whether a copy was made.
std::set<uint8_t> values(KxImage image) {
  const QByteArray bytes = pixelBytes(image);
  return std::set<uint8_t>(bytes.begin(), bytes.end());
}

TEST(AdjustedCopy, EnhanceTextLeavesTwoLevelsInThePagesOwnType) {
  for (uint32_t type : {KXBASE_IMGTYPE_RGB, KXBASE_IMGTYPE_GRAY, KXBASE_IMGTYPE_BGRA}) {
    SCOPED_TRACE(type);
    // The bytes kept in before serve twice: the plain copy must differ from them, and the page
    // must still equal them after both calls.
    ImagePtr page = samplePage(300, 200, type);
    const QByteArray before = pixelBytes(page.get());
    OwnedImage plain = adjustedCopy(page.get(), 40, 10, 0.8, false);
    ASSERT_TRUE(plain);
    // A plain adjustment keeps many tones. Without this check, a copy that was always binarised
    // would pass the test as well.
    EXPECT_GT(values(plain.get()).size(), 20u);
    EXPECT_NE(pixelBytes(plain.get()), before);

    OwnedImage enhanced = adjustedCopy(page.get(), 40, 10, 0.8, true);
    ASSERT_TRUE(enhanced);
    EXPECT_EQ(infoOf(enhanced.get()).type, type);
    const std::set<uint8_t> levels = values(enhanced.get());
    if (type == KXBASE_IMGTYPE_BGRA) {
      // The fourth byte is carried, not binarised: look at the colour bytes.
      const QByteArray bytes = pixelBytes(enhanced.get());
      std::set<uint8_t> colour;
      for (int i = 0; i < bytes.size(); ++i)
        if (i % 4 != 3) colour.insert(uint8_t(bytes[i]));
      EXPECT_EQ(colour, std::set<uint8_t>({0, 255}));
    } else {
      EXPECT_EQ(levels, std::set<uint8_t>({0, 255}));
    }
    // The page itself is untouched.
    EXPECT_EQ(pixelBytes(page.get()), before);
  }
}

TEST(AdjustedCopy, DefaultSettingsGiveThePageBack) {
  ImagePtr page = samplePage(64, 48);
  OwnedImage same = adjustedCopy(page.get(), 0, 0, 1.0);
  ASSERT_TRUE(same);
  EXPECT_EQ(pixelBytes(same.get()), pixelBytes(page.get()));
  EXPECT_FALSE(adjustedCopy(nullptr, 0, 0, 1.0));
}

TEST(PreviewCopy, FitsTheLongerSideAndKeepsTypeAndOrigin) {
  // The longer side becomes max and the other follows, rounded: 2480 * 1024 / 3508 = 723.9 gives
  // 724, and 1000 * 1024 / 3000 = 341.3 gives 341. The 5000 x 3 row guards the thin case, where
  // 0.6 must become 1 and not 0.
  const struct {
    int w, h, max;
    uint32_t type, origin;
    int wantW, wantH;
  } rows[] = {
      {2480, 3508, 1024, KXBASE_IMGTYPE_RGB, KXBASE_IMGORIGIN_TOP, 724, 1024},
      {3000, 1000, 1024, KXBASE_IMGTYPE_GRAY, KXBASE_IMGORIGIN_BOTTOM, 1024, 341},
      {800, 600, 1024, KXBASE_IMGTYPE_BGR, KXBASE_IMGORIGIN_TOP, 800, 600},  // fits already
      {2000, 2000, 1000, KXBASE_IMGTYPE_BINARY, KXBASE_IMGORIGIN_TOP, 1000, 1000},
      {5000, 3, 1024, KXBASE_IMGTYPE_RGBA, KXBASE_IMGORIGIN_TOP, 1024, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.w);
    ImagePtr page = makeImage(row.w, row.h, row.type, row.origin);
    OwnedImage preview = previewCopy(page.get(), row.max);
    ASSERT_TRUE(preview);
    const KxImageInfo info = infoOf(preview.get());
    EXPECT_EQ(int(info.width), row.wantW);
    EXPECT_EQ(int(info.height), row.wantH);
    EXPECT_EQ(info.type, row.type);
    EXPECT_EQ(info.origin, row.origin);
  }
}

TEST(PreviewCopy, ABottomUpPageStaysUpright) {
  // Dark top half, light bottom half, stored bottom-up.
  ImagePtr page = makeImage(400, 400, KXBASE_IMGTYPE_GRAY, KXBASE_IMGORIGIN_BOTTOM);
  const KxImageInfo info = infoOf(page.get());
  // Buffer rows 0 to 199 are the bottom of the picture here. Rows are widthStep bytes apart, which
  // need not equal the 400 pixel bytes written.
  for (uint32_t row = 0; row < 400; ++row)
    memset(dataOf(page.get()) + row * info.widthStep, row < 200 ? 250 : 10, 400);
  OwnedImage preview = previewCopy(page.get(), 100);
  ASSERT_TRUE(preview);
  const KxImageInfo small = infoOf(preview.get());
  const uint8_t* data = dataOf(preview.get());
  EXPECT_EQ(data[(small.height - 1) * small.widthStep], 10);  // buffer's last row = the top
  EXPECT_EQ(data[0], 250);
}

}  // namespace
