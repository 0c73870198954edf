/*
 * Pins the byte offsets of the bitmap records, which the size checks in dib.h cannot do: two
 * swapped fields of equal width leave the size unchanged. Offsets are spot checks, chosen where a
 * shift of earlier fields would show.
 */
#include <winhandles/bitmap.h>
#include <winhandles/dib.h>

#include <gtest/gtest.h>

#include <cstddef>

// Field offsets as in the Windows headers: packed DIBs are exchanged as bytes.
TEST(DibLayout, FileHeaderOffsets) {
  EXPECT_EQ(offsetof(BITMAPFILEHEADER, bfType), 0u);
  EXPECT_EQ(offsetof(BITMAPFILEHEADER, bfSize), 2u);
  EXPECT_EQ(offsetof(BITMAPFILEHEADER, bfReserved1), 6u);
  // Four fields of 2, 4, 2 and 2 bytes come before it; without the packing it would sit at 12.
  EXPECT_EQ(offsetof(BITMAPFILEHEADER, bfOffBits), 10u);
}

TEST(DibLayout, InfoHeaderOffsets) {
  EXPECT_EQ(offsetof(BITMAPINFOHEADER, biWidth), 4u);
  EXPECT_EQ(offsetof(BITMAPINFOHEADER, biHeight), 8u);
  EXPECT_EQ(offsetof(BITMAPINFOHEADER, biPlanes), 12u);
  EXPECT_EQ(offsetof(BITMAPINFOHEADER, biBitCount), 14u);
  EXPECT_EQ(offsetof(BITMAPINFOHEADER, biCompression), 16u);
  EXPECT_EQ(offsetof(BITMAPINFOHEADER, biSizeImage), 20u);
  EXPECT_EQ(offsetof(BITMAPINFOHEADER, biXPelsPerMeter), 24u);
  EXPECT_EQ(offsetof(BITMAPINFOHEADER, biYPelsPerMeter), 28u);
  EXPECT_EQ(offsetof(BITMAPINFOHEADER, biClrUsed), 32u);
  EXPECT_EQ(offsetof(BITMAPINFOHEADER, biClrImportant), 36u);
}

TEST(DibLayout, V4AndV5Offsets) {
  EXPECT_EQ(offsetof(BITMAPV4HEADER, bV4RedMask), 40u);
  EXPECT_EQ(offsetof(BITMAPV4HEADER, bV4AlphaMask), 52u);
  EXPECT_EQ(offsetof(BITMAPV4HEADER, bV4CSType), 56u);
  EXPECT_EQ(offsetof(BITMAPV4HEADER, bV4GammaBlue), 104u);
  // The V5 additions start at 108, exactly the size of a V4 header, and the last field at 120
  // closes the 124 bytes.
  EXPECT_EQ(offsetof(BITMAPV5HEADER, bV5Intent), 108u);
  EXPECT_EQ(offsetof(BITMAPV5HEADER, bV5Reserved), 120u);
}

TEST(DibLayout, BitmapHeaderComesFirst) {
  // At offset 0, a pointer to the bitmap has the same address as its info header.
  EXPECT_EQ(offsetof(KxBitmap_, header), 0u);
}
