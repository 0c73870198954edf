// PNG: our files hold exactly IHDR, pHYs, IDAT and IEND (pngcheck), and
// ImageMagick's 16-bit, palette, 2-bit, interlaced and tRNS files load as the
// library's rules say.
#include "fmt_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Tests PNG in both directions: files the library saves are read by pngcheck and ImageMagick, and
// files made by ImageMagick are loaded by the library. Pixels are compared through Rgba and
// MagickRgba, which bring both sides to one layout, so that channel order and row order drop out
// of the comparison. Images that a load returns go into an Image holder right after the call is
// checked. The test of ImageMagick's files works on a set made in its loop and returns to two of
// them afterwards. The last test damages a good file step by step and follows the result codes.
TEST(Png, our_files_hold_the_four_chunks_and_the_resolution) {
  struct Row {
    uint32_t type;
    const char* pngType;  // as pngcheck names it
  } rows[] = {
      {KXBASE_IMGTYPE_BINARY, "1-bit grayscale"}, {KXBASE_IMGTYPE_GRAY, "8-bit grayscale"},
      {KXBASE_IMGTYPE_BGR, "24-bit RGB"},         {KXBASE_IMGTYPE_RGB, "24-bit RGB"},
      {KXBASE_IMGTYPE_BGRA, "32-bit RGB+alpha"},  {KXBASE_IMGTYPE_RGBA, "32-bit RGB+alpha"},
  };
  for (const Row& r : rows) {
    for (uint32_t origin : {KXBASE_IMGORIGIN_TOP, KXBASE_IMGORIGIN_BOTTOM}) {
      SCOPED_TRACE(std::to_string(r.type) + "/" + std::to_string(origin));
      Image image = MakeImage(33, 21, r.type, origin);
      const std::string file = TempPath("ours.png");
      ASSERT_EQ(KxImgFmt_SavePngImage(image.get(), nullptr, file.c_str()), 0);
      const std::string check = Shell("pngcheck -v '" + file + "'");
      EXPECT_NE(check.find(r.pngType), std::string::npos) << check;
      // The image has 96 dpi, and 96 / 0.0254 = 3779.5, which rounds to 3780.
      EXPECT_NE(check.find("3780x3780 pixels/meter"), std::string::npos) << check;
      std::string chunks;
      // Collects the chunk names from pngcheck's listing. The word and its space are 6 characters
      // long, so the four letters of the name start at + 6, and the search goes on from there.
      for (size_t at = 0; (at = check.find("chunk ", at)) != std::string::npos; at += 6)
        chunks += check.substr(at + 6, 4) + " ";
      // Comparing the whole string fixes the order too, and rules out extra chunks or a second
      // IDAT.
      EXPECT_EQ(chunks, "IHDR pHYs IDAT IEND ");
      EXPECT_EQ(MagickRgba(file), Rgba(image.get()));
      KxImage back = nullptr;
      ASSERT_EQ(KxImgFmt_LoadPngImage(file.c_str(), nullptr, 0, 0, &back), 0);
      Image holder(back);
      // PNG stores red first, so the two blue-first types come back as their red-first partners;
      // the others keep their type.
      const uint32_t natural = r.type == KXBASE_IMGTYPE_BGR   ? KXBASE_IMGTYPE_RGB
                               : r.type == KXBASE_IMGTYPE_BGRA ? KXBASE_IMGTYPE_RGBA
                                                               : r.type;
      EXPECT_EQ(InfoOf(back).type, natural);
      EXPECT_EQ(Rgba(back), Rgba(image.get()));
      // 3780 * 0.0254 = 96.01, which comes back as 96.
      EXPECT_EQ(DpiOf(back), std::make_pair(96u, 96u));
    }
  }
}

TEST(Png, the_save_record_and_the_image_resolution_reach_phys) {
  Image image = MakeImage(8, 8, KXBASE_IMGTYPE_GRAY);
  // Two different values would reveal swapped axes.
  KxBase_SetImageDpi(image.get(), 300, 72);
  const std::string file = TempPath("dpi.png");
  ASSERT_EQ(KxImgFmt_SavePngImage(image.get(), nullptr, file.c_str()), 0);
  KxPngLoadInfo info{};
  KxImage back = nullptr;
  ASSERT_EQ(KxImgFmt_LoadPngImage(file.c_str(), &info, 0, 0, &back), 0);
  Image holder(back);
  EXPECT_EQ(info.physUnitType, 1);
  // 300 / 0.0254 = 11811.02 and 72 / 0.0254 = 2834.6, so the values are rounded to the nearest
  // whole number. On the way back 11811 * 0.0254 is just under 300, and cutting off the decimals
  // would give 299.
  EXPECT_EQ(info.xPixelsPerUnit, 11811u);
  EXPECT_EQ(info.yPixelsPerUnit, 2835u);
  EXPECT_EQ(DpiOf(back), std::make_pair(300u, 72u));

  // Unit 0 makes the two numbers a mere ratio. The record wins over the image's 300 x 72, and
  // since a ratio gives no resolution, the loaded image gets 96 x 96.
  const KxPngSaveInfo aspect{0, 1, 2};
  ASSERT_EQ(KxImgFmt_SavePngImage(image.get(), &aspect, file.c_str()), 0);
  KxImage again = nullptr;
  ASSERT_EQ(KxImgFmt_LoadPngImage(file.c_str(), &info, 0, 0, &again), 0);
  Image againHolder(again);
  EXPECT_EQ(info.physUnitType, 0);
  EXPECT_EQ(info.yPixelsPerUnit, 2u);
  EXPECT_EQ(DpiOf(again), std::make_pair(96u, 96u));
}

TEST(Png, files_from_imagemagick_load_with_the_expansions) {
  const std::string src = TempPath("src.png");
  Shell("convert -size 19x13 gradient:white-navy -swirl 60 '" + src + "'");
  // The depth and colour type are those of the file as PNG numbers them: 0 gray, 2 RGB, 3 palette.
  // The last field is the type the load gives when none is asked for.
  struct Row {
    const char* name;
    std::string command;
    uint8_t bitDepth, colorType;
    uint32_t natural;
  } rows[] = {
      {"rgb16.png", "convert SRC -depth 16 PNG48:OUT", 16, 2, KXBASE_IMGTYPE_RGB},
      {"gray16.png", "convert SRC -colorspace Gray -depth 16 PNG:OUT", 16, 0, KXBASE_IMGTYPE_GRAY},
      {"palette.png", "convert SRC -colors 20 PNG8:OUT", 8, 3, KXBASE_IMGTYPE_RGB},
      {"palette-trns.png", "convert SRC -colors 20 -transparent-color white -fuzz 30% -transparent white PNG8:OUT", 8, 3,
       KXBASE_IMGTYPE_RGBA},
      {"gray2.png", "convert SRC -colorspace Gray -depth 2 -define png:bit-depth=2 -define png:color-type=0 PNG:OUT", 2,
       0, KXBASE_IMGTYPE_GRAY},
      {"interlaced.png", "convert SRC -interlace PNG PNG24:OUT", 8, 2, KXBASE_IMGTYPE_RGB},
      {"bw.png", "convert SRC -monochrome -define png:bit-depth=1 -define png:color-type=0 PNG:OUT", 1, 0,
       KXBASE_IMGTYPE_BINARY},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string out = TempPath(r.name);
    std::string c = r.command;
    // Only the placeholder is replaced, so a prefix such as PNG48: stays in front of the quoted
    // path and still sets the kind of file.
    c.replace(c.find("SRC"), 3, "'" + src + "'");
    c.replace(c.find("OUT"), 3, "'" + out + "'");
    Shell(c);
    KxPngLoadInfo info{};
    KxImage image = nullptr;
    ASSERT_EQ(KxImgFmt_LoadPngImage(out.c_str(), &info, 0, 0, &image), 0);
    Image holder(image);
    // The record describes the file, not the image: palette.png reports 8 and 3 although it loads
    // as RGB.
    EXPECT_EQ(info.bitDepth, r.bitDepth);
    EXPECT_EQ(info.colorType, r.colorType);
    EXPECT_EQ(InfoOf(image).type, r.natural);
    // 16 to 8 bits: libpng and ImageMagick round differently by at most 1.
    const std::vector<uint8_t> ours = Rgba(image), magick = MagickRgba(out);
    ASSERT_EQ(ours.size(), magick.size());
    int worst = 0;
    for (size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(ours[i] - magick[i]));
    // The allowance of 1 is for 16-bit files alone; the others must match exactly.
    EXPECT_LE(worst, r.bitDepth == 16 ? 1 : 0);
    if (r.bitDepth == 16) {
      EXPECT_EQ(ours[0], 255);  // the white corner: 65535 gives 255
    }
  }
  // 2-bit gray expands to 0, 85, 170 and 255.
  KxImage gray2 = nullptr;
  // Reads the file the loop left behind, so its name has to match the row above.
  ASSERT_EQ(KxImgFmt_LoadPngImage(TempPath("gray2.png").c_str(), nullptr, 0, 0, &gray2), 0);
  Image holder(gray2);
  uint8_t* data = nullptr;
  KxBase_GetImageData(gray2, &data);
  // The steps are 255 / 3 = 85 apart. The check covers the 19 pixels of the first row.
  for (uint32_t i = 0; i < 19; ++i) EXPECT_EQ(data[i] % 85, 0) << int(data[i]);
  // Adam7 gives the pixels of the plain file.
  Shell("convert '" + src + "' PNG24:'" + TempPath("plain.png") + "'");
  KxImage plain = nullptr, interlaced = nullptr;
  ASSERT_EQ(KxImgFmt_LoadPngImage(TempPath("plain.png").c_str(), nullptr, 0, 0, &plain), 0);
  ASSERT_EQ(KxImgFmt_LoadPngImage(TempPath("interlaced.png").c_str(), nullptr, 0, 0, &interlaced), 0);
  Image h1(plain), h2(interlaced);
  EXPECT_EQ(Rgba(plain), Rgba(interlaced));
}

TEST(Png, gray_with_a_transparent_key_gets_alpha_0_there) {
  const std::string file = TempPath("key.png");
  Shell("convert -size 4x1 xc:gray50 -fill black -draw 'point 1,0' -depth 8 -define png:color-type=0 "
        "-transparent black PNG:'" + file + "'");
  KxImage image = nullptr;
  ASSERT_EQ(KxImgFmt_LoadPngImage(file.c_str(), nullptr, 0, 0, &image), 0);
  Image holder(image);
  EXPECT_EQ(InfoOf(image).type, KXBASE_IMGTYPE_RGBA);
  const std::vector<uint8_t> px = Rgba(image);
  // With four bytes a pixel, index 3 is the alpha of the first, gray pixel and index 7 that of the
  // second, which was drawn black and is the key.
  EXPECT_EQ(px[3], 255);
  EXPECT_EQ(px[7], 0);
}

TEST(Png, damaged_files_give_the_library_failure) {
  Image image = MakeImage(50, 40, KXBASE_IMGTYPE_RGB);
  const std::string file = TempPath("crc.png");
  ASSERT_EQ(KxImgFmt_SavePngImage(image.get(), nullptr, file.c_str()), 0);
  std::string bytes = ReadFile(file);
  const std::string good = bytes;
  // The signature takes 8 bytes, the chunk's length and name 4 each and its data 13, so the
  // checksum starts at 8 + 4 + 4 + 13 = 29.
  bytes[29] = char(bytes[29] ^ 0x55);  // the IHDR checksum
  WriteFile(file, bytes);
  KxImage out = nullptr;
  EXPECT_EQ(KxImgFmt_LoadPngImage(file.c_str(), nullptr, 0, 0, &out), 1);
  // IEND takes the last 12 bytes, so the other 18 come off the end of IDAT: its 4 checksum bytes
  // and 14 bytes of data.
  WriteFile(file, good.substr(0, good.size() - 30));  // cut inside the data
  // Without an image to fill, the cut goes unnoticed and the call succeeds; the next line needs
  // the pixels and fails.
  EXPECT_EQ(KxImgFmt_LoadPngImage(file.c_str(), nullptr, 0, 0, nullptr), 0);
  EXPECT_EQ(KxImgFmt_LoadPngImage(file.c_str(), nullptr, 0, 0, &out), 1);
  // One byte short of the 8-byte signature. This gives 1, as the empty file does, while a file
  // that is long enough but of another kind gives 11.
  WriteFile(file, good.substr(0, 7));
  int flag = 0;
  EXPECT_EQ(KxImgFmt_CheckPngFile(file.c_str(), &flag), 1);
  WriteFile(file, "");
  EXPECT_EQ(KxImgFmt_CheckPngFile(file.c_str(), &flag), 1);
  ASSERT_EQ(KxImgFmt_SaveJpegImage(image.get(), nullptr, file.c_str()), 0);
  EXPECT_EQ(KxImgFmt_CheckPngFile(file.c_str(), &flag), 11);
  EXPECT_EQ(flag, 0);
  // None of the failed loads above may have set the image.
  EXPECT_EQ(out, nullptr);
}

}  // namespace
