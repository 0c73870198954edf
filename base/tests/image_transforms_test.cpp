/*
 * Checks the library's image transforms by their results: small hand-written examples, a per-pixel
 * model, algebraic identities and error codes. The model is a table that maps a destination pixel
 * back to its source pixel, and the larger tests walk the destination and look up what should be
 * there. Random content comes from fixed seeds, so a failure repeats. Regions are set before a
 * transform, while pixels are read in coordinates of the whole image, so the tests add the region
 * offsets themselves.
 */
#include "KxBase.h"
#include "image_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Transform = int (*)(KxImage, KxImage);

// One transform with its model. When swapped is true, the destination of a w x h source must be h
// wide and w high.
struct Named {
  const char* name;
  Transform fn;
  bool swapped;
  // Source pixel of destination (x, y) for a source region w x h.
  std::function<void(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t* sx, uint32_t* sy)> from;
};

// The mappings run backwards, from destination to source, so that each destination pixel has
// exactly one expected value. For RotateLeft with w = 3, destination (0, 0) comes from source (2,
// 0): the top right corner moves to the top left.
const std::vector<Named>& AllGeometric() {
  static const std::vector<Named> all = {
      {"Flip", KxBase_ImageFlip, false, [](uint32_t x, uint32_t y, uint32_t, uint32_t h, uint32_t* sx, uint32_t* sy) { *sx = x; *sy = h - 1 - y; }},
      {"Mirror", KxBase_ImageMirror, false, [](uint32_t x, uint32_t y, uint32_t w, uint32_t, uint32_t* sx, uint32_t* sy) { *sx = w - 1 - x; *sy = y; }},
      {"Rotate180", KxBase_ImageRotate180, false, [](uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t* sx, uint32_t* sy) { *sx = w - 1 - x; *sy = h - 1 - y; }},
      {"RotateLeft", KxBase_ImageRotateLeft, true, [](uint32_t x, uint32_t y, uint32_t w, uint32_t, uint32_t* sx, uint32_t* sy) { *sx = w - 1 - y; *sy = x; }},
      {"RotateRight", KxBase_ImageRotateRight, true, [](uint32_t x, uint32_t y, uint32_t, uint32_t h, uint32_t* sx, uint32_t* sy) { *sx = y; *sy = h - 1 - x; }},
      {"RotateLeftMirror", KxBase_ImageRotateLeftMirror, true, [](uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t* sx, uint32_t* sy) { *sx = w - 1 - y; *sy = h - 1 - x; }},
      {"RotateRightMirror", KxBase_ImageRotateRightMirror, true, [](uint32_t x, uint32_t y, uint32_t, uint32_t, uint32_t* sx, uint32_t* sy) { *sx = y; *sy = x; }},
  };
  return all;
}

// The region is left, top, right, bottom, with right and bottom exclusive. It is taken by value so
// callers can pass a braced list. A failed ASSERT leaves only this helper, not the calling test.
void SetRoi(KxImage image, KxImageRoi roi) { ASSERT_EQ(KxBase_SetImageROI(image, &roi), KXBASE_ERR_OK); }

TEST(ImageTransforms, ThreeByTwoExample) {
  // a b c / d e f as gray values 1..6
  ImagePtr src = MakeImage(3, 2, 2, 1);
  // i = 4 lands at column 1, row 1 with value 5.
  for (uint8_t i = 0; i < 6; ++i) SetPixel(src.get(), i % 3, i / 3, {static_cast<uint8_t>(i + 1)});
  // A left turn makes the last column, 3 6, the first row, then 2 5, then 1 4. The right turn
  // starts with the first column read upwards, 4 1.
  struct Case {
    Transform fn;
    Bytes rows;  // 2 x 3 result, row by row
  } cases[] = {{KxBase_ImageRotateLeft, {3, 6, 2, 5, 1, 4}},
               {KxBase_ImageRotateRight, {4, 1, 5, 2, 6, 3}},
               {KxBase_ImageRotateLeftMirror, {6, 3, 5, 2, 4, 1}},
               {KxBase_ImageRotateRightMirror, {1, 4, 2, 5, 3, 6}}};
  for (const Case& c : cases) {
    // The destination has the other origin than the source, so a result that is right in memory
    // order only would fail.
    ImagePtr dst = MakeImage(2, 3, 2, 2);
    ASSERT_EQ(c.fn(src.get(), dst.get()), KXBASE_ERR_OK);
    Bytes got;
    for (uint32_t y = 0; y < 3; ++y)
      for (uint32_t x = 0; x < 2; ++x) got.push_back(PixelAt(dst.get(), x, y)[0]);
    EXPECT_EQ(got, c.rows);
  }
}

// Every type, both origins, region widths around the strip of 32, binary
// regions off byte boundaries: compared with the per-pixel table, and the
// pixels outside the destination region stay as they were.
TEST(ImageTransforms, MatchPerPixelReferenceInsideSentinelFrame) {
  std::mt19937 rng(11);
  for (uint32_t type = 1; type <= 6; ++type)
    for (uint32_t origin : {1u, 2u})
      for (uint32_t w : {1u, 31u, 33u, 70u})
        for (const Named& t : AllGeometric()) {
          SCOPED_TRACE(testing::Message() << t.name << " type " << type << " origin " << origin << " w " << w);
          const uint32_t h = 9;
          // Leaves a margin around the region: 3 columns left and 2 right, 2 rows above and 2
          // below.
          ImagePtr src = MakeImage(w + 5, h + 4, type, origin);
          FillRandom(src.get(), rng);
          SetRoi(src.get(), {3, 2, 3 + w, 2 + h});
          const uint32_t dw = t.swapped ? h : w, dh = t.swapped ? w : h;
          // 3 - origin swaps 1 and 2. The frame here is 1 column left, 3 right, 2 rows above and 1
          // below, so source and destination regions start at different bit positions for binary
          // images.
          ImagePtr dst = MakeImage(dw + 4, dh + 3, type, 3 - origin);
          FillRandom(dst.get(), rng);
          SetRoi(dst.get(), {1, 2, 1 + dw, 2 + dh});
          // Unequal values, checked after the call, show that a transform leaves the destination's
          // resolution alone and does not mix up the two axes.
          KxBase_SetImageDpi(dst.get(), 100, 200);
          KxImage before = nullptr;
          // A clone takes only the current region, so the region is lifted to copy the frame as
          // well and set again before the transform.
          KxBase_ResetImageROI(dst.get());
          ASSERT_EQ(KxBase_CloneImage(dst.get(), 0, 0, &before), KXBASE_ERR_OK);
          SetRoi(dst.get(), {1, 2, 1 + dw, 2 + dh});
          ASSERT_EQ(t.fn(src.get(), dst.get()), KXBASE_ERR_OK);
          for (uint32_t y = 0; y < dh + 3; ++y)
            for (uint32_t x = 0; x < dw + 4; ++x) {
              Bytes expect;
              if (x >= 1 && x < 1 + dw && y >= 2 && y < 2 + dh) {
                uint32_t sx, sy;
                // Region offsets are removed before the lookup and the source's own are added
                // after it. For Flip with h = 9, destination (1, 2) becomes (0, 0), maps to (0, 8)
                // and is read from source (3, 10).
                t.from(x - 1, y - 2, w, h, &sx, &sy);
                expect = PixelAt(src.get(), sx + 3, sy + 2);
              } else {
                expect = PixelAt(before, x, y);
              }
              ASSERT_EQ(PixelAt(dst.get(), x, y), expect) << x << "," << y;
            }
          uint32_t xd, yd;
          KxBase_GetImageDpi(dst.get(), &xd, &yd);
          EXPECT_EQ(xd, 100u);
          EXPECT_EQ(yd, 200u);
          KxBase_DestroyImage(before);
        }
}

// Tall regions: the quarter turns work the rows in blocks.
TEST(ImageTransforms, QuarterTurnsOfTallRegions) {
  std::mt19937 rng(13);
  // These types cover pixels of one, three and four bytes.
  for (uint32_t type : {2u, 3u, 6u})
    for (const Named& t : AllGeometric()) {
      if (!t.swapped) continue;
      // 521 is prime, so whatever the block height, the last block is a partial one; 35 columns
      // leave 3 beyond a strip of 32.
      const uint32_t w = 35, h = 521;
      ImagePtr src = MakeImage(w, h, type, type == 3 ? 2 : 1);
      FillRandom(src.get(), rng);
      ImagePtr dst = MakeImage(h, w, type, 1);
      ASSERT_EQ(t.fn(src.get(), dst.get()), KXBASE_ERR_OK);
      // The destination is turned, so y runs over the source width and x over its height.
      for (uint32_t y = 0; y < w; ++y)
        for (uint32_t x = 0; x < h; ++x) {
          uint32_t sx, sy;
          t.from(x, y, w, h, &sx, &sy);
          ASSERT_EQ(PixelAt(dst.get(), x, y), PixelAt(src.get(), sx, sy)) << t.name << " type " << type;
        }
    }
}

TEST(ImageTransforms, InPlaceMatchesSeparateDestination) {
  std::mt19937 rng(5);
  for (uint32_t type = 1; type <= 6; ++type)
    for (uint32_t origin : {1u, 2u})
      for (Transform fn : {KxBase_ImageFlip, KxBase_ImageMirror, KxBase_ImageRotate180, KxBase_ReverseImage}) {
        // One row has no partner to swap with, three rows leave a middle row, and four pair up
        // evenly.
        for (uint32_t h : {1u, 3u, 4u}) {
          ImagePtr img = MakeImage(21, h + 2, type, origin);
          FillRandom(img.get(), rng);
          // 13 columns, 3 to 15: the binary case starts inside a byte and ends on a byte boundary.
          SetRoi(img.get(), {3, 1, 16, 1 + h});
          KxImage copy = nullptr, expect = nullptr;
          // With the region set, both clones are 13 x h images holding just the region. The second
          // mainly supplies a destination of the right type and size.
          ASSERT_EQ(KxBase_CloneImage(img.get(), 0, 0, &copy), KXBASE_ERR_OK);
          ASSERT_EQ(KxBase_CloneImage(img.get(), 0, 0, &expect), KXBASE_ERR_OK);
          ASSERT_EQ(fn(copy, expect), KXBASE_ERR_OK);
          KxImage whole = nullptr;
          // This copy needs the margin too, as the reference for pixels the in-place call must not
          // touch.
          KxBase_ResetImageROI(img.get());
          ASSERT_EQ(KxBase_CloneImage(img.get(), 0, 0, &whole), KXBASE_ERR_OK);
          SetRoi(img.get(), {3, 1, 16, 1 + h});
          // A null destination means the source is changed in place.
          ASSERT_EQ(fn(img.get(), nullptr), KXBASE_ERR_OK);
          for (uint32_t y = 0; y < h + 2; ++y)
            for (uint32_t x = 0; x < 21; ++x) {
              bool inside = x >= 3 && x < 16 && y >= 1 && y < 1 + h;
              // The reference starts at the region's corner, so image pixel (3, 1) is compared
              // with its pixel (0, 0).
              ASSERT_EQ(PixelAt(img.get(), x, y), inside ? PixelAt(expect, x - 3, y - 1) : PixelAt(whole, x, y))
                  << "type " << type << " h " << h << " at " << x << "," << y;
            }
          KxBase_DestroyImage(copy);
          KxBase_DestroyImage(expect);
          KxBase_DestroyImage(whole);
        }
      }
}

TEST(ImageTransforms, Identities) {
  std::mt19937 rng(9);
  for (uint32_t type = 1; type <= 6; ++type)
    for (uint32_t origin : {1u, 2u}) {
      ImagePtr a = MakeImage(37, 12, type, origin);
      FillRandom(a.get(), rng);
      KxImage orig = nullptr;
      ASSERT_EQ(KxBase_CloneImage(a.get(), 0, 0, &orig), KXBASE_ERR_OK);
      // The 37 x 12 result has the opposite origin to the source, so the round trips also cross
      // row orders.
      ImagePtr b = MakeImage(12, 37, type, origin), c = MakeImage(37, 12, type, 3 - origin);
      ASSERT_EQ(KxBase_ImageRotateLeft(a.get(), b.get()), KXBASE_ERR_OK);
      ASSERT_EQ(KxBase_ImageRotateRight(b.get(), c.get()), KXBASE_ERR_OK);
      EXPECT_TRUE(SamePixels(c.get(), orig)) << "left then right, type " << type;
      ASSERT_EQ(KxBase_ImageRotateRightMirror(a.get(), b.get()), KXBASE_ERR_OK);
      ASSERT_EQ(KxBase_ImageRotateRightMirror(b.get(), c.get()), KXBASE_ERR_OK);
      EXPECT_TRUE(SamePixels(c.get(), orig)) << "transpose twice, type " << type;
      ImagePtr d = MakeImage(12, 37, type, origin);
      // The sizes alternate between 12 x 37 and 37 x 12, and the fourth turn writes back into a,
      // which orig can then check.
      ASSERT_EQ(KxBase_ImageRotateLeft(a.get(), b.get()), KXBASE_ERR_OK);
      ASSERT_EQ(KxBase_ImageRotateLeft(b.get(), c.get()), KXBASE_ERR_OK);
      ASSERT_EQ(KxBase_ImageRotateLeft(c.get(), d.get()), KXBASE_ERR_OK);
      ASSERT_EQ(KxBase_ImageRotateLeft(d.get(), a.get()), KXBASE_ERR_OK);
      EXPECT_TRUE(SamePixels(a.get(), orig)) << "four left turns, type " << type;
      ASSERT_EQ(KxBase_ImageFlip(a.get(), nullptr), KXBASE_ERR_OK);
      // Naming the source as its own destination works like null here, unlike for the quarter
      // turns.
      ASSERT_EQ(KxBase_ImageMirror(a.get(), a.get()), KXBASE_ERR_OK);
      // Uses orig as source because a has already been flipped and mirrored.
      ASSERT_EQ(KxBase_ImageRotate180(orig, c.get()), KXBASE_ERR_OK);
      EXPECT_TRUE(SamePixels(a.get(), c.get())) << "flip and mirror = half turn, type " << type;
      KxBase_DestroyImage(orig);
    }
}

TEST(ImageTransforms, ArgumentErrors) {
  ImagePtr a = MakeImage(4, 3, 3, 1), sq = MakeImage(3, 3, 3, 1), same = MakeImage(4, 3, 3, 1);
  ImagePtr other = MakeImage(4, 3, 5, 1), turned = MakeImage(3, 4, 3, 1);
  for (Transform fn : {KxBase_ImageRotateLeft, KxBase_ImageRotateRight, KxBase_ImageRotateLeftMirror,
                       KxBase_ImageRotateRightMirror}) {
    EXPECT_EQ(fn(a.get(), nullptr), KXBASE_ERR_INVALIDARG);
    EXPECT_EQ(fn(a.get(), a.get()), KXBASE_ERR_INVALIDARG);
    EXPECT_EQ(fn(nullptr, turned.get()), KXBASE_ERR_INVALIDARG);
    // A 4 x 3 source needs a 3 x 4 destination. Bad handles give INVALIDARG, while a wrong size or
    // type gives NOTSUPPORT.
    EXPECT_EQ(fn(a.get(), same.get()), KXBASE_ERR_NOTSUPPORT);
    // A square image would fit itself in size, yet a quarter turn in place is still refused; a
    // separate square destination is accepted.
    EXPECT_EQ(fn(sq.get(), sq.get()), KXBASE_ERR_INVALIDARG);
    ImagePtr sq2 = MakeImage(3, 3, 3, 2);
    EXPECT_EQ(fn(sq.get(), sq2.get()), KXBASE_ERR_OK);
  }
  for (Transform fn : {KxBase_ImageFlip, KxBase_ImageMirror, KxBase_ImageRotate180, KxBase_ImageGrayscale,
                       KxBase_ReverseImage}) {
    EXPECT_EQ(fn(nullptr, a.get()), KXBASE_ERR_INVALIDARG);
    EXPECT_EQ(fn(a.get(), other.get()), KXBASE_ERR_NOTSUPPORT);
    EXPECT_EQ(fn(a.get(), turned.get()), KXBASE_ERR_NOTSUPPORT);
  }
  // The size is right and only the type differs. The temporary image lives until the whole
  // statement ends, so its handle stays valid during the call.
  EXPECT_EQ(KxBase_ImageRotateLeft(a.get(), MakeImage(3, 4, 5, 1).get()), KXBASE_ERR_NOTSUPPORT);
}

TEST(ImageTransforms, ValueTransforms) {
  ImagePtr bgra = MakeImage(1, 1, 5, 1);
  SetPixel(bgra.get(), 0, 0, {10, 20, 30, 255});
  ASSERT_EQ(KxBase_ReverseImage(bgra.get(), nullptr), KXBASE_ERR_OK);
  // Inversion is 255 minus the value and includes the fourth byte: 10 gives 245 and 255 gives 0.
  EXPECT_EQ(PixelAt(bgra.get(), 0, 0), (Bytes{245, 235, 225, 0}));

  ImagePtr rgb = MakeImage(1, 1, 4, 1);
  // The same colour as in the four-byte case below, with its bytes in reverse order. Both expect
  // 21, so the weights must follow the byte order of the type; a plain average would give 20.
  SetPixel(rgb.get(), 0, 0, {30, 20, 10});
  ASSERT_EQ(KxBase_ImageGrayscale(rgb.get(), nullptr), KXBASE_ERR_OK);
  EXPECT_EQ(PixelAt(rgb.get(), 0, 0), (Bytes{21, 21, 21}));

  // Separate destination: the fourth byte is not written.
  SetPixel(bgra.get(), 0, 0, {10, 20, 30, 1});
  ImagePtr out = MakeImage(1, 1, 5, 1);
  // 77 differs from the source's 1, so copying that byte would show.
  SetPixel(out.get(), 0, 0, {0, 0, 0, 77});
  ASSERT_EQ(KxBase_ImageGrayscale(bgra.get(), out.get()), KXBASE_ERR_OK);
  EXPECT_EQ(PixelAt(out.get(), 0, 0), (Bytes{21, 21, 21, 77}));

  std::mt19937 rng(2);
  // Binary and gray images have no colour to remove: in place they stay unchanged, and into a
  // destination of the other origin they are copied.
  for (uint32_t type : {1u, 2u}) {
    ImagePtr g = MakeImage(19, 3, type, 1), copy = MakeImage(19, 3, type, 2);
    FillRandom(g.get(), rng);
    KxImage before = nullptr;
    KxBase_CloneImage(g.get(), 0, 0, &before);
    EXPECT_EQ(KxBase_ImageGrayscale(g.get(), nullptr), KXBASE_ERR_OK);
    EXPECT_TRUE(SamePixels(g.get(), before));
    EXPECT_EQ(KxBase_ImageGrayscale(g.get(), copy.get()), KXBASE_ERR_OK);
    EXPECT_TRUE(SamePixels(copy.get(), before));
    KxBase_DestroyImage(before);
  }

  ImagePtr bin = MakeImage(16, 1, 1, 1);
  uint8_t* data = nullptr;
  KxBase_GetImageData(bin.get(), &data);
  data[0] = 0xF0;
  data[1] = 0x0F;
  // Columns 3 to 12 cover the low five bits of the first byte and the high five of the second:
  // 0xF0 ^ 0x1F = 0xEF and 0x0F ^ 0xF8 = 0xF7.
  SetRoi(bin.get(), {3, 0, 13, 1});
  ASSERT_EQ(KxBase_ReverseImage(bin.get(), nullptr), KXBASE_ERR_OK);
  EXPECT_EQ(data[0], 0xEF);  // bits 3..7 inverted
  EXPECT_EQ(data[1], 0xF7);  // bits 8..12 inverted
}

}  // namespace
