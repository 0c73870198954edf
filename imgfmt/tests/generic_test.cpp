// The generic layer: recognition by content, one-call load and save, page
// readers and writers over every format this build reads and writes.
#include "fmt_test_util.h"

#include <gtest/gtest.h>

namespace {

// Drives the calls that pick the format themselves, from the file's content when loading and from
// the name's extension when saving, unless the caller passes a format type. Files go to the
// scratch folder and are read back through the library or through outside programs such as
// identify, tiffinfo and unzip. The tests pin exact status codes: 0 for success, 1 for a second
// page given to a single-page writer, 3 for an unusable argument, 9 for a missing file and 11 for
// content that is not recognised or cannot be loaded. DocumentBytes serves the test that looks for
// a JPEG's own bytes inside a PDF or OFD.
TEST(Generic, every_format_round_trips_through_the_writer_and_the_reader) {
  struct Row {
    const char* name;
    uint32_t fmtType;
    // A value of 1 also means that the writer must refuse a second page.
    uint32_t pages;
    // False where saving loses colour: JPEG, the palette of a GIF, and OFD, whose page image is a
    // JPEG.
    bool exact;
  } rows[] = {
      {"a.jpg", 1, 1, false}, {"a.bmp", 2, 1, true}, {"a.png", 3, 1, true},
      {"a.tif", 4, 3, true},  {"a.gif", 7, 3, false}, {"a.ppm", 8, 1, true},
      {"a.ofd", 6, 3, false},
  };
  Image image = MakeImage(48, 32, KXBASE_IMGTYPE_RGB);
  // The resolution is set before any save so that the last check of the loop can see which formats
  // carry it.
  KxBase_SetImageDpi(image.get(), 300, 300);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string file = TempPath(r.name);
    KxImgFmtWriter writer = nullptr;
    ASSERT_EQ(KxImgFmt_OpenImageWriter(file.c_str(), 0, &writer), 0);
    for (uint32_t i = 0; i < r.pages; ++i) ASSERT_EQ(KxImgFmt_SaveImageToWriter(writer, image.get(), nullptr), 0);
    if (r.pages == 1) {
      // The refused page must do no harm: the close below still succeeds and the file still counts
      // one page.
      EXPECT_EQ(KxImgFmt_SaveImageToWriter(writer, image.get(), nullptr), 1);
    }
    ASSERT_EQ(KxImgFmt_CloseImageWriter(writer), 0);

    uint32_t code = 0;
    ASSERT_EQ(KxImgFmt_GetImgFmtType(file.c_str(), &code), 0);
    EXPECT_EQ(code, r.fmtType);
    KxImgFmtReader reader = nullptr;
    ASSERT_EQ(KxImgFmt_OpenImageReader(file.c_str(), 0, &reader), 0);
    uint32_t count = 0;
    ASSERT_EQ(KxImgFmt_GetImagePageCount(reader, &count), 0);
    EXPECT_EQ(count, r.pages);
    KxImgFmtLoadInfo info{};
    KxImage page = nullptr;
    // Asking for the last page first makes a three-page file go straight to index 2, without
    // loading pages 0 and 1 before it.
    ASSERT_EQ(KxImgFmt_LoadImageFromReader(reader, count - 1, &info, 0, 0, &page), 0);
    // The holder owns this page from here on, so page can serve again as the output of the failing
    // load below.
    Image holder(page);
    EXPECT_EQ(info.width, 48u);
    EXPECT_EQ(info.height, 32u);
    if (r.exact) {
      EXPECT_EQ(Rgba(page), Rgba(image.get()));
    }
    // The index equal to the count is one past the end. TIFF answers it with the general failure
    // code, the other formats with 3.
    EXPECT_EQ(KxImgFmt_LoadImageFromReader(reader, count, nullptr, 0, 0, &page),
              r.fmtType == 4 ? KXIMGFMT_ERR_FAIL : 3);
    EXPECT_EQ(KxImgFmt_CloseImageReader(reader), 0);

    KxImage one = nullptr;
    ASSERT_EQ(KxImgFmt_LoadImage(file.c_str(), 0, &info, 0, 0, &one), 0);
    Image oneHolder(one);
    // OFD, GIF and PPM report no resolution on loading, which shows as 0; the others give back the
    // 300 set above.
    const uint32_t dpi = r.fmtType == 6 || r.fmtType == 7 || r.fmtType == 8 ? 0 : 300;
    EXPECT_EQ(info.xDpi, dpi);
  }
}

// The document made of one page through the generic writer, as the bytes
// of its file (PDF) or of its page image (OFD).
std::string DocumentBytes(const std::string& name, KxImage page) {
  const std::string file = TempPath(name);
  KxImgFmtWriter writer = nullptr;
  EXPECT_EQ(KxImgFmt_OpenImageWriter(file.c_str(), 0, &writer), 0);
  EXPECT_EQ(KxImgFmt_SaveImageToWriter(writer, page, nullptr), 0);
  EXPECT_EQ(KxImgFmt_CloseImageWriter(writer), 0);
  // An OFD is a zip archive whose entries may be compressed, so the page image is unpacked to
  // standard output before anyone searches it.
  if (name.size() > 4 && name.substr(name.size() - 4) == ".ofd")
    return Shell("unzip -p '" + file + "' Doc_0/Res/image_0.jpg");
  return ReadFile(file);
}

TEST(Generic, jpeg_files_saved_unchanged_into_pdf_and_ofd_keep_their_bytes) {
  Image picture = MakeImage(300, 200, KXBASE_IMGTYPE_RGB);
  const std::string jpeg = TempPath("page.jpg");
  const KxJpegSaveInfo fine{95, 1, 300, 300};
  ASSERT_EQ(KxImgFmt_SaveJpegImage(picture.get(), &fine, jpeg.c_str()), 0);
  // Copied now because the same path is overwritten with another JPEG near the end of the test.
  const std::string original = ReadFile(jpeg);
  KxImage loaded = nullptr;
  ASSERT_EQ(KxImgFmt_LoadImage(jpeg.c_str(), 0, nullptr, 0, 0, &loaded), 0);
  Image page(loaded);
  for (const char* name : {"kept.pdf", "kept.ofd"}) {
    SCOPED_TRACE(name);
    // Finding the whole JPEG file as one unbroken run shows that the page was embedded and not
    // encoded again.
    EXPECT_NE(DocumentBytes(name, page.get()).find(original), std::string::npos);
  }
  // This check is skipped where qpdf is not installed.
  if (HaveProgram("qpdf")) {
    EXPECT_NE(Shell("qpdf --check '" + TempPath("kept.pdf") + "'").find("No syntax or stream encoding errors"),
              std::string::npos);
  }

  // A changed sample, a region, another resolution: the page is encoded anew.
  uint8_t* data = nullptr;
  ASSERT_EQ(KxBase_GetImageData(page.get(), &data), 0);
  // Flipping one bit is enough to make the picture differ from its file. The same XOR two lines on
  // restores it, for example 0x1E to 0x5E and back to 0x1E.
  data[7] ^= 0x40;
  EXPECT_EQ(DocumentBytes("changed.pdf", page.get()).find(original), std::string::npos);
  data[7] ^= 0x40;
  const KxImageRoi half{0, 0, 150, 200};
  ASSERT_EQ(KxBase_SetImageROI(page.get(), &half), 0);
  EXPECT_EQ(DocumentBytes("region.pdf", page.get()).find(original), std::string::npos);
  // Each change is undone before the next one, so every document differs from the kept case for a
  // single reason.
  ASSERT_EQ(KxBase_ResetImageROI(page.get()), 0);
  ASSERT_EQ(KxBase_SetImageDpi(page.get(), 200, 200), 0);
  EXPECT_EQ(DocumentBytes("dpi.pdf", page.get()).find(original), std::string::npos);
  ASSERT_EQ(KxBase_SetImageDpi(page.get(), 300, 300), 0);
  // With everything restored the original bytes are used again, which shows that the misses above
  // came from the changes themselves and not from a lasting loss of the link to the file.
  EXPECT_NE(DocumentBytes("again.pdf", page.get()).find(original), std::string::npos);

  // The file rewritten since the load no longer holds this picture.
  const KxJpegSaveInfo coarse{40, 1, 300, 300};
  ASSERT_EQ(KxImgFmt_SaveJpegImage(picture.get(), &coarse, jpeg.c_str()), 0);
  const std::string rewritten = DocumentBytes("rewritten.pdf", page.get());
  // The page still holds the picture decoded from the first file. Neither the new file's bytes nor
  // the old ones may appear, so the page has to be encoded from its pixels.
  EXPECT_EQ(rewritten.find(ReadFile(jpeg)), std::string::npos);
  EXPECT_EQ(rewritten.find(original), std::string::npos);
}

TEST(Generic, content_decides_when_reading_and_an_extension_can_lie) {
  Image image = MakeImage(10, 10, KXBASE_IMGTYPE_RGB);
  const std::string liar = TempPath("png.jpg");
  ASSERT_EQ(KxImgFmt_SavePngImage(image.get(), nullptr, liar.c_str()), 0);
  // The value 77 is no format type, so a call that fails to write the code shows up.
  uint32_t code = 77;
  // Recognition tries JPEG first, quietly: libjpeg's complaint about a
  // file that is no JPEG stays off standard error.
  testing::internal::CaptureStderr();
  EXPECT_EQ(KxImgFmt_GetImgFmtType(liar.c_str(), &code), 0);
  EXPECT_EQ(code, 3u);
  KxImage out = nullptr;
  ASSERT_EQ(KxImgFmt_LoadImage(liar.c_str(), 0, nullptr, 0, 0, &out), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  Image holder(out);
  KxImage wrong = nullptr;
  // A type given by the caller switches recognition off: the JPEG loader gets the PNG content and
  // fails.
  EXPECT_EQ(KxImgFmt_LoadImage(liar.c_str(), 1, nullptr, 0, 0, &wrong), KXIMGFMT_ERR_FAIL);
  // Format type 9 and, on the next line, image type 7 are unknown values and count as bad
  // arguments, not as bad files.
  EXPECT_EQ(KxImgFmt_LoadImage(liar.c_str(), 9, nullptr, 0, 0, &wrong), 3);
  EXPECT_EQ(KxImgFmt_LoadImage(liar.c_str(), 0, nullptr, 7, 0, &wrong), 3);

  // Set again so that the check after the two failing calls can prove that neither touched the
  // output.
  code = 77;
  EXPECT_EQ(KxImgFmt_GetImgFmtType(TempPath("missing.png").c_str(), &code), 9);
  WriteFile(TempPath("text.txt"), "just some words\n");
  EXPECT_EQ(KxImgFmt_GetImgFmtType(TempPath("text.txt").c_str(), &code), 11);
  EXPECT_EQ(code, 77u);

  // A JPEG whose header reads but whose pixels cannot be had falls through
  // every loader to the PNM one's 11.
  const std::string cmyk = TempPath("cmyk.jpg");
  Shell("convert -size 8x8 xc:orange -colorspace CMYK '" + cmyk + "'");
  EXPECT_EQ(KxImgFmt_LoadImage(cmyk.c_str(), 0, nullptr, 0, 0, &wrong), 11);
  EXPECT_EQ(wrong, nullptr);
}

TEST(Generic, single_page_readers_and_writers_touch_the_file_only_when_used) {
  KxImgFmtReader reader = nullptr;
  // With the type given as 1, opening succeeds although the file does not exist. The page count is
  // 1 without a look at the disk, and the first load is what reports 9.
  ASSERT_EQ(KxImgFmt_OpenImageReader(TempPath("none.jpg").c_str(), 1, &reader), 0);
  uint32_t count = 0;
  EXPECT_EQ(KxImgFmt_GetImagePageCount(reader, &count), 0);
  EXPECT_EQ(count, 1u);
  KxImage image = nullptr;
  EXPECT_EQ(KxImgFmt_LoadImageFromReader(reader, 0, nullptr, 0, 0, &image), 9);
  // The answer is 3 and not 9, so the page index is judged before the missing file is noticed.
  EXPECT_EQ(KxImgFmt_LoadImageFromReader(reader, 1, nullptr, 0, 0, &image), 3);
  KxImgFmt_CloseImageReader(reader);

  const std::string file = TempPath("w.jpg");
  KxImgFmtWriter writer = nullptr;
  ASSERT_EQ(KxImgFmt_OpenImageWriter(file.c_str(), 0, &writer), 0);
  EXPECT_EQ(KxImgFmt_SaveImageToWriter(writer, nullptr, nullptr), 3);  // a failed save may be retried
  Image first = MakeImage(12, 12, KXBASE_IMGTYPE_GRAY);
  Image second = MakeImage(20, 20, KXBASE_IMGTYPE_RGB);
  EXPECT_EQ(KxImgFmt_SaveImageToWriter(writer, first.get(), nullptr), 0);
  EXPECT_EQ(KxImgFmt_SaveImageToWriter(writer, second.get(), nullptr), 1);
  KxImgFmt_CloseImageWriter(writer);
  KxJpegLoadInfo info{};
  // A null image pointer asks for the header values alone. Width 12 and not 20 proves that the
  // refused second save left the first picture in place.
  ASSERT_EQ(KxImgFmt_LoadJpegImage(file.c_str(), &info, 0, 0, nullptr), 0);
  EXPECT_EQ(info.width, 12u);
}

TEST(Generic, the_one_call_save_builds_each_formats_record) {
  Image image = MakeImage(16, 16, KXBASE_IMGTYPE_RGB);
  KxBase_SetImageDpi(image.get(), 300, 300);
  const KxImgFmtSaveInfo save{90, 5, 80};
  ASSERT_EQ(KxImgFmt_SaveImage(image.get(), 0, &save, TempPath("r.jpg").c_str()), 0);
  // The record's first number, 90, arrives as the JPEG quality, and the resolution comes from the
  // image itself.
  EXPECT_EQ(Shell("identify -format '%Q %x %U' '" + TempPath("r.jpg") + "'"), "90 300 PixelsPerInch");
  ASSERT_EQ(KxImgFmt_SaveImage(image.get(), 0, nullptr, TempPath("r.jpg").c_str()), 0);
  // Without a record the quality is 80.
  EXPECT_EQ(Shell("identify -format '%Q' '" + TempPath("r.jpg") + "'"), "80");

  const KxImgFmtSaveInfo g4{85, 4, 80};
  Image binary = MakeImage(16, 16, KXBASE_IMGTYPE_BINARY);
  KxBase_SetImageDpi(binary.get(), 200, 200);
  // The same record asks for compression 4 here and for the colour image below. The binary page
  // gets CCITT Group 4, while the RGB one, which that coding cannot hold, ends up as LZW.
  ASSERT_EQ(KxImgFmt_SaveImage(binary.get(), 4, &g4, TempPath("b.tif").c_str()), 0);
  const std::string bi = Shell("tiffinfo '" + TempPath("b.tif") + "' 2>&1");
  EXPECT_NE(bi.find("CCITT Group 4"), std::string::npos) << bi;
  EXPECT_NE(bi.find("Resolution: 200, 200 pixels/inch"), std::string::npos) << bi;
  // The upper-case extension must be recognised as well, since type 0 leaves the choice to the
  // name.
  ASSERT_EQ(KxImgFmt_SaveImage(image.get(), 0, &g4, TempPath("g.TIFF").c_str()), 0);
  EXPECT_NE(Shell("tiffinfo '" + TempPath("g.TIFF") + "' 2>&1").find("Compression Scheme: LZW"), std::string::npos);

  ASSERT_EQ(KxImgFmt_SaveImage(image.get(), 0, &save, TempPath("one.gif").c_str()), 0);
  // identify prints the delay in hundredths of a second, so 5 stands for 50 ms.
  EXPECT_EQ(Shell("identify -format '%T' '" + TempPath("one.gif") + "'"), "5");

  // Saving has no content to go by: an extension outside the known ones, a name without a dot and
  // an unknown type are all refused with 3, the last even though the name ends in .jpg.
  EXPECT_EQ(KxImgFmt_SaveImage(image.get(), 0, nullptr, TempPath("x.pnm").c_str()), 3);
  EXPECT_EQ(KxImgFmt_SaveImage(image.get(), 0, nullptr, TempPath("nodot").c_str()), 3);
  EXPECT_EQ(KxImgFmt_SaveImage(image.get(), 9, nullptr, TempPath("x.jpg").c_str()), 3);
}

}  // namespace
