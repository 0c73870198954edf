// JPEG: quality, density unit and DPI as exiftool and identify read them,
// file and buffer outputs byte-identical, colour order, CMYK, Exif-only and
// progressive files.
#include "fmt_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Mean absolute difference of two equally sized sample vectors.
double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // Above the largest possible mean of 255, so vectors of different size or without samples fail
  // any limit they are compared with.
  if (a.size() != b.size() || a.empty()) return 999;
  double sum = 0;
  // Both bytes are promoted to int before the subtraction, so the difference can go negative and
  // abs sees its true size.
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
  return sum / double(a.size());
}

TEST(Jpeg, saves_carry_quality_unit_and_resolution) {
  Image image = MakeImage(64, 48, KXBASE_IMGTYPE_RGB);
  // Different values for x and y, so that swapped axes would show.
  KxBase_SetImageDpi(image.get(), 200, 150);
  // Fields are quality, density unit, x density, y density. The units are those of JFIF: 0 is an
  // aspect ratio only, 1 is dots per inch, 2 is dots per centimetre.
  const KxJpegSaveInfo record{90, 1, 300, 300};
  const KxJpegSaveInfo aspect{75, 0, 1, 2};
  const KxJpegSaveInfo perCm{80, 2, 118, 38};
  // The expected results show the rules. Without a record the save takes quality 80 and the
  // image's own dpi; with one, the record's density replaces it. Unit 0 carries no resolution, so
  // the load falls back to 96. Unit 2 is converted and rounded: 118 * 2.54 = 299.72 gives 300, and
  // 38 * 2.54 = 96.52 gives 97.
  struct Row {
    const char* name;
    const KxJpegSaveInfo* save;
    const char* exif;  // JFIF unit, x and y density as exiftool reads them
    std::pair<uint32_t, uint32_t> loadedDpi;
  } rows[] = {
      {"no record", nullptr, "80 1 200 150", {200, 150}},
      {"300 dpi at 90", &record, "90 1 300 300", {300, 300}},
      {"aspect only", &aspect, "75 0 1 2", {96, 96}},
      {"per centimetre", &perCm, "80 2 118 38", {300, 97}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string file = TempPath("q.jpg");
    ASSERT_EQ(KxImgFmt_SaveJpegImage(image.get(), r.save, file.c_str()), 0);
    std::string seen = Shell("identify -format '%Q' '" + file + "'") + " " +
                       Shell("exiftool -s3 -n -JFIF:ResolutionUnit -JFIF:XResolution -JFIF:YResolution '" + file + "'");
    // exiftool prints one value a line. Turned into spaces, the last newline leaves a trailing
    // space, which is why the expected text gets one too: "90 1 300 300 ".
    std::replace(seen.begin(), seen.end(), '\n', ' ');
    EXPECT_EQ(seen, std::string(r.exif) + " ");
    EXPECT_EQ(Shell("exiftool -s3 -JFIFVersion '" + file + "'"), "1.01\n");
    EXPECT_NE(Shell("jpeginfo -c '" + file + "'").find("OK"), std::string::npos);
    KxJpegLoadInfo info{};
    KxImage back = nullptr;
    ASSERT_EQ(KxImgFmt_LoadJpegImage(file.c_str(), &info, 0, 0, &back), 0);
    Image holder(back);
    EXPECT_EQ(DpiOf(back), r.loadedDpi);
    EXPECT_EQ(info.numComponents, 3u);
    EXPECT_EQ(info.colorSpace, 3u);  // YCbCr
    // Our decode is libjpeg's own (djpeg), and close to the source.
    std::vector<uint8_t> rgb;
    const std::vector<uint8_t> ours = Rgba(back);
    // Rgba gives four bytes a pixel; dropping every fourth leaves 64 * 48 * 3 = 9216 bytes, the
    // layout djpeg writes.
    for (size_t i = 0; i < ours.size(); ++i)
      if (i % 4 != 3) rgb.push_back(ours[i]);
    // Taking the last bytes skips the PNM header without having to parse it.
    const std::string djpeg = Shell("djpeg -pnm '" + file + "' | tail -c " + std::to_string(rgb.size()));
    EXPECT_EQ(std::string(rgb.begin(), rgb.end()), djpeg);
    // JPEG is lossy, so the source is matched only within a mean of 15 levels, while the
    // comparison with djpeg above is exact.
    EXPECT_LT(MeanDifference(ours, Rgba(image.get())), 15);
  }
  // Baseline 4:2:0.
  const std::string file = TempPath("q.jpg");
  ASSERT_EQ(KxImgFmt_SaveJpegImage(image.get(), nullptr, file.c_str()), 0);
  // Luma sampled 2x2 against 1x1 for both colour components is 4:2:0, and "None" says the file is
  // not progressive.
  EXPECT_EQ(Shell("identify -format '%[jpeg:sampling-factor] %[interlace]' '" + file + "'"), "2x2,1x1,1x1 None");
}

TEST(Jpeg, file_and_buffer_outputs_are_identical_and_the_buffer_loads_back) {
  // 81 x 57 is no multiple of the 16-pixel blocks of 4:2:0, so the right and bottom edges go
  // through padding too.
  Image image = MakeImage(81, 57, KXBASE_IMGTYPE_BGRA);
  // A region of interest is set to show that saving neither crops to it nor changes it: the file
  // loads back 81 wide, and the region still reads as it was set.
  const KxImageRoi roi{5, 5, 10, 10};
  KxBase_SetImageROI(image.get(), &roi);
  const std::string file = TempPath("same.jpg");
  ASSERT_EQ(KxImgFmt_SaveJpegImage(image.get(), nullptr, file.c_str()), 0);
  KxBuffer buffer = nullptr;
  ASSERT_EQ(KxImgFmt_SaveJpegImageToBuffer(image.get(), nullptr, &buffer), 0);
  void* data = nullptr;
  size_t size = 0;
  KxBase_GetBufferData(buffer, &data);
  KxBase_GetBufferSize(buffer, &size);
  // Built with the size, since JPEG data contains zero bytes.
  EXPECT_EQ(std::string(static_cast<char*>(data), size), ReadFile(file));
  KxImageRoi after{};
  KxBase_GetImageROI(image.get(), &after);
  EXPECT_EQ(after.right, 10u);
  KxJpegLoadInfo info{};
  KxImage back = nullptr;
  ASSERT_EQ(KxImgFmt_LoadJpegImageFromBuffer(buffer, &info, KXBASE_IMGTYPE_BGR, 2, &back), 0);
  Image holder(back);
  EXPECT_EQ(info.width, 81u);
  EXPECT_EQ(InfoOf(back).type, KXBASE_IMGTYPE_BGR);
  EXPECT_EQ(InfoOf(back).origin, 2u);
  EXPECT_EQ(KxBase_DestroyBuffer(buffer), 0);
  // A null output or a null buffer is answered with error 3.
  EXPECT_EQ(KxImgFmt_SaveJpegImageToBuffer(image.get(), nullptr, nullptr), 3);
  EXPECT_EQ(KxImgFmt_LoadJpegImageFromBuffer(nullptr, nullptr, 0, 0, nullptr), 3);
}

TEST(Jpeg, colour_order_survives_and_binary_goes_out_as_one_component) {
  KxImage bgr = nullptr;
  ASSERT_EQ(KxBase_CreateImage(16, 16, KXBASE_IMGTYPE_BGR, 1, &bgr), 0);
  Image holder(bgr);
  uint8_t* data = nullptr;
  KxBase_GetImageData(bgr, &data);
  const KxImageInfo ii = InfoOf(bgr);
  for (uint32_t y = 0; y < 16; ++y)
    for (uint32_t x = 0; x < 16; ++x) {
      // Rows are stepped by widthStep, which may be larger than 16 * 3 when rows are padded.
      uint8_t* p = data + y * ii.widthStep + x * 3;
      p[0] = 20, p[1] = 40, p[2] = 230;  // blue, green, red: a red picture
    }
  const std::string file = TempPath("red.jpg");
  ASSERT_EQ(KxImgFmt_SaveJpegImage(bgr, nullptr, file.c_str()), 0);
  // The picture is one flat colour, so the last pixel stands for all of them and colour
  // subsampling cannot blur it.
  const std::string rgb = Shell("djpeg -pnm '" + file + "' | tail -c 3");
  ASSERT_EQ(rgb.size(), 3u);
  // Plain char may be signed, and 230 would then read as -26, hence the cast. The margin of 3 is
  // for lossy coding; swapped channels would miss by about 210.
  EXPECT_NEAR(uint8_t(rgb[0]), 230, 3);
  EXPECT_NEAR(uint8_t(rgb[2]), 20, 3);

  Image binary = MakeImage(40, 40, KXBASE_IMGTYPE_BINARY);
  ASSERT_EQ(KxImgFmt_SaveJpegImage(binary.get(), nullptr, file.c_str()), 0);
  KxJpegLoadInfo info{};
  KxImage gray = nullptr;
  ASSERT_EQ(KxImgFmt_LoadJpegImage(file.c_str(), &info, 0, 0, &gray), 0);
  Image grayHolder(gray);
  EXPECT_EQ(info.numComponents, 1u);
  // JPEG has no one-bit pictures, so the binary image comes back as 8-bit gray and not in its
  // first type.
  EXPECT_EQ(InfoOf(gray).type, KXBASE_IMGTYPE_GRAY);
}

TEST(Jpeg, quality_is_clamped_by_the_library) {
  Image image = MakeImage(32, 32, KXBASE_IMGTYPE_RGB);
  // Saves under a name that includes the quality and returns the file's bytes, so two settings can
  // be compared whole.
  auto save = [&](uint32_t quality) {
    const KxJpegSaveInfo s{quality, 1, 96, 96};
    const std::string file = TempPath("c" + std::to_string(quality) + ".jpg");
    EXPECT_EQ(KxImgFmt_SaveJpegImage(image.get(), &s, file.c_str()), 0);
    return ReadFile(file);
  };
  EXPECT_EQ(save(0), save(1));
  EXPECT_EQ(save(150), save(100));
  // Without this, a save that ignored the quality altogether would pass the two checks above.
  EXPECT_NE(save(1), save(100));
}

TEST(Jpeg, outside_files_cmyk_exif_only_and_progressive) {
  const std::string src = TempPath("src.ppm");
  Shell("convert -size 40x30 gradient:yellow-purple -depth 8 ppm:'" + src + "'");
  // CMYK: the header reads, the pixels cannot be had as RGB.
  const std::string cmyk = TempPath("cmyk.jpg");
  Shell("convert '" + src + "' -colorspace CMYK '" + cmyk + "'");
  KxJpegLoadInfo info{};
  int flag = 0;
  EXPECT_EQ(KxImgFmt_CheckJpegFile(cmyk.c_str(), &flag), 0);
  EXPECT_EQ(flag, 1);
  ASSERT_EQ(KxImgFmt_LoadJpegImage(cmyk.c_str(), &info, 0, 0, nullptr), 0);
  EXPECT_EQ(info.numComponents, 4u);
  // In libjpeg's numbering 4 is CMYK and 5 is YCCK. Which one the converter writes is its choice,
  // so both are accepted.
  EXPECT_TRUE(info.colorSpace == 4 || info.colorSpace == 5) << info.colorSpace;
  KxImage image = nullptr;
  EXPECT_EQ(KxImgFmt_LoadJpegImage(cmyk.c_str(), nullptr, 0, 0, &image), KXIMGFMT_ERR_FAIL);
  EXPECT_EQ(image, nullptr);

  // No JFIF marker, only Exif: unit 0, densities 1 and 1, 96 dpi.
  const std::string exifOnly = TempPath("exif.jpg");
  Shell("cjpeg -quality 85 '" + src + "' > '" + exifOnly + "'");
  // The Exif resolution of 300 is there to be ignored: with the JFIF segment gone, the density
  // fields show libjpeg's defaults and the image gets 96 dpi.
  Shell("exiftool -q -overwrite_original -JFIF:all= -Exif:XResolution=300 -Exif:Make=Dornell '" + exifOnly + "'");
  ASSERT_EQ(KxImgFmt_LoadJpegImage(exifOnly.c_str(), &info, 0, 0, &image), 0);
  Image holder(image);
  EXPECT_EQ(info.densityUnit, 0);
  EXPECT_EQ(info.xDensity, 1);
  EXPECT_EQ(info.yDensity, 1);
  EXPECT_EQ(DpiOf(image), std::make_pair(96u, 96u));

  // Progressive loads as the sequential file it came from.
  const std::string progressive = TempPath("prog.jpg");
  Shell("jpegtran -progressive '" + exifOnly + "' > '" + progressive + "'");
  KxImage prog = nullptr;
  ASSERT_EQ(KxImgFmt_LoadJpegImage(progressive.c_str(), nullptr, 0, 0, &prog), 0);
  Image progHolder(prog);
  // jpegtran works without loss on the coefficients, so the pixels must be equal and not merely
  // close.
  EXPECT_EQ(Rgba(prog), Rgba(image));

  // A gray file loads as gray; other formats and damaged files fail in the library.
  const std::string gray = TempPath("gray.jpg");
  Shell("convert '" + src + "' -colorspace Gray '" + gray + "'");
  KxImage grayImage = nullptr;
  ASSERT_EQ(KxImgFmt_LoadJpegImage(gray.c_str(), nullptr, 0, 0, &grayImage), 0);
  Image grayHolder(grayImage);
  EXPECT_EQ(InfoOf(grayImage).type, KXBASE_IMGTYPE_GRAY);
  Image small = MakeImage(4, 4, KXBASE_IMGTYPE_RGB);
  ASSERT_EQ(KxImgFmt_SavePngImage(small.get(), nullptr, TempPath("p.png").c_str()), 0);
  // The CMYK check left the flag at 1; it is cleared so that the failing check below can be seen
  // to leave it at 0.
  flag = 0;
  EXPECT_EQ(KxImgFmt_CheckJpegFile(TempPath("p.png").c_str(), &flag), KXIMGFMT_ERR_FAIL);
  EXPECT_EQ(flag, 0);
  WriteFile(TempPath("empty.jpg"), "");
  EXPECT_EQ(KxImgFmt_CheckJpegFile(TempPath("empty.jpg").c_str(), &flag), KXIMGFMT_ERR_FAIL);
  // Forty bytes are fewer than a single quantization table segment takes, so the header itself is
  // incomplete. Here the load fails before any picture data.
  WriteFile(TempPath("head.jpg"), ReadFile(gray).substr(0, 40));
  EXPECT_EQ(KxImgFmt_LoadJpegImage(TempPath("head.jpg").c_str(), nullptr, 0, 0, &image), KXIMGFMT_ERR_FAIL);
}

// A file whose data ends early fails without an image, also when its header
// claims the largest picture JPEG allows.
TEST(Jpeg, data_ending_before_the_picture_fails) {
  const std::string whole = TempPath("whole.jpg");
  Shell("convert -size 64x48 plasma:fractal -seed 1 -quality 90 '" + whole + "'");
  const std::string bytes = ReadFile(whole);
  // Stops early if convert wrote nothing useful, before the offsets below are relied on.
  ASSERT_GT(bytes.size(), 400u);
  // Three quarters keep the headers whole and end inside the compressed data.
  std::string huge = bytes.substr(0, bytes.size() * 3 / 4);
  const size_t sof = huge.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  // Height at 5 and width at 7 behind the frame marker both become 0xFFDC, which is 65500, the
  // largest side libjpeg accepts.
  for (size_t at : {sof + 5, sof + 7}) huge.replace(at, 2, "\xFF\xDC");  // 65500 x 65500
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"cut.jpg", bytes.substr(0, bytes.size() * 3 / 4)}, {"huge.jpg", huge}};
  for (const auto& c : cases) {
    WriteFile(TempPath(c.name), c.bytes);
    KxJpegLoadInfo info{};
    KxImage image = nullptr;
    EXPECT_EQ(KxImgFmt_LoadJpegImage(TempPath(c.name).c_str(), &info, 0, 0, &image), KXIMGFMT_ERR_FAIL) << c.name;
    EXPECT_EQ(image, nullptr) << c.name;
    // The same damaged file still gives its header, so the failure above comes from the missing
    // data and not from the markers.
    EXPECT_EQ(KxImgFmt_LoadJpegImage(TempPath(c.name).c_str(), &info, 0, 0, nullptr), 0) << "header " << c.name;
  }
}

}  // namespace
