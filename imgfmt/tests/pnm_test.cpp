// PNM: the six kinds round-trip and netpbm reads them; malformed headers and
// data give 11; plain lines stay within 70 characters.
#include "fmt_test_util.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Tests the PNM formats by writing each kind, having netpbm and ImageMagick read it, and loading
// it back. Tables of hand-written files then pin down what the parser refuses and where it accepts
// comments or extra bytes; each row is written to disk and loaded on its own. The last tests look
// at the text layout of the plain kinds and at how the kind is chosen when no record is given.
TEST(Pnm, six_kinds_round_trip_and_netpbm_reads_each) {
  struct Row {
    uint32_t code;
    uint32_t imageType;
    const char* magic;
  } rows[] = {
      {KXIMGFMT_PNM_P1, KXBASE_IMGTYPE_BINARY, "P1"}, {KXIMGFMT_PNM_P4, KXBASE_IMGTYPE_BINARY, "P4"},
      {KXIMGFMT_PNM_P2, KXBASE_IMGTYPE_GRAY, "P2"},   {KXIMGFMT_PNM_P5, KXBASE_IMGTYPE_GRAY, "P5"},
      {KXIMGFMT_PNM_P3, KXBASE_IMGTYPE_RGB, "P3"},    {KXIMGFMT_PNM_P6, KXBASE_IMGTYPE_RGB, "P6"},
  };
  for (const Row& r : rows) {
    for (uint32_t origin : {KXBASE_IMGORIGIN_TOP, KXBASE_IMGORIGIN_BOTTOM}) {
      SCOPED_TRACE(std::string(r.magic) + (origin == 1 ? " top-down" : " bottom-up"));
      Image image = MakeImage(37, 11, r.imageType, origin);
      const std::string file = TempPath("ours.pnm");
      // The code in the record picks the kind, so the .pnm name has no say here.
      ASSERT_EQ(KxImgFmt_SavePnmImage(image.get(), &r.code, file.c_str()), 0);
      EXPECT_EQ(ReadFile(file).substr(0, 2), r.magic);
      EXPECT_NE(Shell("pamfile '" + file + "'").find("37 by 11"), std::string::npos);
      EXPECT_EQ(MagickRgba(file), Rgba(image.get()));
      KxPnmLoadInfo info{};
      KxImage back = nullptr;
      ASSERT_EQ(KxImgFmt_LoadPnmImage(file.c_str(), &info, 0, 0, &back), 0);
      Image holder(back);
      EXPECT_EQ(info.pnmType, r.code);
      EXPECT_EQ(InfoOf(back).type, r.imageType);
      EXPECT_EQ(Rgba(back), Rgba(image.get()));
      // Loaded bottom-up, the same picture.
      KxImage flipped = nullptr;
      // Asks for a type and a row order that may both differ from the file's. Rgba evens out the
      // order, so only a wrong conversion or a wrongly turned picture would show.
      ASSERT_EQ(KxImgFmt_LoadPnmImage(file.c_str(), nullptr, KXBASE_IMGTYPE_RGB, 2, &flipped), 0);
      Image flippedHolder(flipped);
      EXPECT_EQ(InfoOf(flipped).origin, 2u);
      EXPECT_EQ(Rgba(flipped), Rgba(image.get()));
    }
  }
  // netpbm's own files load with netpbm's pixels.
  Shell("convert -size 23x7 gradient:orange-teal -depth 8 ppm:- | pnmtopnm -plain > '" + TempPath("np.ppm") + "'");
  KxImage np = nullptr;
  ASSERT_EQ(KxImgFmt_LoadPnmImage(TempPath("np.ppm").c_str(), nullptr, 0, 0, &np), 0);
  Image npHolder(np);
  EXPECT_EQ(Rgba(np), MagickRgba(TempPath("np.ppm")));
}

TEST(Pnm, malformed_headers_and_data_give_11) {
  struct Row {
    const char* name;
    std::string bytes;
    // The codes expected from the check and from the load. The check reads no further than the
    // header, so the rows whose samples are wrong or too few pass it and fail only in the load: P6
    // with 2 x 1 pixels needs 6 bytes and gets 5.
    int check, load;
  } rows[] = {
      {"samples run together", "P1\n4 1\n0110\n", 0, 11},
      {"maxval 65535", "P2\n1 1\n65535\n7\n", 11, 11},
      {"maxval 15", "P5\n1 1\n15\n\x07", 11, 11},
      {"width 0", "P4\n0 1\n\x00", 11, 11},
      {"vertical tab", "P4\n8\v1\n\x00", 11, 11},
      {"form feed", "P6\f1 1\n255\nabc", 11, 11},
      {"end inside a comment", "P2\n1 1 # no end", 11, 11},
      {"raw data one byte short", "P6\n2 1\n255\nabcde", 0, 11},
      {"no separator after the last number", "P4\n8 1", 11, 11},
      {"a 300-digit width", "P4\n" + std::string(300, '9') + " 1\n\x00", 11, 11},
      {"width 2^32", "P4\n4294967296 1\n\x00", 11, 11},
      {"a claimed size far past any memory", "P5\n4294967295 4294967295\n255\n", 11, 11},
      {"a sample above maxval", "P2\n2 1\n255\n3 256\n", 0, 11},
      {"plain data ending early", "P3\n1 2\n255\n1 2 3 4 5", 0, 11},
      {"wrong magic", "P7\n1 1\n", 11, 11},
      {"text", "hello", 11, 11},
      {"one byte", "P", 11, 11},
  };
  // The huge numbers must be refused, not wrapped: 4294967296 cut to 32 bits would be 0. A huge
  // claimed size has to fail in the header check as well.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string file = TempPath("bad.pgm");
    WriteFile(file, r.bytes);
    int flag = 7;
    EXPECT_EQ(KxImgFmt_CheckPnmFile(file.c_str(), &flag), r.check);
    // The flag is written only on success; the 7 has to survive a failure.
    EXPECT_EQ(flag, r.check == 0 ? 1 : 7);
    KxImage image = nullptr;
    EXPECT_EQ(KxImgFmt_LoadPnmImage(file.c_str(), nullptr, 0, 0, &image), r.load);
    EXPECT_EQ(image, nullptr);
  }
}

TEST(Pnm, comments_and_extra_bytes_are_where_netpbm_allows_them) {
  // A comment straddling the 2048-byte block of plain data.
  std::string plain = "P2\n3 1\n255\n10 ";
  // The text so far is 14 bytes long, so the comment starts at offset 14, and its 2086 letters
  // carry it to offset 2100, well past 2048. The sample 20 can be found only if the parser
  // remembers, across the block edge, that it is in a comment. The two numbers after 30 are extra.
  plain += "#" + std::string(2100 - plain.size(), 'c') + "\n20\n30 99 98";
  struct Row {
    const char* name;
    std::string bytes;
    std::vector<uint8_t> gray;
  } rows[] = {
      {"comment after the magic", "P5#c\n2 1\n255\nAB", {'A', 'B'}},
      {"comment between numbers", "P5\n2 #c\n1\n255\nAB", {'A', 'B'}},
      {"comment after maxval", "P5\n2 1\n255#c 1 2\nAB", {'A', 'B'}},
      {"extra bytes after the rows", "P5\n2 1\n255\nABCDEF", {'A', 'B'}},
      {"last sample at the end of the file", "P2\n2 1\n255\n1 2", {1, 2}},
      {"comment across blocks", plain, {10, 20, 30}},
  };
  // For a comment after maxval, the newline that ends it is also the separator before the data:
  // the samples are A and B, and the 1 and 2 inside the comment do not count.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string file = TempPath("c.pgm");
    WriteFile(file, r.bytes);
    KxImage image = nullptr;
    ASSERT_EQ(KxImgFmt_LoadPnmImage(file.c_str(), nullptr, 0, 0, &image), 0);
    Image holder(image);
    uint8_t* data = nullptr;
    KxBase_GetImageData(image, &data);
    // Each picture is a single row, so the samples lie next to each other from the start of the
    // data.
    EXPECT_EQ(std::vector<uint8_t>(data, data + r.gray.size()), r.gray);
  }
}

TEST(Pnm, plain_lines_wrap_at_70_characters) {
  Image binary = MakeImage(36, 2, KXBASE_IMGTYPE_BINARY);
  const std::string p1 = TempPath("w.pbm");
  const uint32_t code = KXIMGFMT_PNM_P1;
  ASSERT_EQ(KxImgFmt_SavePnmImage(binary.get(), &code, p1.c_str()), 0);
  std::istringstream lines(ReadFile(p1));
  std::string line;
  std::vector<size_t> lengths;
  while (std::getline(lines, line)) lengths.push_back(line.size());
  // The first three lengths are the magic, the width and the height. 35 digits with 34 spaces make
  // 69 characters and a 36th would make 71, so it goes on a line of its own; each picture row
  // starts a new line.
  EXPECT_EQ(lengths, (std::vector<size_t>{2, 2, 1, 69, 1, 69, 1}));

  // A gray row of 255s breaks after 17 samples.
  KxImage white = nullptr;
  ASSERT_EQ(KxBase_CreateImage(40, 1, KXBASE_IMGTYPE_GRAY, 1, &white), 0);
  Image whiteHolder(white);
  uint8_t* data = nullptr;
  KxBase_GetImageData(white, &data);
  // One row of 40 gray pixels, so the 40 bytes are filled in one go.
  std::fill(data, data + 40, uint8_t(255));
  const uint32_t p2 = KXIMGFMT_PNM_P2;
  ASSERT_EQ(KxImgFmt_SavePnmImage(white, &p2, TempPath("w.pgm").c_str()), 0);
  // The first four lines are the magic, width, height and maxval. 17 samples take 17 * 3 + 16 = 67
  // characters and 18 would take 71. The 40 samples split into 17, 17 and 6, the last line being 6
  // * 3 + 5 = 23 long.
  EXPECT_EQ(Shell("awk 'NR > 4 { print NF, length }' '" + TempPath("w.pgm") + "'"), "17 67\n17 67\n6 23\n");
  EXPECT_EQ(Shell("awk 'length > 70' '" + TempPath("w.pgm") + "'"), "");
}

TEST(Pnm, the_kind_comes_from_the_record_the_name_or_the_image) {
  Image rgb = MakeImage(5, 4, KXBASE_IMGTYPE_BGR);
  Image gray = MakeImage(5, 4, KXBASE_IMGTYPE_GRAY);
  // An extension that names a kind wins over the image's type, in upper or lower case, while .pnm
  // leaves it to the image. Without a record the raw kinds P4 to P6 are written.
  struct Row {
    KxImage image;
    const char* name;
    const char* magic;
  } rows[] = {
      {rgb.get(), "a.pgm", "P5"}, {rgb.get(), "a.PBM", "P4"}, {gray.get(), "a.pnm", "P5"},
      {rgb.get(), "a.pnm", "P6"}, {gray.get(), "a.PPM", "P6"},
  };
  // a.pnm is written twice. The colour image has to come second, because the comparison after the
  // loop reads that file.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string file = TempPath(r.name);
    ASSERT_EQ(KxImgFmt_SavePnmImage(r.image, nullptr, file.c_str()), 0);
    EXPECT_EQ(ReadFile(file).substr(0, 2), r.magic);
  }
  // BGR goes out in red, green, blue order.
  EXPECT_EQ(MagickRgba(TempPath("a.pnm")), Rgba(rgb.get()));
  // Not one of the six kinds; the save is refused with 3.
  const uint32_t bad = 7;
  EXPECT_EQ(KxImgFmt_SavePnmImage(rgb.get(), &bad, TempPath("x.ppm").c_str()), 3);

  // The name .pnm fits more than one kind and gives 1, a name without an extension gives 3.
  struct NameRow {
    const char* name;
    int result;
    uint32_t code;
  } names[] = {{"A.PPM", 0, 6}, {"a.pgm", 0, 4}, {"a.pbm", 0, 2}, {"a.pnm", 1, 99}, {"nodot", 3, 99}};
  for (const NameRow& n : names) {
    SCOPED_TRACE(n.name);
    // A start value that is no kind shows that the two failing names leave the code untouched.
    uint32_t code = 99;
    EXPECT_EQ(KxImgFmt_GetPnmTypeFromFileName(n.name, &code), n.result);
    EXPECT_EQ(code, n.code);
  }
}

}  // namespace
