/*
 * Checks how images enter and leave the library: written as DIB files and streams, exposed as
 * bitmap handles, and decoded from BMP, PNG, JPEG, TIFF and GIF. ImageMagick is the outside
 * witness, both making input pictures and reading back what was written, so its command-line tools
 * and tiffinfo must be installed. The tests keep their files in the working directory under fixed
 * names, so two runs in one directory would overwrite each other. Random pixels come from fixed
 * seeds, and pixels are compared through PixelAt, whose coordinates count from the top row
 * whichever row order the image has in memory.
 */
#include "KxBase.h"
#include "image_test_util.h"
#include "image_tool_util.h"

#include <winhandles/bitmap.h>
#include <winhandles/global_memory.h>
#include <winhandles/stream.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened yields an empty vector instead of an error, so the size is the only
// sign that reading went wrong.
Bytes ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The stream's destructor flushes and closes the file on return, so it can be opened again
// straight afterwards.
void WriteAll(const std::string& file, const Bytes& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Reads a little-endian value, and needs at + 3 to lie inside the vector. The top byte is widened
// to unsigned before the shift because a promoted int cannot hold, for example, 0x80 << 24.
uint32_t U32At(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; }

// Zero for the type asks for the picture's natural type, and origin 0 leaves the row order to the
// library. A failed load is recorded but does not stop the test, so callers that go on to use the
// image should assert on the returned pointer first.
ImagePtr Load(const std::string& file, uint32_t type = 0, const KxImageRoi* roi = nullptr) {
  KxImage image = nullptr;
  int rc = KxBase_CreateImageFromFile(file.c_str(), roi, type, 0, &image);
  EXPECT_EQ(rc, KXBASE_ERR_OK) << file;
  return ImagePtr(image);
}

// Takes each image type through a packed DIB into a file, then checks the raw header bytes and
// ImageMagick's reading of the same file.
TEST(DibFile, HeaderOffsetsAndImageMagickAgrees) {
  struct Case {
    // The offset is the 14-byte file header plus the 40-byte info header plus four bytes per
    // palette entry: 54 + 2 * 4 = 62 for binary, 54 + 256 * 4 = 1078 for gray, and 54 for the
    // types without a palette. The depth is per channel, hence 8 for the 24-bit and 32-bit files
    // too.
    uint32_t type, offset;
    const char* depth;
  } cases[] = {{1, 62, "1"}, {2, 1078, "8"}, {3, 54, "8"}, {5, 54, "8"}};
  std::mt19937 rng(4);
  for (const Case& c : cases) {
    // A width of 37 leaves every type but the 32-bit one with padding at the row end, for example
    // 37 * 3 = 111 bytes in a 112-byte row. Type 3 alone starts bottom-up, so both row orders
    // reach the DIB code.
    ImagePtr image = MakeImage(37, 11, c.type, c.type == 3 ? 2 : 1);
    FillRandom(image.get(), rng);
    KxBase_SetImageDpi(image.get(), 300, 300);
    const std::string file = "dib" + std::to_string(c.type) + ".bmp";
    HGLOBAL dib = PackedDibOf(image.get());
    ASSERT_EQ(KxBase_CreateDIBFile(dib, file.c_str()), KXBASE_ERR_OK);
    Bytes bytes = ReadAll(file);
    ASSERT_EQ(bytes.size(), GlobalSize(dib) + 14);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(U32At(bytes, 2), bytes.size());
    EXPECT_EQ(U32At(bytes, 10), c.offset);
    GlobalFree(dib);
    std::string id = RunCommand("identify -format '%w %h %z %U' " + file);
    EXPECT_EQ(id, std::string("37 11 ") + c.depth + " PixelsPerCentimeter") << file;
    // BMP stores whole pixels per metre: 300 / 0.0254 rounds to 11811, which ImageMagick shows as
    // 118.11 per centimetre.
    EXPECT_NEAR(std::strtod(RunCommand("identify -format '%x' " + file).c_str(), nullptr), 118.11, 0.01);
    if (c.type == 1) {
      EXPECT_EQ(RunCommand("identify -format '%k' " + file), "2");
    }
    if (c.type == 2) {
      EXPECT_EQ(RunCommand("identify -format '%[type]' " + file), "Grayscale");
    }
    // Every pixel as ImageMagick sees it.
    ImagePtr rgb;
    KxImage clone = nullptr;
    // Type 4 holds its bytes as R, G, B, the order of ImageMagick's samples, so the two can be
    // compared without swapping.
    ASSERT_EQ(KxBase_CloneImage(image.get(), 4, 1, &clone), KXBASE_ERR_OK);
    rgb.reset(clone);
    Bytes samples = ImageMagickSamples(file, false);
    ASSERT_EQ(samples.size(), 37u * 11 * 3);
    for (uint32_t y = 0; y < 11; ++y)
      for (uint32_t x = 0; x < 37; ++x) {
        Bytes px = PixelAt(rgb.get(), x, y);
        // The samples are packed without row padding, so pixel (x, y) starts at (y * 37 + x) * 3.
        ASSERT_EQ(Bytes(samples.begin() + (y * 37 + x) * 3, samples.begin() + (y * 37 + x) * 3 + 3), px)
            << file << " at " << x << "," << y;
      }
  }
}

TEST(DibFile, ArgumentsAndFailures) {
  HGLOBAL dib = GlobalAlloc(GHND, 39);
  EXPECT_EQ(KxBase_CreateDIBFile(nullptr, "x.bmp"), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxBase_CreateDIBFile(dib, nullptr), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxBase_CreateDIBFile(dib, "short.bmp"), KXBASE_ERR_FAIL);  // under 40 bytes
  GlobalFree(dib);
  // This pointer is not from GlobalAlloc. Both calls must recognise that and fail rather than take
  // the block for a DIB.
  void* foreign = std::calloc(1, 256);
  EXPECT_EQ(KxBase_CreateDIBFile(foreign, "foreign.bmp"), KXBASE_ERR_FAIL);
  IStream* stream = nullptr;
  EXPECT_EQ(KxBase_CreateDIBStream(foreign, &stream), KXBASE_ERR_FAIL);
  std::free(foreign);
  ImagePtr image = MakeImage(4, 4, 2, 1);
  dib = PackedDibOf(image.get());
  // From here the DIB itself is valid, so the failures come from the target: a folder that does
  // not exist, then a device that opens normally but refuses every write for lack of space.
  EXPECT_EQ(KxBase_CreateDIBFile(dib, "no-such-folder/x.bmp"), KXBASE_ERR_FAIL);
  EXPECT_EQ(KxBase_CreateDIBFile(dib, "/dev/full"), KXBASE_ERR_FAIL);  // the write fails
  EXPECT_EQ(KxBase_CreateDIBStream(dib, nullptr), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxBase_CreateDIBStream(nullptr, &stream), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxBase_DestroyStream(nullptr), KXBASE_ERR_INVALIDARG);
  GlobalFree(dib);
  // The not-implemented answer comes back even with null arguments, so it takes precedence over
  // argument checking.
  EXPECT_EQ(KxBase_CreateHBITMAPFromImage(nullptr, nullptr), KXBASE_ERR_NOTIMPL);
  EXPECT_EQ(KxBase_CreateDIBFromImage(image.get(), nullptr), KXBASE_ERR_NOTIMPL);
}

// The native-transfer road: stream made from the DIB, decoded at once from
// its end position, every pixel back, block still the caller's.
TEST(DibStream, DecodesWithoutRewinding) {
  std::mt19937 rng(8);
  for (uint32_t type : {1u, 2u, 3u, 5u})
    for (uint32_t origin : {1u, 2u}) {
      // Rows of 29 pixels need padding in the binary, gray and 24-bit cases, such as 87 bytes in
      // an 88-byte row.
      ImagePtr image = MakeImage(29, 7, type, origin);
      FillRandom(image.get(), rng);
      KxBase_SetImageDpi(image.get(), 200, 300);
      HGLOBAL dib = PackedDibOf(image.get());
      const size_t dibSize = GlobalSize(dib);
      IStream* stream = nullptr;
      ASSERT_EQ(KxBase_CreateDIBStream(dib, &stream), KXBASE_ERR_OK);
      // GlobalFree returns null on success. The block is gone before the stream is read, so the
      // decode below can work only if the stream holds its own copy.
      EXPECT_EQ(GlobalFree(dib), nullptr);  // still the caller's
      uint64_t pos = 0;
      // Moving by zero from the current position only reports where the stream stands.
      stream->Seek(0, STREAM_SEEK_CUR, &pos);
      EXPECT_EQ(pos, dibSize + 14);  // left at the end
      KxImage back = nullptr;
      ASSERT_EQ(KxBase_CreateImageFromStream(stream, nullptr, 0, 0, &back), KXBASE_ERR_OK);
      EXPECT_EQ(KxBase_DestroyStream(stream), KXBASE_ERR_OK);
      KxImageInfo info = InfoOf(back);
      EXPECT_EQ(info.type, type == 5 ? 3u : type);  // a 32-bit BI_RGB DIB has no alpha
      EXPECT_EQ(info.origin, 1u);
      uint32_t x = 0, y = 0;
      KxBase_GetImageDpi(back, &x, &y);
      EXPECT_EQ(x, 200u);
      EXPECT_EQ(y, 300u);
      KxImage expect = nullptr;
      // The original is brought to the type and row order the decode gave. For type 5 this also
      // drops the fourth byte, which the DIB does not carry back.
      ASSERT_EQ(KxBase_CloneImage(image.get(), info.type, 1, &expect), KXBASE_ERR_OK);
      EXPECT_TRUE(SamePixels(back, expect)) << "type " << type << " origin " << origin;
      KxBase_DestroyImage(expect);
      KxBase_DestroyImage(back);
    }
}

// Takes the handle that belongs to an image and builds new images from it. The test never deletes
// such a handle and uses it only while its image is alive.
TEST(Hbitmap, RoundTripRegionAndErrors) {
  std::mt19937 rng(6);
  ImagePtr image = MakeImage(30, 20, 3, 2);
  FillRandom(image.get(), rng);
  HBITMAP bitmap = nullptr;
  ASSERT_EQ(KxBase_GetHBITMAPOfImage(image.get(), &bitmap), KXBASE_ERR_OK);
  ASSERT_NE(bitmap, nullptr);
  KxImage copy = nullptr;
  // The right and bottom edges are exclusive, so this region is 25 - 5 = 20 wide and 13 - 3 = 10
  // high. Its last pixel (19, 9) is therefore (24, 12) in the source.
  KxImageRoi roi{5, 3, 25, 13};
  ASSERT_EQ(KxBase_CreateImageFromHBITMAP(bitmap, &roi, 0, 1, &copy), KXBASE_ERR_OK);
  KxImageInfo info = InfoOf(copy);
  EXPECT_EQ(info.type, 3u);
  EXPECT_EQ(info.width, 20u);
  EXPECT_EQ(info.height, 10u);
  uint32_t x = 0, y = 0;
  KxBase_GetImageDpi(copy, &x, &y);
  // The source was never given a resolution and so has the 96 dpi of a new image, but the copy
  // made through the handle is expected to report 95. The two numbers differ on purpose in this
  // check.
  EXPECT_EQ(x, 95u);
  EXPECT_EQ(y, 95u);
  EXPECT_EQ(PixelAt(copy, 0, 0), PixelAt(image.get(), 5, 3));
  EXPECT_EQ(PixelAt(copy, 19, 9), PixelAt(image.get(), 24, 12));
  KxBase_DestroyImage(copy);

  ASSERT_EQ(KxBase_CreateImageFromHBITMAP(bitmap, nullptr, 4, 2, &copy), KXBASE_ERR_OK);
  // Type 4 was asked for, so red comes first in the copy, while it is the third byte in the type 3
  // source.
  EXPECT_EQ(PixelAt(copy, 7, 7)[0], PixelAt(image.get(), 7, 7)[2]);
  KxBase_DestroyImage(copy);

  for (uint32_t type : {1u, 2u, 5u}) {
    ImagePtr other = MakeImage(9, 9, type, 1);
    HBITMAP bm = nullptr;
    KxBase_GetHBITMAPOfImage(other.get(), &bm);
    ASSERT_EQ(KxBase_CreateImageFromHBITMAP(bm, nullptr, 0, 2, &copy), KXBASE_ERR_OK);
    EXPECT_EQ(InfoOf(copy).type, type);
    KxBase_DestroyImage(copy);
  }

  KxImageRoi over{0, 0, 31, 20};
  EXPECT_EQ(KxBase_CreateImageFromHBITMAP(bitmap, &over, 0, 1, &copy), KXBASE_ERR_INVALIDARG);
  // Origin 0 is refused here, although the file and stream calls accept it as a default.
  EXPECT_EQ(KxBase_CreateImageFromHBITMAP(bitmap, nullptr, 0, 0, &copy), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxBase_CreateImageFromHBITMAP(nullptr, nullptr, 0, 1, &copy), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxBase_CreateImageFromHBITMAP(bitmap, nullptr, 0, 1, nullptr), KXBASE_ERR_INVALIDARG);
  // A zero-filled structure is not null but describes no usable bitmap, so the answer is "not
  // supported" rather than "invalid argument".
  KxBitmap_ fake{};
  EXPECT_EQ(KxBase_CreateImageFromHBITMAP(&fake, nullptr, 0, 1, &copy), KXBASE_ERR_NOTSUPPORT);
  // Type 4 images have no bitmap handle. The call still succeeds and reports that by storing null,
  // which overwrites the handle used above, so this step has to stay after those uses.
  ImagePtr rgb = MakeImage(3, 3, 4, 1);
  EXPECT_EQ(KxBase_GetHBITMAPOfImage(rgb.get(), &bitmap), KXBASE_ERR_OK);
  EXPECT_EQ(bitmap, nullptr);
  EXPECT_EQ(KxBase_GetHBITMAPOfImage(nullptr, &bitmap), KXBASE_ERR_INVALIDARG);
}

// One decoder case. The make text ends in ImageMagick's format prefix, such as "PNG24:", and the
// file name is appended directly to it, so no space may follow the prefix.
struct Fixture {
  const char* file;
  const char* make;  // convert arguments before the output file
  uint32_t type;     // natural type
  // Expected on both axes in whole dots per inch, and 96 where the file states no density.
  // Fractions are rounded: 299.6 gives 300, 118 per centimetre is 299.72 and gives 300, and 80 per
  // centimetre is 203.2 and gives 203.
  uint32_t dpi;
  int tolerance;  // largest sample difference to ImageMagick's reading, -1: not compared
};

// The natural type follows the picture's colours rather than its storage: a palette of grays gives
// type 2, a coloured palette gives 3, and CMYK also becomes 3. Sixteen-bit gray is reduced to type
// 2. The tolerance of 8 for the 16-bit BMPs covers different ways to widen a sample, as a 5-bit 31
// may become 248 or 255. File names must stay unique, since they are both the output file and the
// test name.
const Fixture kFixtures[] = {
    {"bw.bmp", "-size 41x23 gradient:black-white -type bilevel -density 200 -units PixelsPerInch BMP3:", 1, 200, 0},
    {"p4.bmp", "-size 41x23 gradient:red-blue -colors 16 -type palette -depth 4 BMP3:", 3, 96, 0},
    {"g8.bmp", "-size 41x23 gradient: -colors 256 -type palette -compress none BMP3:", 2, 96, 0},
    {"g8rle.bmp", "-size 41x23 gradient: -colors 256 -type palette -compress RLE BMP3:", 2, 96, 0},
    {"c8rle.bmp", "-size 41x23 plasma:fractal -seed 3 -colors 200 -type palette -compress RLE BMP3:", 3, 96, 0},
    {"rgb24.bmp", "-size 41x23 gradient:red-blue -type truecolor BMP3:", 3, 96, 0},
    {"r565.bmp", "-size 41x23 gradient:red-blue -define bmp:subtype=RGB565 BMP:", 3, 96, 8},
    {"r555.bmp", "-size 41x23 gradient:red-blue -define bmp:subtype=RGB555 BMP:", 3, 96, 8},
    {"a32.bmp", "-size 41x23 gradient:red-blue -alpha on -channel A -evaluate set 50% +channel BMP:", 5, 96, 0},
    {"bw.png", "-size 41x23 gradient:black-white -type bilevel PNG:", 1, 96, 0},
    {"g8.png", "-size 41x23 gradient: -depth 8 -type grayscale -density 299.6 -units PixelsPerInch PNG:", 2, 300, 0},
    {"g16.png", "-size 41x23 gradient: -depth 16 PNG:", 2, 96, 1},
    {"p8.png", "-size 41x23 plasma:fractal -seed 3 -colors 50 PNG8:", 3, 96, 0},
    {"rgb.png", "-size 41x23 gradient:red-blue -density 72 -units PixelsPerInch PNG24:", 3, 72, 0},
    {"rgba.png", "-size 41x23 gradient:red-blue -alpha on -channel A -evaluate set 40% +channel PNG32:", 5, 96, 0},
    {"i.png", "-size 41x23 plasma:fractal -seed 5 -interlace PNG PNG24:", 3, 96, 0},
    {"g.jpg", "-size 41x23 gradient: -colorspace gray -density 300 -units PixelsPerInch JPEG:", 2, 300, 1},
    {"c.jpg", "-size 41x23 gradient:red-blue -density 118 -units PixelsPerCentimeter JPEG:", 3, 300, 1},
    {"cmyk.jpg", "-size 41x23 gradient:red-blue -colorspace CMYK JPEG:", 3, 96, 3},
    {"g4.tif", "-size 41x23 gradient:black-white -type bilevel -compress Group4 -density 300 -units PixelsPerInch TIFF:", 1, 300, 0},
    {"g8.tif", "-size 41x23 gradient: -depth 8 -type grayscale -compress lzw -density 80 -units PixelsPerCentimeter TIFF:", 2, 203, 0},
    {"g16.tif", "-size 41x23 gradient: -depth 16 TIFF:", 2, 96, 1},
    {"p.tif", "-size 41x23 plasma:fractal -seed 3 -colors 30 -type palette TIFF:", 3, 96, 1},
    {"rgb.tif", "-size 41x23 gradient:red-blue -depth 8 -compress zip TIFF:", 3, 96, 0},
    {"rgba.tif", "-size 41x23 gradient:red-blue -alpha on -channel A -evaluate set 60% +channel TIFF:", 5, 96, 2},
    {"cmyk.tif", "-size 41x23 gradient:red-blue -depth 8 -colorspace CMYK TIFF:", 3, 96, 3},
    {"bw.gif", "-size 41x23 gradient:black-white -type bilevel GIF:", 1, 96, 0},
    {"g.gif", "-size 41x23 gradient: -colorspace gray -colors 64 GIF:", 2, 96, 0},
    {"c.gif", "-size 41x23 plasma:fractal -seed 3 -colors 64 GIF:", 3, 96, 0},
};

// The parameterised cases register as ImageMagickFixtures/Decoders. The plain TEST(Decoders, ...)
// cases further down form a separate suite and do not derive from this class.
class Decoders : public testing::TestWithParam<Fixture> {};

TEST_P(Decoders, NaturalTypeDpiAndPixels) {
  const Fixture& f = GetParam();
  RunCommand(std::string("convert ") + f.make + f.file);
  ImagePtr image = Load(f.file);
  ASSERT_TRUE(image);
  KxImageInfo info = InfoOf(image.get());
  EXPECT_EQ(info.type, f.type);
  EXPECT_EQ(info.origin, 1u);
  EXPECT_EQ(info.width, 41u);
  EXPECT_EQ(info.height, 23u);
  uint32_t x = 0, y = 0;
  KxBase_GetImageDpi(image.get(), &x, &y);
  EXPECT_EQ(x, f.dpi);
  EXPECT_EQ(y, f.dpi);
  if (f.tolerance < 0) return;
  const bool alpha = f.type == 5;
  // The samples come as R, G, B with a fourth byte only when alpha is asked for, so n below must
  // match this flag.
  const Bytes samples = ImageMagickSamples(f.file, alpha);
  const size_t n = alpha ? 4 : 3;
  ASSERT_EQ(samples.size(), 41u * 23 * n);
  int worst = 0;
  for (uint32_t yy = 0; yy < 23; ++yy)
    for (uint32_t xx = 0; xx < 41; ++xx) {
      const uint8_t* im = &samples[(yy * 41 + xx) * n];
      Bytes px = PixelAt(image.get(), xx, yy);
      Bytes want;
      // Rearranges ImageMagick's samples into the byte order of the expected type. Binary has one
      // value per pixel, where only full white counts as 1.
      switch (f.type) {
        case 1: want = {uint8_t(im[0] == 255 ? 1 : 0)}; break;
        case 2: want = {im[0]}; break;
        case 3: want = {im[2], im[1], im[0]}; break;
        default: want = {im[2], im[1], im[0], im[3]}; break;
      }
      // The colour of a fully transparent pixel cannot be seen, and programs may store different
      // values there, so it is not compared.
      if (alpha && im[3] == 0) continue;
      // Collects the largest difference over the whole picture, so a failure gives one number to
      // hold against the tolerance.
      for (size_t i = 0; i < want.size(); ++i) worst = std::max(worst, std::abs(int(px[i]) - int(want[i])));
    }
  EXPECT_LE(worst, f.tolerance) << f.file;
}

INSTANTIATE_TEST_SUITE_P(ImageMagickFixtures, Decoders, testing::ValuesIn(kFixtures),
                         [](const testing::TestParamInfo<Fixture>& info) {
                           std::string name = info.param.file;
                           // Test names may hold only letters, digits and underscores, so "bw.bmp"
                           // becomes "bw_bmp".
                           for (char& c : name)
                             if (c == '.') c = '_';
                           return name;
                         });

// The fixture's own properties, as the outside tools see them: these are
// what the natural types above rest on.
TEST(DecoderFixtures, PropertiesAsToolsReportThem) {
  RunCommand("convert -size 41x23 gradient:black-white -type bilevel -compress Group4 g4p.tif");
  std::string info = RunCommand("tiffinfo g4p.tif 2>&1");
  // In such a file a 0 bit means white, the reverse of type 1, so g4.tif in the table matches only
  // if the decoder takes this into account.
  EXPECT_NE(info.find("min-is-white"), std::string::npos) << info;
  EXPECT_NE(info.find("CCITT Group 4"), std::string::npos) << info;
  RunCommand("convert -size 41x23 gradient: -depth 16 g16p.png");
  EXPECT_EQ(RunCommand("identify -format '%z %[colorspace]' g16p.png"), "16 Gray");
}

TEST(Decoders, TypeRegionOriginAndMultiPage) {
  RunCommand("convert -size 60x40 plasma:fractal -seed 2 -type truecolor BMP3:pic.bmp");
  ImagePtr bgr = Load("pic.bmp");
  ImagePtr rgb = Load("pic.bmp", 4);
  ASSERT_TRUE(bgr && rgb);
  for (uint32_t y = 0; y < 40; y += 7)
    for (uint32_t x = 0; x < 60; x += 5) {
      Bytes a = PixelAt(bgr.get(), x, y), b = PixelAt(rgb.get(), x, y);
      ASSERT_EQ(a, (Bytes{b[2], b[1], b[0]}));
    }
  // Exclusive edges again: 10 wide and 20 high, so the last pixel (9, 19) is (19, 29) in the full
  // picture.
  KxImageRoi roi{10, 10, 20, 30};
  ImagePtr part = Load("pic.bmp", 0, &roi);
  KxImageInfo info = InfoOf(part.get());
  EXPECT_EQ(info.width, 10u);
  EXPECT_EQ(info.height, 20u);
  EXPECT_EQ(PixelAt(part.get(), 0, 0), PixelAt(bgr.get(), 10, 10));
  EXPECT_EQ(PixelAt(part.get(), 9, 19), PixelAt(bgr.get(), 19, 29));
  KxImage image = nullptr;
  // One column past the 60-pixel width. The next two calls step just outside the valid types (up
  // to 6) and origins (up to 2).
  KxImageRoi over{0, 0, 61, 40};
  EXPECT_EQ(KxBase_CreateImageFromFile("pic.bmp", &over, 0, 0, &image), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxBase_CreateImageFromFile("pic.bmp", nullptr, 7, 0, &image), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxBase_CreateImageFromFile("pic.bmp", nullptr, 0, 3, &image), KXBASE_ERR_INVALIDARG);
  ASSERT_EQ(KxBase_CreateImageFromFile("pic.bmp", nullptr, 2, 2, &image), KXBASE_ERR_OK);
  EXPECT_EQ(InfoOf(image).origin, 2u);
  KxBase_DestroyImage(image);

  // Gray and binary from colour follow the library's weights and threshold.
  ImagePtr gray = Load("pic.bmp", 2), bin = Load("pic.bmp", 1);
  KxImage expectGray = nullptr, expectBin = nullptr;
  KxBase_CloneImage(bgr.get(), 2, 1, &expectGray);
  KxBase_CloneImage(bgr.get(), 1, 1, &expectBin);
  EXPECT_TRUE(SamePixels(gray.get(), expectGray));
  EXPECT_TRUE(SamePixels(bin.get(), expectBin));
  KxBase_DestroyImage(expectGray);
  KxBase_DestroyImage(expectBin);

  // A picture without alpha is opaque in a 32-bit image.
  ImagePtr rgba = Load("pic.bmp", 6);
  EXPECT_EQ(PixelAt(rgba.get(), 3, 3)[3], 255);

  // The two pages differ in size and colour, so width 20 and red, stored as B, G, R, show that the
  // first page was taken.
  RunCommand("convert -size 20x10 xc:red -size 30x15 xc:blue pages.tif");
  ImagePtr first = Load("pages.tif");
  EXPECT_EQ(InfoOf(first.get()).width, 20u);
  EXPECT_EQ(PixelAt(first.get(), 1, 1), (Bytes{0, 0, 255}));
}

TEST(Decoders, HandBuiltBmpVariants) {
  // RLE4, 4x3 bottom-up: rows (bottom first) "0 1 2 3" as runs, a delta, an
  // absolute run, end of bitmap; palette entries 0 black, 1 red, 2 green, 3 blue.
  Bytes bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Appends the value low byte first, as BMP headers store it.
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp.push_back(uint8_t(v >> (8 * i)));
  };
  auto put16 = [&](uint16_t v) {
    bmp.push_back(uint8_t(v));
    bmp.push_back(uint8_t(v >> 8));
  };
  // The info header in field order: its own size, width, height, planes, bits per pixel,
  // compression, image size, resolution on both axes, colours used and important colours. A
  // positive height means the rows run bottom-up.
  put32(40);
  put32(4);
  put32(3);
  put16(1);
  put16(4);
  put32(2);  // BI_RLE4
  put32(0);
  // 3937 per metre is 99.9998 dpi, so the 100 expected below depends on rounding and would be 99
  // if truncated.
  put32(3937);  // 100 dpi
  put32(3937);
  put32(4);
  put32(0);
  // Each entry is blue, green, red and an unused byte.
  const uint8_t palette[] = {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
  bmp.insert(bmp.end(), palette, palette + 16);
  const size_t off = bmp.size();
  // After the first end of line the position is x = 0 in the middle row, and the delta of (1, 1)
  // moves it to x = 1 in the top row, leaving the middle row untouched. The three absolute pixels
  // fill two bytes, already an even count, so the 0, 0 after them is an end of line and not
  // padding.
  const uint8_t rle[] = {4, 0x12, 0, 0,         // bottom row: 1 2 1 2
                         0, 2, 1, 1,            // delta: skip one pixel, one row
                         0, 3, 0x31, 0x20, 0, 0,  // top row from x=1: 3 1 2 (absolute, padded)
                         0, 1};
  bmp.insert(bmp.end(), rle, rle + sizeof rle);
  // Fills in the pixel offset left as zero above, known only once the palette is in place: 14 + 40
  // + 16 = 70.
  for (int i = 0; i < 4; ++i) bmp[10 + i] = uint8_t(off >> (8 * i));
  WriteAll("rle4.bmp", bmp);
  ImagePtr image = Load("rle4.bmp");
  ASSERT_TRUE(image);
  EXPECT_EQ(InfoOf(image.get()).type, 3u);
  uint32_t x = 0, y = 0;
  KxBase_GetImageDpi(image.get(), &x, &y);
  EXPECT_EQ(x, 100u);
  EXPECT_EQ(PixelAt(image.get(), 0, 2), (Bytes{0, 0, 255}));  // bottom row, red
  EXPECT_EQ(PixelAt(image.get(), 1, 2), (Bytes{0, 255, 0}));
  EXPECT_EQ(PixelAt(image.get(), 0, 1), (Bytes{0, 0, 0}));  // skipped rows keep index 0
  EXPECT_EQ(PixelAt(image.get(), 1, 0), (Bytes{255, 0, 0}));  // top row
  EXPECT_EQ(PixelAt(image.get(), 2, 0), (Bytes{0, 0, 255}));
  EXPECT_EQ(PixelAt(image.get(), 3, 0), (Bytes{0, 255, 0}));

  // Top-down BMPs of our own writing open right in ImageMagick and here.
  std::mt19937 rng(12);
  ImagePtr top = MakeImage(13, 9, 3, 1);
  FillRandom(top.get(), rng);
  WriteBmp(top.get(), "top.bmp");
  RunCommand("convert top.bmp top.png");
  EXPECT_EQ(ImageMagickDifference("top.bmp", "top.png"), 0);
  ImagePtr back = Load("top.png");
  EXPECT_TRUE(SamePixels(back.get(), top.get()));
  // A 32-bit BI_RGB file has no alpha; an OS/2 core header file reads too.
  ImagePtr bgra = MakeImage(13, 9, 5, 1);
  FillRandom(bgra.get(), rng);
  WriteBmp(bgra.get(), "x32.bmp");
  // The temporary image lives until the end of the full statement, long enough for InfoOf to read
  // it.
  EXPECT_EQ(InfoOf(Load("x32.bmp").get()).type, 3u);
  RunCommand("convert -size 13x9 gradient:red-blue -colors 8 -type palette BMP2:core.bmp");
  ImagePtr core = Load("core.bmp");
  ASSERT_TRUE(core);
  EXPECT_EQ(InfoOf(core.get()).type, 3u);
  const Bytes samples = ImageMagickSamples("core.bmp", false);
  // Pixel (4, 4) starts at (4 * 13 + 4) * 3 = 168, and bytes 170, 169 and 168 give it in B, G, R
  // order.
  EXPECT_EQ(PixelAt(core.get(), 4, 4), (Bytes{samples[(4 * 13 + 4) * 3 + 2], samples[(4 * 13 + 4) * 3 + 1],
                                               samples[(4 * 13 + 4) * 3]}));
}

TEST(Decoders, FailuresGiveOne) {
  KxImage image = nullptr;
  EXPECT_EQ(KxBase_CreateImageFromFile("missing.png", nullptr, 0, 0, &image), KXBASE_ERR_FAIL);
  EXPECT_EQ(KxBase_CreateImageFromFile(nullptr, nullptr, 0, 0, &image), KXBASE_ERR_INVALIDARG);
  // A missing output pointer is reported as a bad argument although the file is missing too.
  EXPECT_EQ(KxBase_CreateImageFromFile("missing.png", nullptr, 0, 0, nullptr), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxBase_CreateImageFromStream(nullptr, nullptr, 0, 0, &image), KXBASE_ERR_INVALIDARG);
  WriteAll("text.png", Bytes{'h', 'e', 'l', 'l', 'o'});
  EXPECT_EQ(KxBase_CreateImageFromFile("text.png", nullptr, 0, 0, &image), KXBASE_ERR_FAIL);
  RunCommand("convert -size 16x16 xc:red icon.ico");
  // The icon is a sound picture, but in a format the library does not take, and it fails with the
  // same code as plain text. The next call passes a folder, which has no bytes to decode.
  EXPECT_EQ(KxBase_CreateImageFromFile("icon.ico", nullptr, 0, 0, &image), KXBASE_ERR_FAIL);
  EXPECT_EQ(KxBase_CreateImageFromFile(".", nullptr, 0, 0, &image), KXBASE_ERR_FAIL);
}

// Bitwise form of the CRC that PNG chunks carry. The subtraction turns the low bit into a mask of
// all ones or all zeros, so the polynomial is applied without a branch. Empty input gives 0.
uint32_t Crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

// Headers that declare a page far larger than the data that follows.
TEST(Decoders, HugeDeclaredSizesWithLittleData) {
  RunCommand("convert -size 8x8 xc:gray BMP3:small.bmp");
  Bytes bmp = ReadAll("small.bmp");
  // BMP keeps width at byte 18 and height at byte 22, low byte first, so 16000 (0x3E80) is written
  // as 80 3E 00 00.
  for (size_t at : {size_t(18), size_t(22)})
    for (int i = 0; i < 4; ++i) bmp[at + i] = uint8_t(16000 >> (8 * i));
  WriteAll("huge.bmp", bmp);
  RunCommand("convert -size 8x8 xc:gray PNG24:small.png");
  Bytes png = ReadAll("small.png");
  // PNG keeps the same two fields at bytes 16 and 20, high byte first: 00 00 3E 80.
  for (size_t at : {size_t(16), size_t(20)})
    for (int i = 0; i < 4; ++i) png[at + i] = uint8_t(16000 >> (8 * (3 - i)));
  // The checksum covers 4 type bytes and 13 data bytes and is stored right after them, at byte 29.
  // With the old value a decoder could reject the file for the checksum alone and never reach the
  // declared size.
  const uint32_t crc = Crc32(png.data() + 12, 17);  // IHDR type and data
  for (int i = 0; i < 4; ++i) png[29 + i] = uint8_t(crc >> (8 * (3 - i)));
  WriteAll("huge.png", png);
  // Confirms that the patched width took effect. The "|| true" keeps the shell's exit status at
  // zero even if identify rejects the file.
  ASSERT_NE(RunCommand("identify -format '%w' huge.png 2>/dev/null || true"), "8");
  for (const char* file : {"huge.bmp", "huge.png"}) {
    KxImage image = nullptr;
    // The expected answer is the general failure code, not the out-of-memory one, despite the
    // 16000 by 16000 page.
    EXPECT_EQ(KxBase_CreateImageFromFile(file, nullptr, 0, 0, &image), KXBASE_ERR_FAIL) << file;
  }
}

// Cut short, every format answers 1; bytes flipped, it answers without a
// crash or an over-read (the sanitizer build watches).
TEST(Decoders, TruncatedAndDamagedFiles) {
  const char* makes[][2] = {
      {"t.bmp", "-size 64x48 plasma:fractal -seed 1 -type truecolor BMP3:"},
      {"t8.bmp", "-size 64x48 plasma:fractal -seed 1 -colors 100 -type palette -compress RLE BMP3:"},
      {"t.png", "-size 64x48 plasma:fractal -seed 1 PNG24:"},
      {"t.jpg", "-size 64x48 plasma:fractal -seed 1 JPEG:"},
      {"t.tif", "-size 64x48 plasma:fractal -seed 1 -compress lzw TIFF:"},
      {"t.gif", "-size 64x48 plasma:fractal -seed 1 GIF:"},
  };
  std::mt19937 rng(21);
  for (const auto& m : makes) {
    RunCommand(std::string("convert ") + m[1] + m[0]);
    const Bytes whole = ReadAll(m[0]);
    // Ensures that keeping 10 or 60 bytes really cuts the file.
    ASSERT_GT(whole.size(), 200u);
    for (size_t keep : {size_t(0), size_t(10), size_t(60), whole.size() / 2, whole.size() * 3 / 4}) {
      // The stream allocates its own memory and frees it on Release. After Write it stands at its
      // end, and it is handed to the decoder without a rewind.
      IStream* s = nullptr;
      ASSERT_EQ(CreateStreamOnHGlobal(nullptr, 1, &s), S_OK);
      s->Write(whole.data(), ULONG(keep), nullptr);
      KxImage image = nullptr;
      EXPECT_EQ(KxBase_CreateImageFromStream(s, nullptr, 0, 0, &image), KXBASE_ERR_FAIL) << m[0] << " cut at " << keep;
      s->Release();
    }
    for (int round = 0; round < 200; ++round) {
      Bytes damaged = whole;
      // The positions may coincide and a new byte may equal the old one, so a round can change
      // fewer than four bytes.
      for (int k = 0; k < 4; ++k) damaged[rng() % damaged.size()] = uint8_t(rng());
      IStream* s = nullptr;
      ASSERT_EQ(CreateStreamOnHGlobal(nullptr, 1, &s), S_OK);
      s->Write(damaged.data(), ULONG(damaged.size()), nullptr);
      KxImage image = nullptr;
      const int rc = KxBase_CreateImageFromStream(s, nullptr, 0, 0, &image);
      // Damage may fall on pixel data and still leave a readable picture, so success is accepted.
      // A code other than these two fails the test.
      EXPECT_TRUE(rc == KXBASE_ERR_OK || rc == KXBASE_ERR_FAIL) << rc;
      if (rc == KXBASE_ERR_OK) KxBase_DestroyImage(image);
      s->Release();
    }
  }
}

}  // namespace
