// TIFF: pages written with each compression as tiffinfo reads them, files from
// outside loading with the natural type and resolution, many pages with flat
// memory.
#include "fmt_test_util.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Resident memory of this process in kB: substr(6) drops "VmRSS:", then stol skips the blanks and
// stops before the unit. The result is -1 when no such line is found.
long RssKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

TEST(Tiff, each_page_kind_is_written_as_tiffinfo_reads_it_and_loads_back) {
  // compression is only what the caller asks for; scheme is what must end up in the file, since a
  // kind that does not suit the page type falls back to LZW. exact is false for the JPEG rows,
  // whose lossy pixels cannot be compared for equality.
  struct Row {
    const char* name;
    uint32_t type;
    uint32_t compression;  // asked
    const char* scheme;    // tiffinfo's "Compression Scheme"
    const char* photometric;
    bool exact;
  } rows[] = {
      {"bilevel G4", KXBASE_IMGTYPE_BINARY, 4, "CCITT Group 4", "min-is-black", true},
      {"bilevel G3", KXBASE_IMGTYPE_BINARY, 3, "CCITT Group 3", "min-is-black", true},
      {"bilevel JPEG becomes LZW", KXBASE_IMGTYPE_BINARY, 7, "LZW", "min-is-black", true},
      {"gray G4 becomes LZW", KXBASE_IMGTYPE_GRAY, 4, "LZW", "min-is-black", true},
      {"gray uncompressed", KXBASE_IMGTYPE_GRAY, 1, "None", "min-is-black", true},
      {"gray JPEG", KXBASE_IMGTYPE_GRAY, 7, "JPEG", "min-is-black", false},
      {"BGR LZW", KXBASE_IMGTYPE_BGR, 5, "LZW", "RGB color", true},
      {"RGB JPEG", KXBASE_IMGTYPE_RGB, 7, "JPEG", "YCbCr", false},
      {"RGB uncompressed", KXBASE_IMGTYPE_RGB, 1, "None", "RGB color", true},
      {"RGBA LZW", KXBASE_IMGTYPE_RGBA, 5, "LZW", "RGB color", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Image image = MakeImage(64, 40, r.type);
    const std::string file = TempPath("page.tif");
    // The horizontal and vertical resolutions differ on purpose: swapped axes would show both in
    // tiffinfo's "200, 150" and in the DPI read back.
    const KxTiffSaveInfo save{r.compression, 85, 2, 200.0f, 150.0f};
    ASSERT_EQ(KxImgFmt_SaveTiffImage(image.get(), &save, file.c_str()), 0);
    const std::string info = Shell("tiffinfo '" + file + "' 2>&1");
    EXPECT_NE(info.find(std::string("Compression Scheme: ") + r.scheme), std::string::npos) << info;
    EXPECT_NE(info.find(std::string("Photometric Interpretation: ") + r.photometric), std::string::npos) << info;
    EXPECT_NE(info.find("Resolution: 200, 150 pixels/inch"), std::string::npos) << info;
    // Rows per strip equal to the image height of 40 mean that the whole page is one strip.
    EXPECT_NE(info.find("Rows/Strip: 40"), std::string::npos) << info;
    KxTiffLoadInfo li{};
    KxImage back = nullptr;
    ASSERT_EQ(KxImgFmt_LoadTiffImage(file.c_str(), &li, 0, 0, &back), 0);
    Image holder(back);
    EXPECT_EQ(DpiOf(back), std::make_pair(200u, 150u));
    // A BGR page is stored in RGB order and so comes back as RGB; the other types return
    // unchanged. The pixel checks compare in RGBA order, so they hold for the BGR row too.
    const uint32_t natural = r.type == KXBASE_IMGTYPE_BGR ? KXBASE_IMGTYPE_RGB : r.type;
    EXPECT_EQ(InfoOf(back).type, natural);
    if (r.exact) {
      EXPECT_EQ(Rgba(back), Rgba(image.get()));
      // ImageMagick decodes the file a second time, so an error that the writer and the reader
      // share, and that would cancel out in the round trip, still shows.
      EXPECT_EQ(MagickRgba(file), Rgba(image.get()));
    }
  }
  // No record: LZW, inch, the image's own DPI.
  Image image = MakeImage(10, 10, KXBASE_IMGTYPE_RGB);
  KxBase_SetImageDpi(image.get(), 200, 200);
  ASSERT_EQ(KxImgFmt_SaveTiffImage(image.get(), nullptr, TempPath("d.tif").c_str()), 0);
  const std::string info = Shell("tiffinfo '" + TempPath("d.tif") + "' 2>&1");
  EXPECT_NE(info.find("Compression Scheme: LZW"), std::string::npos);
  EXPECT_NE(info.find("Resolution: 200, 200 pixels/inch"), std::string::npos);
}

TEST(Tiff, pages_of_one_writer_keep_their_own_tags) {
  const std::string file = TempPath("multi.tif");
  KxTiffWriter writer = nullptr;
  ASSERT_EQ(KxImgFmt_OpenTiffWriter(file.c_str(), &writer), 0);
  const uint32_t types[] = {KXBASE_IMGTYPE_BINARY, KXBASE_IMGTYPE_GRAY, KXBASE_IMGTYPE_RGB};
  std::vector<Image> images;
  for (uint32_t i = 0; i < 3; ++i) {
    // Type, size (30x20, 31x21, 32x22) and DPI (100, 200, 300) all change from page to page, so a
    // tag carried over from the page before would be noticed.
    images.push_back(MakeImage(30 + i, 20 + i, types[i], i == 1 ? 2 : 1));
    KxBase_SetImageDpi(images.back().get(), 100 * (i + 1), 100 * (i + 1));
    ASSERT_EQ(KxImgFmt_SaveImageToTiffWriter(writer, images.back().get(), nullptr), 0);
  }
  // The writer is closed before tiffinfo and the reader open the file, so both see the finished
  // file.
  ASSERT_EQ(KxImgFmt_CloseTiffWriter(writer), 0);
  // grep -c prints the number of matching lines and a newline, hence "3\n"; tiffinfo's warnings
  // are dropped.
  EXPECT_EQ(Shell("tiffinfo '" + file + "' 2>/dev/null | grep -c 'TIFF Directory'"), "3\n");
  KxTiffReader reader = nullptr;
  ASSERT_EQ(KxImgFmt_OpenTiffReader(file.c_str(), &reader), 0);
  uint32_t count = 0;
  EXPECT_EQ(KxImgFmt_GetTiffPageCount(reader, &count), 0);
  EXPECT_EQ(count, 3u);
  // Reading the last page first and then going back shows that pages can be fetched in any order,
  // not just one after another.
  for (uint32_t i : {2u, 0u, 1u}) {
    SCOPED_TRACE(i);
    KxImage page = nullptr;
    ASSERT_EQ(KxImgFmt_LoadImageFromTiffReader(reader, i, nullptr, 0, 0, &page), 0);
    Image holder(page);
    EXPECT_EQ(InfoOf(page).type, types[i]);
    EXPECT_EQ(DpiOf(page).first, 100 * (i + 1));
    EXPECT_EQ(Rgba(page), Rgba(images[i].get()));
  }
  KxImage none = nullptr;
  // Pages count from 0, so index 3 is the first one past the end.
  EXPECT_EQ(KxImgFmt_LoadImageFromTiffReader(reader, 3, nullptr, 0, 0, &none), KXIMGFMT_ERR_FAIL);
  EXPECT_EQ(KxImgFmt_LoadImageFromTiffReader(reader, 0, nullptr, 2, 0, nullptr), 3);
  EXPECT_EQ(KxImgFmt_CloseTiffReader(reader), 0);
}

TEST(Tiff, outside_files_load_with_the_natural_type_and_resolution) {
  const std::string src = TempPath("src.png");
  Shell("convert -size 24x16 gradient:white-darkgreen '" + src + "'");
  struct Row {
    const char* name;
    std::string command;
    uint32_t natural;
    std::pair<uint32_t, uint32_t> dpi;
  } rows[] = {
      {"min-is-white bilevel", "convert SRC -monochrome -define quantum:polarity=min-is-white -compress Group4 OUT",
       KXBASE_IMGTYPE_BINARY, {96, 96}},
      {"palette", "convert SRC -colors 16 -type Palette OUT", KXBASE_IMGTYPE_RGB, {96, 96}},
      {"16-bit gray", "convert SRC -colorspace Gray -depth 16 OUT", KXBASE_IMGTYPE_GRAY, {96, 96}},
      {"RGB with alpha", "convert SRC -alpha set -channel A -fx 0.5 OUT", KXBASE_IMGTYPE_RGBA, {96, 96}},
      {"per centimetre", "convert SRC -units PixelsPerCentimeter -density 118.11 OUT", KXBASE_IMGTYPE_RGB,
       {300, 300}},
      {"inch 299.6", "convert SRC -units PixelsPerInch -density 299.6 OUT", KXBASE_IMGTYPE_RGB, {300, 300}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string out = TempPath("outside.tif");
    std::string c = r.command;
    // Each command must hold both placeholders, as replace throws when find has no match. OUT is
    // looked up after the source path has been put in, so that path must not contain those
    // letters.
    c.replace(c.find("SRC"), 3, "'" + src + "'");
    c.replace(c.find("OUT"), 3, "'" + out + "'");
    Shell(c);
    KxImage image = nullptr;
    ASSERT_EQ(KxImgFmt_LoadTiffImage(out.c_str(), nullptr, 0, 0, &image), 0);
    Image holder(image);
    EXPECT_EQ(InfoOf(image).type, r.natural);
    // 96 in a row means that the resolution is not checked. The two checked rows need rounding to
    // the nearest: 118.11 per centimetre x 2.54 is 299.9994 and 299.6 is given directly, yet both
    // must load as 300, where cutting off would give 299.
    if (r.dpi.first != 96) {
      EXPECT_EQ(DpiOf(image), r.dpi);
    }
    if (r.natural == KXBASE_IMGTYPE_BINARY) {
      // White stays white (1) whatever the file's polarity.
      EXPECT_EQ(Rgba(image), MagickRgba(out));
    }
    if (std::string(r.name) == "palette") {
      // The colours of the palette, as far as libtiff and ImageMagick round
      // its 16-bit entries alike.
      const std::vector<uint8_t> ours = Rgba(image), magick = MagickRgba(out);
      // The loop below indexes both buffers by the length of ours, so unequal sizes have to stop
      // the test first.
      ASSERT_EQ(ours.size(), magick.size());
      for (size_t i = 0; i < ours.size(); ++i) ASSERT_NEAR(ours[i], magick[i], 1) << i;
    }
  }
  // Black-and-white pages of a width that ends inside a byte, either
  // polarity and fill order, load straight into one bit with the bits past
  // the width at 0.
  const std::string narrow = TempPath("narrow.png");
  // The gradient is turned so that it runs along the rows, and the "!" forces exactly 21x9
  // whatever the aspect ratio.
  Shell("convert -size 21x9 gradient:white-black -rotate 90 -resize 21x9! '" + narrow + "'");
  for (const char* options : {"-define quantum:polarity=min-is-white -compress Group4",
                              "-depth 1 -define quantum:polarity=min-is-black -compress None",
                              "-define tiff:fill-order=lsb -compress Group4"}) {
    SCOPED_TRACE(options);
    const std::string out = TempPath("narrow.tif");
    Shell("convert '" + narrow + "' -monochrome " + options + " '" + out + "'");
    KxImage image = nullptr;
    ASSERT_EQ(KxImgFmt_LoadTiffImage(out.c_str(), nullptr, 0, 0, &image), 0);
    Image holder(image);
    ASSERT_EQ(InfoOf(image).type, KXBASE_IMGTYPE_BINARY);
    EXPECT_EQ(Rgba(image), MagickRgba(out));
    uint8_t* data = nullptr;
    KxBase_GetImageData(image, &data);
    // 21 pixels take two full bytes and the top 5 bits of byte 2, which leaves its low 3 bits
    // (0x07) as padding. Byte 3 is padding as a whole.
    for (uint32_t y = 0; y < 9; ++y) {
      EXPECT_EQ(data[y * InfoOf(image).widthStep + 2] & 0x07, 0) << y;
      EXPECT_EQ(data[y * InfoOf(image).widthStep + 3], 0) << y;
    }
  }

  int flag = 0;
  Image small = MakeImage(4, 4, KXBASE_IMGTYPE_RGB);
  ASSERT_EQ(KxImgFmt_SavePngImage(small.get(), nullptr, TempPath("p.png").c_str()), 0);
  // A valid PNG is a readable file of the wrong format: the check answers 11 and must not set the
  // flag.
  EXPECT_EQ(KxImgFmt_CheckTiffFile(TempPath("p.png").c_str(), &flag), 11);
  EXPECT_EQ(flag, 0);
}

TEST(Tiff, a_hundred_group_4_pages_stream_out_and_back_with_flat_memory) {
  // An A4 150 dpi bilevel page (300 dpi makes the sanitizer build too slow).
  Image page = MakeImage(1240, 1754, KXBASE_IMGTYPE_BINARY);
  const std::string file = TempPath("hundred.tif");
  KxTiffWriter writer = nullptr;
  ASSERT_EQ(KxImgFmt_OpenTiffWriter(file.c_str(), &writer), 0);
  const KxTiffSaveInfo g4{4, 80, 2, 300.0f, 300.0f};
  long afterFirst = 0;
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(KxImgFmt_SaveImageToTiffWriter(writer, page.get(), &g4), 0);
    // The baseline is taken after the tenth page, when buffers that are set up once are already in
    // place, so later growth comes from the pages themselves.
    if (i == 9) afterFirst = RssKb();
  }
  // Measured before the writer is closed, since memory freed by closing would hide what had piled
  // up.
  const long afterAll = RssKb();
  ASSERT_EQ(KxImgFmt_CloseTiffWriter(writer), 0);
  // The sanitizer's quarantine keeps freed memory: measure without it.
  if (!kSanitized) {
    // One page of 1240x1754 bits is at least 155 x 1754 bytes, about 265 kB. Keeping the 90 later
    // pages uncompressed would add some 23,900 kB, well over the limit of 8192 kB.
    EXPECT_LT(afterAll - afterFirst, 8 * 1024) << "kB grown while writing pages 10 to 100";
  }

  KxTiffReader reader = nullptr;
  ASSERT_EQ(KxImgFmt_OpenTiffReader(file.c_str(), &reader), 0);
  uint32_t count = 0;
  KxImgFmt_GetTiffPageCount(reader, &count);
  EXPECT_EQ(count, 100u);
  long readFirst = 0;
  for (uint32_t i = 0; i < count; ++i) {
    KxImage image = nullptr;
    ASSERT_EQ(KxImgFmt_LoadImageFromTiffReader(reader, i, nullptr, 0, 0, &image), 0);
    // Each page is destroyed before the next is loaded and before memory is sampled, so growth
    // cannot come from pages the test still holds.
    KxBase_DestroyImage(image);
    if (i == 9) readFirst = RssKb();
  }
  if (!kSanitized) {
    EXPECT_LT(RssKb() - readFirst, 8 * 1024) << "kB grown while reading pages 10 to 100";
  }
  KxImgFmt_CloseTiffReader(reader);
}

// A one-strip 8-bit grey TIFF of the given size holding one byte of pixels.
std::string TinyTiff(uint32_t width, uint32_t height) {
  // Little-endian mark, the number 42 and the first directory's offset, 8. The explicit length is
  // needed because the literal contains zero bytes, at which the string would otherwise end.
  std::string t("II*\0\x08\0\0\0", 8);
  // Both helpers append the low part first, to match the "II" byte order.
  auto u16 = [&t](uint32_t v) { t += char(v & 0xFF), t += char(v >> 8 & 0xFF); };
  auto u32 = [&u16](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  // Each row is tag, field type (3 is 16-bit, 4 is 32-bit) and value, in the ascending tag order
  // TIFF requires. The strip offset 110 is 8 header bytes + 2 for the entry count + 8 x 12 for the
  // entries + 4 for the next directory's offset; adding an entry moves it by 12.
  const uint32_t entries[][3] = {{256, 4, width}, {257, 4, height}, {258, 3, 8},   {259, 3, 1},
                                 {262, 3, 1},     {273, 4, 110},    {278, 4, height}, {279, 4, 1}};
  u16(8);
  // The 16-bit values can be written as 32 bits too: in little-endian order they sit in the first
  // two bytes of the value field, where a reader expects them.
  for (const auto& e : entries) u16(e[0]), u16(e[1]), u32(1), u32(e[2]);
  // A next-directory offset of 0 ends the chain, so the file has one page.
  u32(0);
  return t + '\x80';
}

TEST(Tiff, a_header_claiming_billions_of_pixels_is_refused_before_the_raster_is_made) {
  const std::string small = TempPath("tiny.tif"), huge = TempPath("huge.tif");
  // The 1x1 file is the control: it comes from the same builder and must load, so the refusal of
  // the other one is due to its size and not to a malformed header.
  WriteFile(small, TinyTiff(1, 1));
  // 65536 x 65536 is 2^32 pixels, which wraps to 0 in 32-bit arithmetic, so a size check done in
  // 32 bits would let it pass.
  WriteFile(huge, TinyTiff(65536, 65536));
  KxImage image = nullptr;
  KxTiffLoadInfo info{};
  ASSERT_EQ(KxImgFmt_LoadTiffImage(small.c_str(), &info, 0, 0, &image), 0);
  Image holder(image);
  EXPECT_EQ(InfoOf(image).width, 1u);
  // Reset so that the check below shows the refused load handed out no image.
  image = nullptr;
  EXPECT_EQ(KxImgFmt_LoadTiffImage(huge.c_str(), &info, 0, 0, &image), KXIMGFMT_ERR_FAIL);
  EXPECT_EQ(image, nullptr);
  EXPECT_EQ(info.width, 65536u);  // the header is still described
}

}  // namespace
