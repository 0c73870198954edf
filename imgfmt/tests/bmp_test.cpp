// BMP: files from ImageMagick and netpbm decode as ImageMagick reads them,
// our files are read by both, and hostile headers are refused safely.
#include "fmt_test_util.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Builds BMP files byte by byte or with command-line tools, loads them, and compares type,
// resolution and pixels with known values or with ImageMagick's reading. Le16 and Le32 feed Bmp,
// which lays out the headers; tests then damage its result by overwriting bytes at fixed offsets,
// so the field order in Bmp must not change. Saves go the other way, with header fields read back
// from the raw file. Tests reuse file names within a loop, so each file has to be checked before
// the next one is written.
std::string Le16(uint32_t v) { return std::string{char(v), char(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(v) + Le16(v >> 16); }

// A BMP with a 40-byte info header; the caller gives palette and pixel bytes.
std::string Bmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression, uint32_t colorsUsed,
                const std::string& palette, const std::string& pixels, int32_t ppm = 3780) {
  // The pixels start after the 14-byte file header, the 40-byte info header and the palette: two
  // palette entries of 4 bytes give 54 + 8 = 62.
  const uint32_t off = 54 + uint32_t(palette.size());
  // Negative sizes go through uint32_t and keep their two's complement bits, so a height of -3 is
  // written as FD FF FF FF. Offsets used by the tests below follow from this order: pixel offset
  // at 10, header size at 14, width at 18, height at 22, bits at 28, compression at 30, pixels per
  // metre at 38 and colours used at 46.
  return "BM" + Le32(off + uint32_t(pixels.size())) + Le32(0) + Le32(off) + Le32(40) + Le32(uint32_t(width)) +
         Le32(uint32_t(height)) + Le16(1) + Le16(bits) + Le32(compression) + Le32(uint32_t(pixels.size())) +
         Le32(uint32_t(ppm)) + Le32(uint32_t(ppm)) + Le32(colorsUsed) + Le32(0) + palette + pixels;
}

// Each level becomes a 4-byte entry with equal blue, green and red and a zero last byte, so entry
// n starts at byte 4 * n.
std::string GrayPalette(std::initializer_list<int> levels) {
  std::string p;
  for (int v : levels) p += std::string{char(v), char(v), char(v), 0};
  return p;
}

// Drops each fourth byte, for comparisons where alpha does not count. The input length must be a
// multiple of 4, or the last step would run past the end.
std::vector<uint8_t> RgbOnly(const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < rgba.size(); i += 4) out.insert(out.end(), rgba.begin() + long(i), rgba.begin() + long(i) + 3);
  return out;
}

// The source picture is made once for the suite. Make then turns it into one BMP per command,
// which must write its result to standard output because only that is redirected into the file.
class BmpFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Shell("convert -size 37x23 gradient:red-blue -swirl 90 '" + TempPath("src.png") + "'");
  }
  static std::string Make(const std::string& name, const std::string& command) {
    const std::string out = TempPath(name);
    std::string c = command;
    // The search starts again from the front after each replacement, so the loop ends only if the
    // inserted path does not contain SRC itself; the lower-case src.png does not match.
    for (size_t at; (at = c.find("SRC")) != std::string::npos;) c.replace(at, 3, "'" + TempPath("src.png") + "'");
    Shell(c + " > '" + out + "'");
    return out;
  }
};

// Expected bit counts and compression codes sit beside each file, so a tool that produced another
// kind of BMP than intended fails the row instead of quietly testing something else.
TEST_F(BmpFiles, every_kind_of_file_decodes_as_imagemagick_reads_it) {
  // A hand-made RLE4 file: runs, an absolute run, a delta over pixels, end of line and of bitmap.
  std::string palette16;
  // Entry 15 is blue 240, green 15, red 105; no two entries are alike, so a wrong index shows as a
  // wrong colour.
  for (int i = 0; i < 16; ++i) palette16 += std::string{char(i * 16), char(255 - i * 16), char(i * 7), 0};
  // The first line is 06 12, six pixels of alternating indices 1 and 2. The second is five literal
  // indices 3 4 5 6 7 in three bytes, a zero byte to reach an even length, and a run of one pixel
  // of index 0. The third is A B A B C C. The lengths are passed explicitly because the data
  // contains zero bytes, which would otherwise end the string.
  const std::string rle4 = std::string("\x06\x12\x00\x00", 4) +                       // a run of 1, 2, 1, ...
                           std::string("\x00\x05\x34\x56\x70\x00\x01\x0F\x00\x00", 10) +  // absolute, then a run
                           std::string("\x04\xAB\x02\xCC\x00\x01", 6);                  // runs, end of bitmap
  WriteFile(TempPath("rle4.bmp"), Bmp(6, 3, 4, 2, 16, palette16, rle4));
  // A top-down 24-bit file.
  std::string rows;
  // Four pixels of 3 bytes make 12 bytes, already a multiple of 4, so the rows need no padding.
  // The first row written is the top one, as the negative height says.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) rows += std::string{char(x * 60), char(y * 100), char(200 - x * 10)};
  WriteFile(TempPath("topdown.bmp"), Bmp(4, -3, 24, 0, 0, "", rows));

  struct Row {
    const char* name;
    std::string command;  // empty: the file is written above
    uint16_t bits;
    uint32_t compression;
    uint32_t naturalType;
  } rows_[] = {
      {"p1.bmp", "convert SRC -monochrome BMP3:-", 1, 0, KXBASE_IMGTYPE_BINARY},
      {"p4.bmp", "convert SRC -colors 16 -type Palette BMP3:-", 4, 0, KXBASE_IMGTYPE_RGB},
      {"p8.bmp", "convert SRC -colors 200 -type Palette -compress None BMP3:-", 8, 0, KXBASE_IMGTYPE_RGB},
      {"gray8.bmp", "convert SRC -colorspace Gray -depth 8 pgm:- | ppmtobmp -bpp 8 2>/dev/null", 8, 0, KXBASE_IMGTYPE_GRAY},
      {"rle8.bmp", "convert SRC -colors 200 -type Palette -compress RLE BMP3:-", 8, 1, KXBASE_IMGTYPE_RGB},
      {"rle4.bmp", "", 4, 2, KXBASE_IMGTYPE_RGB},
      {"b565.bmp", "convert SRC -define bmp:subtype=RGB565 BMP:-", 16, 3, KXBASE_IMGTYPE_RGB},
      {"b555.bmp", "convert SRC -define bmp:subtype=RGB555 BMP:-", 16, 3, KXBASE_IMGTYPE_RGB},
      {"b24.bmp", "convert SRC BMP3:-", 24, 0, KXBASE_IMGTYPE_RGB},
      {"v5alpha.bmp", "convert SRC -alpha set -channel A -fx 'i/w' BMP:-", 32, 3, KXBASE_IMGTYPE_RGBA},
      {"core24.bmp", "convert SRC ppm:- | ppmtobmp -os2 2>/dev/null", 24, 0, KXBASE_IMGTYPE_RGB},
      {"core4.bmp", "convert SRC -colors 8 ppm:- | ppmtobmp -os2 2>/dev/null", 4, 0, KXBASE_IMGTYPE_RGB},
      {"topdown.bmp", "", 24, 0, KXBASE_IMGTYPE_RGB},
  };
  for (const Row& r : rows_) {
    SCOPED_TRACE(r.name);
    const std::string file = r.command.empty() ? TempPath(r.name) : Make(r.name, r.command);
    KxBmpLoadInfo info{};
    KxImage image = nullptr;
    ASSERT_EQ(KxImgFmt_LoadBmpImage(file.c_str(), &info, 0, 0, &image), 0);
    Image holder(image);
    EXPECT_EQ(info.bitCount, r.bits);
    EXPECT_EQ(info.compression, r.compression);
    EXPECT_EQ(InfoOf(image).type, r.naturalType);
    const std::vector<uint8_t> ours = Rgba(image), magick = MagickRgba(file);
    // Alpha is compared only where the file is expected to load with it; for the other types the
    // fourth byte is left out on both sides.
    if (r.naturalType == KXBASE_IMGTYPE_RGBA)
      EXPECT_EQ(ours, magick);
    else
      EXPECT_EQ(RgbOnly(ours), RgbOnly(magick));
  }
}

// A load with type 0 leaves the choice of type to the loader. Black and white in either order give
// binary, other grays give gray, and a single entry with unequal channels is enough for RGB.
TEST(Bmp, the_natural_type_follows_the_palette) {
  struct Row {
    const char* name;
    std::string palette;
    uint32_t type;
  } rows[] = {
      {"black white", GrayPalette({0, 255}), KXBASE_IMGTYPE_BINARY},
      {"white black", GrayPalette({255, 0}), KXBASE_IMGTYPE_BINARY},
      {"black mid-gray", GrayPalette({0, 128}), KXBASE_IMGTYPE_GRAY},
      {"one coloured entry", GrayPalette({0, 255}).replace(4, 1, "\x10"), KXBASE_IMGTYPE_RGB},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // 8 x 2, 1 bit: a row of alternating indices, each row padded to 4 bytes.
    const std::string file = TempPath("nat.bmp");
    // 0xAA is 10101010 in binary, so the first pixel has index 1 and the second index 0. The
    // explicit length of 8 keeps the zero padding in the string.
    WriteFile(file, Bmp(8, 2, 1, 0, 2, r.palette, std::string("\xAA\0\0\0\xAA\0\0\0", 8)));
    KxImage image = nullptr;
    ASSERT_EQ(KxImgFmt_LoadBmpImage(file.c_str(), nullptr, 0, 0, &image), 0);
    Image holder(image);
    EXPECT_EQ(InfoOf(image).type, r.type);
    // The pixels keep the palette's colours: index 1 first.
    const std::vector<uint8_t> px = Rgba(image);
    // Byte 6 is the red of entry 1 and byte 2 the red of entry 0. The coloured row changes byte 4,
    // the blue of entry 1, so its expected red is still 255.
    EXPECT_EQ(px[0], uint8_t(r.palette[6]));
    EXPECT_EQ(px[4], uint8_t(r.palette[2]));
  }
  // A 256-level gray ramp loads as gray with the ramp's values.
  std::string ramp, pixels;
  // A colours-used field of 0 at 8 bits means the full table of 256 entries, so the palette must
  // be 1024 bytes long.
  for (int i = 0; i < 256; ++i) ramp += GrayPalette({i});
  for (int i = 0; i < 256; ++i) pixels += char(i);
  WriteFile(TempPath("ramp.bmp"), Bmp(256, 1, 8, 0, 0, ramp, pixels, 0));
  KxImage image = nullptr;
  ASSERT_EQ(KxImgFmt_LoadBmpImage(TempPath("ramp.bmp").c_str(), nullptr, 0, 0, &image), 0);
  Image holder(image);
  EXPECT_EQ(InfoOf(image).type, KXBASE_IMGTYPE_GRAY);
  uint8_t* data = nullptr;
  KxBase_GetImageData(image, &data);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(data[i], i);
  EXPECT_EQ(DpiOf(image), std::make_pair(0u, 0u));  // 0 pixels per metre
}

TEST(Bmp, our_files_are_read_by_imagemagick_and_netpbm) {
  // Indexed by image type, with slot 0 as filler because types start at 1. A two-entry palette
  // gives 54 + 8 = 62, a 256-entry one 54 + 1024 = 1078, and the types without a palette start at
  // 54.
  const uint32_t offsets[] = {0, 62, 1078, 54, 54, 54, 54};
  for (uint32_t type = 1; type <= 6; ++type) {
    for (uint32_t origin : {KXBASE_IMGORIGIN_TOP, KXBASE_IMGORIGIN_BOTTOM}) {
      SCOPED_TRACE(std::to_string(type) + "/" + std::to_string(origin));
      // A width of 45 needs padding at each depth: 6 bytes become 8 at 1 bit, 45 become 48 at 8
      // bits and 135 become 136 at 24 bits.
      Image image = MakeImage(45, 17, type, origin);
      const std::string file = TempPath("ours.bmp");
      ASSERT_EQ(KxImgFmt_SaveBmpImage(image.get(), nullptr, file.c_str()), 0);
      const std::string bytes = ReadFile(file);
      uint32_t off, xppm, used;
      // The fields are copied as raw bytes, so the comparisons hold on a little-endian host, the
      // byte order of the file.
      std::memcpy(&off, bytes.data() + 10, 4);
      std::memcpy(&xppm, bytes.data() + 38, 4);
      std::memcpy(&used, bytes.data() + 46, 4);
      EXPECT_EQ(off, offsets[type]);
      // 96 dots per inch is 96 / 0.0254 = 3779.5 pixels per metre, rounded up to 3780.
      EXPECT_EQ(xppm, 3780u);
      EXPECT_EQ(used, 0u);
      std::vector<uint8_t> expected = Rgba(image.get()), magick = MagickRgba(file);
      if (type == KXBASE_IMGTYPE_RGBA || type == KXBASE_IMGTYPE_BGRA) {
        // ImageMagick takes a 32-bit BI_RGB file's fourth byte as alpha; compare colours only.
        EXPECT_EQ(RgbOnly(magick), RgbOnly(expected));
      } else {
        EXPECT_EQ(magick, expected);
      }
      // The plain form starts with P1, P2 or P3 for bitmap, gray or colour; an empty result means
      // netpbm could not read the file.
      const std::string ppm = Shell("bmptopnm '" + file + "' 2>/dev/null | pnmtopnm -plain 2>/dev/null | head -c 2");
      EXPECT_TRUE(ppm == "P1" || ppm == "P2" || ppm == "P3") << ppm;
      KxImage back = nullptr;
      ASSERT_EQ(KxImgFmt_LoadBmpImage(file.c_str(), nullptr, type, 0, &back), 0);
      Image holder(back);
      EXPECT_EQ(RgbOnly(Rgba(back)), RgbOnly(expected));
      EXPECT_EQ(DpiOf(back), std::make_pair(96u, 96u));
    }
  }
}

// Three RGB pixels take 9 bytes and a BMP row 12, so a mistake in the row step would show in the
// few columns there are.
TEST(Bmp, a_width_3_image_and_a_wrapped_buffer_round_trip_to_the_last_column) {
  Image image = MakeImage(3, 5, KXBASE_IMGTYPE_RGB);
  const std::string a = TempPath("w3.bmp");
  ASSERT_EQ(KxImgFmt_SaveBmpImage(image.get(), nullptr, a.c_str()), 0);
  KxImage back = nullptr;
  ASSERT_EQ(KxImgFmt_LoadBmpImage(a.c_str(), nullptr, KXBASE_IMGTYPE_RGB, 0, &back), 0);
  Image holder(back);
  EXPECT_EQ(Rgba(back), Rgba(image.get()));

  // The same pixels over a caller's buffer with 7 extra bytes a row.
  const KxImageInfo ii = InfoOf(image.get());
  // The 0xEE fill makes bytes taken from beyond a row's pixels visible in the result. The buffer
  // is declared before wrapHolder and so outlives it.
  std::vector<uint8_t> wide(size_t(ii.widthStep + 7) * ii.height, 0xEE);
  uint8_t* data = nullptr;
  KxBase_GetImageData(image.get(), &data);
  // Only the 9 pixel bytes are copied; the rest of each row keeps its fill.
  for (uint32_t y = 0; y < ii.height; ++y) std::memcpy(&wide[y * (ii.widthStep + 7)], data + y * ii.widthStep, 9);
  const KxImageInfo wi{ii.width, ii.height, ii.type, ii.widthStep + 7, ii.origin};
  KxImage wrapped = nullptr;
  ASSERT_EQ(KxBase_CreateImageWithData(wide.data(), &wi, &wrapped), 0);
  Image wrapHolder(wrapped);
  // The region covers only part of the picture, yet the save must write all of it and leave the
  // region set.
  const KxImageRoi roi{1, 1, 2, 2};
  KxBase_SetImageROI(wrapped, &roi);
  const std::string b = TempPath("w3wrapped.bmp");
  ASSERT_EQ(KxImgFmt_SaveBmpImage(wrapped, nullptr, b.c_str()), 0);
  KxImageRoi after{};
  KxBase_GetImageROI(wrapped, &after);
  EXPECT_EQ(after.right, 2u);
  // Padding bytes may differ; headers and pixels must not.
  EXPECT_EQ(MagickRgba(a), MagickRgba(b));
  EXPECT_EQ(ReadFile(a).substr(0, 54), ReadFile(b).substr(0, 54));
}

// Dots per inch are pixels per metre times 0.0254, rounded to nearest: 11811 gives 299.9994 and
// must load as 300, which truncation would make 299. Zero and negative values give 0, while the
// load info still reports the number as stored.
TEST(Bmp, resolution_comes_from_the_header_and_goes_to_it) {
  struct Row {
    int32_t ppm;
    uint32_t dpi;
  } rows[] = {{3779, 96}, {3780, 96}, {2835, 72}, {11811, 300}, {0, 0}, {-5000, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.ppm);
    // One 24-bit pixel is 3 bytes, and the fourth pads the row.
    WriteFile(TempPath("dpi.bmp"), Bmp(1, 1, 24, 0, 0, "", std::string(4, '\x7f'), r.ppm));
    KxBmpLoadInfo info{};
    KxImage image = nullptr;
    ASSERT_EQ(KxImgFmt_LoadBmpImage(TempPath("dpi.bmp").c_str(), &info, 0, 0, &image), 0);
    Image holder(image);
    EXPECT_EQ(info.xPelsPerMeter, r.ppm);
    EXPECT_EQ(DpiOf(image), std::make_pair(r.dpi, r.dpi));
  }
  Image image = MakeImage(4, 4, KXBASE_IMGTYPE_GRAY);
  // Values in the save info go into the header as they are, whatever resolution the image has.
  const KxBmpSaveInfo save{1234, 5678};
  ASSERT_EQ(KxImgFmt_SaveBmpImage(image.get(), &save, TempPath("rec.bmp").c_str()), 0);
  KxBmpLoadInfo info{};
  // A null image pointer asks for the header information only.
  ASSERT_EQ(KxImgFmt_LoadBmpImage(TempPath("rec.bmp").c_str(), &info, 0, 0, nullptr), 0);
  EXPECT_EQ(info.xPelsPerMeter, 1234);
  EXPECT_EQ(info.yPelsPerMeter, 5678);
  KxBase_SetImageDpi(image.get(), 300, 600);
  ASSERT_EQ(KxImgFmt_SaveBmpImage(image.get(), nullptr, TempPath("rec.bmp").c_str()), 0);
  // Without save info the image's own resolution is converted: 300 / 0.0254 = 11811.02 and 600 /
  // 0.0254 = 23622.05, stored as 11811 and 23622.
  ASSERT_EQ(KxImgFmt_LoadBmpImage(TempPath("rec.bmp").c_str(), &info, 0, 0, nullptr), 0);
  EXPECT_EQ(info.xPelsPerMeter, 11811);
  EXPECT_EQ(info.yPelsPerMeter, 23622);
}

TEST(Bmp, damaged_and_hostile_files_are_refused_without_reading_past_their_end) {
  std::string rows24;
  for (int i = 0; i < 10 * 12; ++i) rows24 += char(i);
  // A row of ten pixels takes 30 bytes, padded to 32, so ten rows need 320; the 120 counted bytes
  // are filled up with 200 more. Most damaged files below are this one with a single field
  // overwritten.
  const std::string good = Bmp(10, 10, 24, 0, 0, "", rows24 + std::string(10 * 32 - rows24.size(), '\x40'));
  std::string wideHeader = good;
  wideHeader.replace(18, 8, Le32(65535) + Le32(65535));
  // The header promises 256 palette entries but only three follow.
  std::string shortPalette = Bmp(4, 4, 8, 0, 256, GrayPalette({0, 80, 160}), "");
  std::string badBits = good;
  badBits.replace(28, 2, Le16(7));
  std::string jpegInside = good;
  jpegInside.replace(30, 4, Le32(4));
  std::string offPastEnd = good;
  offPastEnd.replace(10, 4, Le32(100000));
  std::string headerSize41 = good;
  headerSize41.replace(14, 4, Le32(41));
  std::string negativeWidth = good;
  negativeWidth.replace(18, 4, Le32(uint32_t(-10)));
  std::string rle8OnFour = Bmp(4, 4, 4, 1, 0, GrayPalette({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}), "\0\1");

  // check is the expected result of the file check and of a load without an output image; load is
  // the result when pixels are wanted. They differ for the file cut inside its pixels, whose
  // headers are still whole.
  struct Row {
    const char* name;
    std::string bytes;
    int check, load;
  } rows[] = {
      {"empty file", "", 11, 11},
      {"text file", "Hello, this is plainly not a picture at all.\n", KXIMGFMT_ERR_FAIL, KXIMGFMT_ERR_FAIL},
      {"cut inside the pixels", good.substr(0, good.size() - 40), 0, KXIMGFMT_ERR_FAIL},
      {"65535 x 65535 in a few bytes", wideHeader, KXIMGFMT_ERR_FAIL, KXIMGFMT_ERR_FAIL},
      {"palette past the end", shortPalette, KXIMGFMT_ERR_FAIL, KXIMGFMT_ERR_FAIL},
      {"7 bits per pixel", badBits, KXIMGFMT_ERR_FAIL, KXIMGFMT_ERR_FAIL},
      {"embedded JPEG", jpegInside, KXIMGFMT_ERR_FAIL, KXIMGFMT_ERR_FAIL},
      {"pixel offset past the end", offPastEnd, KXIMGFMT_ERR_FAIL, KXIMGFMT_ERR_FAIL},
      {"header size 41", headerSize41, KXIMGFMT_ERR_FAIL, KXIMGFMT_ERR_FAIL},
      {"negative width", negativeWidth, KXIMGFMT_ERR_FAIL, KXIMGFMT_ERR_FAIL},
      {"RLE8 on 4 bits", rle8OnFour, KXIMGFMT_ERR_FAIL, KXIMGFMT_ERR_FAIL},
      {"header cut short", good.substr(0, 30), KXIMGFMT_ERR_FAIL, KXIMGFMT_ERR_FAIL},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string file = TempPath("bad.bmp");
    WriteFile(file, r.bytes);
    // The starting value 5 shows whether a failed check wrote to the flag; it may change only on
    // success.
    int flag = 5;
    EXPECT_EQ(KxImgFmt_CheckBmpFile(file.c_str(), &flag), r.check);
    EXPECT_EQ(flag, r.check == 0 ? 1 : 5);
    EXPECT_EQ(KxImgFmt_LoadBmpImage(file.c_str(), nullptr, 0, 0, nullptr), r.check);
    KxImage image = nullptr;
    EXPECT_EQ(KxImgFmt_LoadBmpImage(file.c_str(), nullptr, 0, 0, &image), r.load);
    EXPECT_EQ(image, nullptr);
  }
}

TEST(Bmp, indices_past_the_palette_and_runs_past_the_edges_stay_inside_the_bitmap) {
  // Two palette entries, indices up to 255.
  std::string pixels;
  // The values are 0, 17, 34 and so on up to 255, so only the first pixel has an index inside the
  // two-entry table.
  for (int i = 0; i < 16; ++i) pixels += char(i * 17);
  const std::string file = TempPath("idx.bmp");
  WriteFile(file, Bmp(4, 4, 8, 0, 2, GrayPalette({0, 255}), pixels));
  KxImage image = nullptr;
  ASSERT_EQ(KxImgFmt_LoadBmpImage(file.c_str(), nullptr, KXBASE_IMGTYPE_GRAY, 0, &image), 0);
  Image holder(image);
  uint8_t* data = nullptr;
  KxBase_GetImageData(image, &data);
  EXPECT_EQ(data[3 * InfoOf(image).widthStep], 0);    // index 0 (file row 0 is the bottom)
  EXPECT_EQ(data[3 * InfoOf(image).widthStep + 1], 0);  // index 17: past the table, black

  // RLE8: a run of 255 on a 4-wide bitmap, a delta far outside, then end of bitmap.
  const std::string rle = std::string("\xFF\x01", 2) + std::string("\x00\x02\xF0\xF0", 4) +
                          std::string("\x00\x03\x09\x09\x09\x00", 6) + std::string("\x00\x01", 2);
  WriteFile(file, Bmp(4, 4, 8, 1, 2, GrayPalette({0, 255}), rle));
  KxImage rleImage = nullptr;
  ASSERT_EQ(KxImgFmt_LoadBmpImage(file.c_str(), nullptr, 0, 0, &rleImage), 0);
  Image rleHolder(rleImage);
  // An RLE8 stream cut before its end of bitmap is refused.
  WriteFile(file, Bmp(4, 4, 8, 1, 2, GrayPalette({0, 255}), std::string("\x04\x01\x00", 3)));
  // The stream paints four pixels and then stops after the first byte of an escape, so the second
  // byte that would say what follows is absent.
  EXPECT_EQ(KxImgFmt_LoadBmpImage(file.c_str(), nullptr, 0, 0, &rleImage), KXIMGFMT_ERR_FAIL);
}

}  // namespace
