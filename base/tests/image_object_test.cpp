/*
 * Checks the in-memory image object: creation, wrapping of caller buffers, regions, resolution,
 * conversion between types, and copying or cloning. Types 1 to 6 are binary, gray, BGR, RGB, BGRA
 * and RGBA, while origin 1 stores the top row first and origin 2 the bottom row first. Copy and
 * clone work on the current region, not the whole image, whereas PixelAt and SetPixel address the
 * whole image from its top left. Raw handles from the create and clone calls must be destroyed by
 * the test, and ImagePtr does so for those it holds.
 */
#include "KxBase.h"
#include "image_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

// An allocation that cannot be had must come back as null (result 2) in the
// sanitizer build too.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  // AddressSanitizer normally aborts on a request it cannot meet. The last create in
  // ArgumentErrors asks for 2^30 bytes a row times 2^31 - 1 rows, and needs a null result to reach
  // the out-of-memory answer.
  return "allocator_may_return_null=1";
}

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ImageCreate, WidthStepByType) {
  // Rows are rounded up to whole bytes and then to a multiple of four: 33 binary pixels take 5
  // bytes and so 8, 10 gray ones 12, and 10 BGR ones 30 bytes and so 32.
  struct Case {
    uint32_t width, type, step;
  } cases[] = {{1, 1, 4}, {33, 1, 8}, {10, 2, 12}, {10, 3, 32}, {10, 4, 32}, {10, 5, 40}, {10, 6, 40}, {3, 2, 4}};
  for (const Case& c : cases) {
    ImagePtr image = MakeImage(c.width, 2, c.type, 1);
    ASSERT_TRUE(image);
    KxImageInfo info = InfoOf(image.get());
    EXPECT_EQ(info.widthStep, c.step) << "width " << c.width << " type " << c.type;
    KxImageRoi roi{};
    EXPECT_EQ(KxBase_GetImageROI(image.get(), &roi), KXBASE_ERR_OK);
    // The region of a new image covers all of it, with right and bottom one past the last pixel.
    EXPECT_EQ(roi.right, c.width);
    EXPECT_EQ(roi.bottom, 2u);
    uint32_t x = 0, y = 0;
    EXPECT_EQ(KxBase_GetImageDpi(image.get(), &x, &y), KXBASE_ERR_OK);
    EXPECT_EQ(x, 96u);
    EXPECT_EQ(y, 96u);
  }
}

TEST(ImageCreate, ArgumentErrors) {
  KxImage image = nullptr;
  // The wide cases also catch 32-bit arithmetic: 0x20000000 * 4 is exactly 2^31, and 0xFFFFFFFF *
  // 3 does not fit in 32 bits. The last case takes only 2^29 bytes a row at one bit per pixel and
  // is refused as well.
  struct Case {
    uint32_t width, height, type, origin;
  } bad[] = {{0, 1, 2, 1}, {1, 0, 2, 1}, {1, 1, 0, 1}, {1, 1, 7, 1}, {1, 1, 2, 0}, {1, 1, 2, 3},
             // rows that reach 2^31 bytes cannot be held
             {0x20000000u, 1, 5, 1}, {0xFFFFFFFFu, 1, 3, 1}, {0xFFFFFFFFu, 1, 1, 1}};
  for (const Case& c : bad)
    EXPECT_EQ(KxBase_CreateImage(c.width, c.height, c.type, c.origin, &image), KXBASE_ERR_INVALIDARG)
        << c.width << "x" << c.height << " type " << c.type << " origin " << c.origin;
  EXPECT_EQ(KxBase_CreateImage(1, 1, 2, 1, nullptr), KXBASE_ERR_INVALIDARG);
  // Fits the row rule but not the memory.
  EXPECT_EQ(KxBase_CreateImage(0x10000000u, 0x7FFFFFFFu, 5, 1, &image), KXBASE_ERR_OUTOFMEMORY);
}

TEST(ImageCreate, NullHandlesAreRefused) {
  KxImageInfo info{};
  KxImageRoi roi{0, 0, 1, 1};
  uint8_t* data = nullptr;
  uint32_t x, y;
  EXPECT_EQ(KxBase_DestroyImage(nullptr), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxBase_GetImageInfo(nullptr, &info), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxBase_GetImageData(nullptr, &data), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxBase_GetImageROI(nullptr, &roi), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxBase_SetImageROI(nullptr, &roi), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxBase_ResetImageROI(nullptr), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxBase_GetImageDpi(nullptr, &x, &y), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxBase_SetImageDpi(nullptr, 1, 1), KXBASE_ERR_INVALIDARG);
  // With a valid handle, the other pointers are now the missing ones. The resolution call needs
  // both outputs, so one null among them is enough to refuse it.
  ImagePtr image = MakeImage(4, 4, 2, 1);
  EXPECT_EQ(KxBase_GetImageInfo(image.get(), nullptr), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxBase_GetImageDpi(image.get(), &x, nullptr), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxBase_SetImageROI(image.get(), nullptr), KXBASE_ERR_INVALIDARG);
}

TEST(ImageRoi, OnlyValidRegionsAreTaken) {
  ImagePtr image = MakeImage(10, 8, 3, 1);
  const KxImageRoi good{2, 1, 10, 8};
  ASSERT_EQ(KxBase_SetImageROI(image.get(), &good), KXBASE_ERR_OK);
  // In order: no width, right edge past the image, no height, bottom edge past the image, and left
  // beyond right. Each refusal must leave the region set before it in force.
  for (KxImageRoi bad : {KxImageRoi{3, 0, 3, 8}, KxImageRoi{0, 0, 11, 8}, KxImageRoi{0, 2, 10, 2},
                         KxImageRoi{0, 0, 10, 9}, KxImageRoi{5, 0, 4, 8}}) {
    EXPECT_EQ(KxBase_SetImageROI(image.get(), &bad), KXBASE_ERR_INVALIDARG);
    KxImageRoi now{};
    KxBase_GetImageROI(image.get(), &now);
    EXPECT_EQ(std::memcmp(&now, &good, sizeof now), 0);
  }
  EXPECT_EQ(KxBase_ResetImageROI(image.get()), KXBASE_ERR_OK);
  KxImageRoi now{};
  KxBase_GetImageROI(image.get(), &now);
  EXPECT_EQ(now.left, 0u);
  EXPECT_EQ(now.right, 10u);
  // Resolution is stored as given, zero included. The variables below start at 1 so that a 0 must
  // come from the call.
  EXPECT_EQ(KxBase_SetImageDpi(image.get(), 0, 1200), KXBASE_ERR_OK);
  uint32_t x = 1, y = 1;
  KxBase_GetImageDpi(image.get(), &x, &y);
  EXPECT_EQ(x, 0u);
  EXPECT_EQ(y, 1200u);
}

TEST(ImageConvert, WeightsAndThreshold) {
  ImagePtr bgr = MakeImage(1, 1, 3, 1), rgb = MakeImage(1, 1, 4, 1);
  SetPixel(bgr.get(), 0, 0, {10, 20, 30});
  SetPixel(rgb.get(), 0, 0, {10, 20, 30});
  KxImage gray = nullptr;
  ASSERT_EQ(KxBase_CloneImage(bgr.get(), 2, 0, &gray), KXBASE_ERR_OK);
  // Gray is (30 * B + 150 * G + 76 * R) / 256, cut off: 300 + 3000 + 2280 = 5580 gives 21. The
  // same bytes read as R, G, B give 900 + 3000 + 760 = 4660 and thus 18.
  EXPECT_EQ(PixelAt(gray, 0, 0), Bytes{21});
  KxBase_DestroyImage(gray);
  ASSERT_EQ(KxBase_CloneImage(rgb.get(), 2, 0, &gray), KXBASE_ERR_OK);
  EXPECT_EQ(PixelAt(gray, 0, 0), Bytes{18});
  KxBase_DestroyImage(gray);

  ImagePtr g = MakeImage(2, 1, 2, 1);
  // The two values sit on either side of the threshold: 128 and above becomes 1, which turns into
  // 255 in each channel on the way back.
  SetPixel(g.get(), 0, 0, {127});
  SetPixel(g.get(), 1, 0, {128});
  KxImage bin = nullptr;
  ASSERT_EQ(KxBase_CloneImage(g.get(), 1, 0, &bin), KXBASE_ERR_OK);
  EXPECT_EQ(PixelAt(bin, 0, 0), Bytes{0});
  EXPECT_EQ(PixelAt(bin, 1, 0), Bytes{1});
  KxImage back = nullptr;
  ASSERT_EQ(KxBase_CloneImage(bin, 3, 0, &back), KXBASE_ERR_OK);
  EXPECT_EQ(PixelAt(back, 0, 0), (Bytes{0, 0, 0}));
  EXPECT_EQ(PixelAt(back, 1, 0), (Bytes{255, 255, 255}));
  KxBase_DestroyImage(back);
  KxBase_DestroyImage(bin);

  // Colour to binary: 30*B + 150*G + 76*R against 32768.
  ImagePtr c = MakeImage(2, 1, 5, 1);
  SetPixel(c.get(), 0, 0, {0, 218, 0, 0});  // 32700
  SetPixel(c.get(), 1, 0, {0, 219, 0, 0});  // 32850
  // 32768 is 128 * 256, so the rule matches the gray threshold. The first sum is 127.7 in gray
  // terms and must stay 0, which it would not if gray were rounded to 128 first.
  ASSERT_EQ(KxBase_CloneImage(c.get(), 1, 0, &bin), KXBASE_ERR_OK);
  EXPECT_EQ(PixelAt(bin, 0, 0), Bytes{0});
  EXPECT_EQ(PixelAt(bin, 1, 0), Bytes{1});
  KxBase_DestroyImage(bin);
}

TEST(ImageConvert, FourthByteKeptOrCopied) {
  ImagePtr bgr = MakeImage(2, 1, 3, 1), dst = MakeImage(2, 1, 5, 2), bgra = MakeImage(2, 1, 5, 1);
  SetPixel(bgr.get(), 0, 0, {1, 2, 3});
  SetPixel(dst.get(), 0, 0, {9, 9, 9, 77});
  // A three-byte source has no fourth byte to give, so the copy leaves the target's 77 alone. A
  // four-byte source, as in the next copy, replaces it.
  ASSERT_EQ(KxBase_CopyImage(bgr.get(), dst.get()), KXBASE_ERR_OK);
  EXPECT_EQ(PixelAt(dst.get(), 0, 0), (Bytes{1, 2, 3, 77}));
  SetPixel(bgra.get(), 0, 0, {4, 5, 6, 7});
  ASSERT_EQ(KxBase_CopyImage(bgra.get(), dst.get()), KXBASE_ERR_OK);
  EXPECT_EQ(PixelAt(dst.get(), 0, 0), (Bytes{4, 5, 6, 7}));
  ImagePtr rgba = MakeImage(2, 1, 6, 1);
  SetPixel(rgba.get(), 0, 0, {0, 0, 0, 99});
  ASSERT_EQ(KxBase_CopyImage(bgr.get(), rgba.get()), KXBASE_ERR_OK);
  EXPECT_EQ(PixelAt(rgba.get(), 0, 0), (Bytes{3, 2, 1, 99}));
}

TEST(ImageClone, RegionTypeOriginAndDpi) {
  ImagePtr src = MakeImage(100, 50, 2, 2);
  std::mt19937 rng(1);
  FillRandom(src.get(), rng);
  KxImageRoi roi{10, 10, 30, 20};
  KxBase_SetImageROI(src.get(), &roi);
  KxBase_SetImageDpi(src.get(), 200, 300);
  KxImage clone = nullptr;
  // Zero for type and origin keeps those of the source. The clone has the size of the region, 30 -
  // 10 by 20 - 10, and takes over the resolution.
  ASSERT_EQ(KxBase_CloneImage(src.get(), 0, 0, &clone), KXBASE_ERR_OK);
  KxImageInfo info = InfoOf(clone);
  EXPECT_EQ(info.width, 20u);
  EXPECT_EQ(info.height, 10u);
  EXPECT_EQ(info.type, 2u);
  EXPECT_EQ(info.origin, 2u);
  uint32_t x, y;
  KxBase_GetImageDpi(clone, &x, &y);
  EXPECT_EQ(x, 200u);
  EXPECT_EQ(y, 300u);
  for (uint32_t yy = 0; yy < 10; ++yy)
    for (uint32_t xx = 0; xx < 20; ++xx) ASSERT_EQ(PixelAt(clone, xx, yy), PixelAt(src.get(), xx + 10, yy + 10));
  KxBase_DestroyImage(clone);
  KxImage bad = nullptr;
  EXPECT_EQ(KxBase_CloneImage(src.get(), 7, 0, &bad), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxBase_CloneImage(nullptr, 0, 0, &bad), KXBASE_ERR_INVALIDARG);
}

TEST(ImageClone, OtherOriginReversesRowsInMemory) {
  ImagePtr src = MakeImage(4, 3, 2, 2);
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 4; ++x) SetPixel(src.get(), x, y, {static_cast<uint8_t>(10 * y + x)});
  KxImage top = nullptr;
  ASSERT_EQ(KxBase_CloneImage(src.get(), 0, 1, &top), KXBASE_ERR_OK);
  // The raw pointers show the memory order that PixelAt hides. Rows are 4 bytes, so 2 * 4 is the
  // start of the third and last one.
  uint8_t *s = nullptr, *d = nullptr;
  KxBase_GetImageData(src.get(), &s);
  KxBase_GetImageData(top, &d);
  EXPECT_EQ(std::memcmp(d, s + 2 * 4, 4), 0);  // first row of the clone = last of the source
  EXPECT_EQ(std::memcmp(d + 2 * 4, s, 4), 0);
  EXPECT_TRUE(SamePixels(src.get(), top));
  KxBase_DestroyImage(top);
}

TEST(ImageClone, RoundTripsKeepPixels) {
  std::mt19937 rng(7);
  for (uint32_t origin : {1u, 2u}) {
    ImagePtr bgr = MakeImage(13, 5, 3, origin);
    FillRandom(bgr.get(), rng);
    KxImage rgb = nullptr, bgra = nullptr, back = nullptr;
    // The expression 3 - origin swaps 1 and 2, so each conversion here also reverses the rows. The
    // 13-pixel width adds row padding that must not leak into the pixels.
    ASSERT_EQ(KxBase_CloneImage(bgr.get(), 4, 3 - origin, &rgb), KXBASE_ERR_OK);
    EXPECT_EQ(PixelAt(rgb, 3, 2)[0], PixelAt(bgr.get(), 3, 2)[2]);
    ASSERT_EQ(KxBase_CloneImage(rgb, 5, 0, &bgra), KXBASE_ERR_OK);
    ASSERT_EQ(KxBase_CloneImage(bgra, 3, origin, &back), KXBASE_ERR_OK);
    EXPECT_TRUE(SamePixels(bgr.get(), back));
    KxBase_DestroyImage(rgb);
    KxBase_DestroyImage(bgra);
    KxBase_DestroyImage(back);

    ImagePtr gray = MakeImage(13, 5, 2, origin);
    FillRandom(gray.get(), rng);
    KxImage colour = nullptr, gray2 = nullptr;
    ASSERT_EQ(KxBase_CloneImage(gray.get(), 3, 3 - origin, &colour), KXBASE_ERR_OK);
    ASSERT_EQ(KxBase_CloneImage(colour, 2, origin, &gray2), KXBASE_ERR_OK);
    // Gray survives the trip through colour exactly because the weights add up to 256: for 200,
    // 256 * 200 / 256 is 200 again.
    EXPECT_TRUE(SamePixels(gray.get(), gray2));
    KxBase_DestroyImage(colour);
    KxBase_DestroyImage(gray2);
  }
}

// Into binary regions at any bit position: the bits outside stay as they were.
TEST(ImageCopy, BinaryRegionsAtOtherBitOffsets) {
  struct Case {
    // The pairs mix equal and unequal bit offsets within a byte, and whole-byte starts. The
    // regions are 21 pixels wide, so even those starting on a byte boundary end inside a byte.
    uint32_t srcType, srcLeft, dstLeft;
  } cases[] = {{1, 3, 6}, {1, 8, 16}, {2, 0, 8}, {3, 5, 16}, {2, 1, 3}};
  std::mt19937 rng(3);
  for (const Case& c : cases) {
    ImagePtr src = MakeImage(40, 6, c.srcType, 1), dst = MakeImage(48, 6, 1, 2);
    FillRandom(src.get(), rng);
    uint8_t* d = nullptr;
    KxBase_GetImageData(dst.get(), &d);
    // The alternating pattern 10100101 fills the target first, so both wrongly set and wrongly
    // cleared bits outside the region show up.
    std::memset(d, 0xA5, InfoOf(dst.get()).widthStep * 6);
    // Source rows 1 to 4 go to target rows 2 to 5, which is why the check below reads the source
    // at y - 1.
    KxImageRoi sr{c.srcLeft, 1, c.srcLeft + 21, 5}, dr{c.dstLeft, 2, c.dstLeft + 21, 6};
    KxBase_SetImageROI(src.get(), &sr);
    KxBase_SetImageROI(dst.get(), &dr);
    ASSERT_EQ(KxBase_CopyImage(src.get(), dst.get()), KXBASE_ERR_OK);
    for (uint32_t y = 0; y < 6; ++y)
      for (uint32_t x = 0; x < 48; ++x) {
        // The leftmost pixel is the highest bit of its byte: x = 0 reads 1 and x = 1 reads 0 from
        // 0xA5.
        uint8_t want = (0xA5 >> (7 - x % 8)) & 1;
        if (x >= c.dstLeft && x < c.dstLeft + 21 && y >= 2) {
          Bytes p = PixelAt(src.get(), x - c.dstLeft + c.srcLeft, y - 1);
          // Works out the expected bit from the source alone: the bit itself, gray against 128, or
          // the weighted colour sum against 32768.
          want = c.srcType == 1 ? p[0] : c.srcType == 2 ? p[0] >= 128 : 30 * p[0] + 150 * p[1] + 76 * p[2] >= 32768;
        }
        ASSERT_EQ(PixelAt(dst.get(), x, y)[0], want) << "type " << c.srcType << " at " << x << "," << y;
      }
  }
}

TEST(ImageCopy, SizeAndSameImageErrors) {
  ImagePtr a = MakeImage(10, 5, 3, 1), b = MakeImage(10, 6, 2, 1);
  EXPECT_EQ(KxBase_CopyImage(a.get(), b.get()), KXBASE_ERR_NOTSUPPORT);
  EXPECT_EQ(KxBase_CopyImage(a.get(), a.get()), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxBase_CopyImage(nullptr, a.get()), KXBASE_ERR_INVALIDARG);
  KxImageRoi r{0, 0, 10, 5};
  // Cutting the target's region to five rows makes the sizes agree, so the copy refused above now
  // succeeds. It is the regions that are compared, not the images.
  KxBase_SetImageROI(b.get(), &r);
  SetPixel(a.get(), 1, 1, {10, 20, 30});
  EXPECT_EQ(KxBase_CopyImage(a.get(), b.get()), KXBASE_ERR_OK);
  EXPECT_EQ(PixelAt(b.get(), 1, 1), Bytes{21});
}

TEST(ImageWrap, CallerBufferRules) {
  std::vector<uint8_t> buf(5 * 7 + 1, 0x11);
  KxImageInfo info{5, 7, 3, 14, 1};  // one byte short of 15
  KxImage image = nullptr;
  EXPECT_EQ(KxBase_CreateImageWithData(buf.data(), &info, &image), KXBASE_ERR_INVALIDARG);
  info.widthStep = 5 * 3;  // unaligned but enough
  // This may move the vector's storage, so it must come before the image is made, which goes on
  // pointing into the buffer.
  buf.assign(15 * 7, 0x11);
  ASSERT_EQ(KxBase_CreateImageWithData(buf.data(), &info, &image), KXBASE_ERR_OK);
  uint8_t* data = nullptr;
  KxBase_GetImageData(image, &data);
  EXPECT_EQ(data, buf.data());
  // Starts as a non-null value so that the null below must have been stored by the call. A wrapped
  // buffer has no bitmap handle.
  HBITMAP bm = reinterpret_cast<HBITMAP>(1);
  EXPECT_EQ(KxBase_GetHBITMAPOfImage(image, &bm), KXBASE_ERR_OK);
  EXPECT_EQ(bm, nullptr);
  EXPECT_EQ(KxBase_DestroyImage(image), KXBASE_ERR_OK);
  EXPECT_EQ(buf[0], 0x11);  // still ours and alive (ASan would object otherwise)

  // The last entry needs 0xFFFFFFFF * 4 bytes a row. In 32 bits that wraps to 0xFFFFFFFC, which
  // would seem to fit the given step, so the check has to use a wider product.
  for (KxImageInfo bad : {KxImageInfo{0, 7, 3, 15, 1}, KxImageInfo{5, 7, 0, 15, 1}, KxImageInfo{5, 7, 3, 15, 0},
                          KxImageInfo{0xFFFFFFFFu, 1, 5, 0xFFFFFFFFu, 1}})
    EXPECT_EQ(KxBase_CreateImageWithData(buf.data(), &bad, &image), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxBase_CreateImageWithData(nullptr, &info, &image), KXBASE_ERR_INVALIDARG);
}

TEST(ImageFromData, RegionAndDefaults) {
  std::vector<uint8_t> buf(6 * 4);
  for (size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<uint8_t>(i);
  KxImageInfo info{6, 4, 2, 6, 2};
  KxImageRoi over{0, 0, 7, 4};
  KxImage image = nullptr;
  EXPECT_EQ(KxBase_CreateImageFromData(buf.data(), &info, &over, 0, 0, &image), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxBase_CreateImageFromData(buf.data(), &info, nullptr, 0, 0, nullptr), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxBase_CreateImageFromData(buf.data(), &info, nullptr, 9, 0, &image), KXBASE_ERR_INVALIDARG);
  // Type 0 keeps gray while origin 1 asks for the rows to be reversed. KxImageInfo carries no
  // resolution, so the result has the default 96.
  ASSERT_EQ(KxBase_CreateImageFromData(buf.data(), &info, nullptr, 0, 1, &image), KXBASE_ERR_OK);
  KxImageInfo got = InfoOf(image);
  EXPECT_EQ(got.width, 6u);
  EXPECT_EQ(got.type, 2u);
  EXPECT_EQ(got.origin, 1u);
  EXPECT_EQ(PixelAt(image, 1, 0), Bytes{19});  // origin 2: top row is the last in the buffer
  uint32_t x, y;
  KxBase_GetImageDpi(image, &x, &y);
  EXPECT_EQ(x, 96u);
  KxBase_DestroyImage(image);
  // Two pixels of the second row from the top. With the bottom row first and 6 bytes a row, that
  // row starts at 2 * 6 = 12, so the pixel at x = 1 holds 13, repeated in all three channels.
  KxImageRoi part{1, 1, 3, 2};
  ASSERT_EQ(KxBase_CreateImageFromData(buf.data(), &info, &part, 3, 0, &image), KXBASE_ERR_OK);
  got = InfoOf(image);
  EXPECT_EQ(got.width, 2u);
  EXPECT_EQ(got.height, 1u);
  EXPECT_EQ(got.origin, 2u);
  EXPECT_EQ(PixelAt(image, 0, 0), (Bytes{13, 13, 13}));
  KxBase_DestroyImage(image);
}

}  // namespace
