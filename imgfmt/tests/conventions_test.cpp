// Format codes, the shared load argument rules, the writers' log lines, the
// caller's region of interest and failed writes, across every format.
#include "fmt_test_util.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs one set of rules over the formats through a table of save, load and check calls, so a
// format is covered by adding a row. The first two tests deal with the format codes alone; the
// rest walk the table and expect the same result codes everywhere, except where a row carries its
// own value, as for a failed write. Result 0 is success, and the outputs are preset so that a
// write on failure is noticed.
TEST(FormatCodes, extension_table_gives_the_code_or_leaves_the_output_alone) {
  struct Row {
    const char* name;
    int result;
    uint32_t code;  // 77: untouched
  } rows[] = {
      {"a.JPG", 0, 1},         {"a.jpe", 0, 1},     {"a.jpeg", 0, 1},        {"a.Bmp", 0, 2},
      {"a.dib", 0, 2},         {"a.png", 0, 3},     {"a.tif", 0, 4},         {"scan.TIFF", 0, 4},
      {"a.pdf", 0, 5},         {"a.ofd", 0, 6},     {"a.gif", 0, 7},         {"a.pbm", 0, 8},
      {"x/y.pgm", 0, 8},       {"a.PPM", 0, 8},     {"x.", 1, 77},           {"x.pnm", 1, 77},
      {"/a/scans.old/page", 1, 77}, {"nodot", 3, 77}, {"a.jpg.txt", 1, 77},
  };
  // Matching ignores case and looks at the last extension, so a.jpg.txt is unknown. An unknown
  // extension gives 1 and a name with no dot at all gives 3; a dot in a folder name is enough for
  // 1.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    uint32_t code = 77;
    EXPECT_EQ(KxImgFmt_GetImgFmtTypeFromFileName(r.name, &code), r.result);
    EXPECT_EQ(code, r.code);
  }
  uint32_t code = 0;
  EXPECT_EQ(KxImgFmt_GetImgFmtTypeFromFileName(nullptr, &code), 3);
  EXPECT_EQ(KxImgFmt_GetImgFmtTypeFromFileName("a.jpg", nullptr), 3);
}

TEST(FormatCodes, multi_page_formats_are_tiff_pdf_ofd_and_gif) {
  // Codes 0 and 9 lie just outside the valid range of 1 to 8 and must leave the output at 77.
  for (uint32_t code = 0; code <= 9; ++code) {
    SCOPED_TRACE(code);
    int multi = 77;
    const int rc = KxImgFmt_IsMultiImgFmtType(code, &multi);
    if (code == 0 || code == 9) {
      EXPECT_EQ(rc, 3);
      EXPECT_EQ(multi, 77);
    } else {
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(multi, code >= 4 && code <= 7 ? 1 : 0);
    }
  }
  EXPECT_EQ(KxImgFmt_IsMultiImgFmtType(4, nullptr), 3);
}

// One row per single-page format.
struct Format {
  const char* name;
  const char* extension;
  std::function<int(KxImage, const char*)> save;
  // The two numbers are the wanted image type and origin; 0 leaves the choice to the loader.
  std::function<int(const char*, uint32_t, uint32_t, KxImage*)> load;
  std::function<int(const char*, int*)> check;
  const char* logLine;  // printf form of the line a failed create writes
  int failedWrite;      // result of a save onto a full disk
  // Says whether pixels must come back identical; the other formats are only checked for size and
  // region.
  bool lossless;
};

// The log lines differ by row: TIFF and GIF report from the function that opens their writer and
// give no errno, while the others end in errno=2, the code for a missing file or folder.
const Format kFormats[] = {
    {"bmp", ".bmp", [](KxImage i, const char* f) { return KxImgFmt_SaveBmpImage(i, nullptr, f); },
     [](const char* f, uint32_t t, uint32_t o, KxImage* i) { return KxImgFmt_LoadBmpImage(f, nullptr, t, o, i); },
     KxImgFmt_CheckBmpFile, "KxImgFmt_SaveBmpImage: fopen fail, %s errno=2", 1, true},
    {"png", ".png", [](KxImage i, const char* f) { return KxImgFmt_SavePngImage(i, nullptr, f); },
     [](const char* f, uint32_t t, uint32_t o, KxImage* i) { return KxImgFmt_LoadPngImage(f, nullptr, t, o, i); },
     KxImgFmt_CheckPngFile, "KxImgFmt_SavePngImage: fopen fail, %s errno=2", 1, true},
    {"jpeg", ".jpg", [](KxImage i, const char* f) { return KxImgFmt_SaveJpegImage(i, nullptr, f); },
     [](const char* f, uint32_t t, uint32_t o, KxImage* i) { return KxImgFmt_LoadJpegImage(f, nullptr, t, o, i); },
     KxImgFmt_CheckJpegFile, "KxImgFmt_SaveJpegImage: fopen fail, %s errno=2", KXIMGFMT_ERR_FAIL, false},
    {"pnm", ".ppm", [](KxImage i, const char* f) { return KxImgFmt_SavePnmImage(i, nullptr, f); },
     [](const char* f, uint32_t t, uint32_t o, KxImage* i) { return KxImgFmt_LoadPnmImage(f, nullptr, t, o, i); },
     KxImgFmt_CheckPnmFile, "PnmSaveImage: fopen fail, %s errno=2", 1, true},
    {"tiff", ".tif", [](KxImage i, const char* f) { return KxImgFmt_SaveTiffImage(i, nullptr, f); },
     [](const char* f, uint32_t t, uint32_t o, KxImage* i) { return KxImgFmt_LoadTiffImage(f, nullptr, t, o, i); },
     KxImgFmt_CheckTiffFile, "KxImgFmt_OpenTiffWriter: TIFFOpen fail, %s", 4, true},  // header written at the open
    {"gif", ".gif", [](KxImage i, const char* f) { return KxImgFmt_SaveGifImage(i, nullptr, 50, 0, f); },
     [](const char* f, uint32_t t, uint32_t o, KxImage* i) {
       return KxImgFmt_LoadGifImage(f, nullptr, nullptr, t, o, i);
     },
     KxImgFmt_CheckGifFile, "KxImgFmt_OpenGifWriter: EGifOpenFileName fail, %s", KXIMGFMT_ERR_FAIL, false},
};

TEST(Conventions, a_save_into_a_missing_folder_gives_4_and_logs_its_line) {
  KxBase_EnableInfo();  // the log is usually on from the library's load
  Image image = MakeImage(8, 8, KXBASE_IMGTYPE_RGB);
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.name);
    // The folder is never created here, so the failure comes when the output file is created,
    // before any pixels are written.
    const std::string path = TempPath("missing/out") + f.extension;
    EXPECT_EQ(f.save(image.get(), path.c_str()), 4);
    char line[512];
    std::snprintf(line, sizeof line, f.logLine, path.c_str());
    EXPECT_NE(LogText().find(line), std::string::npos) << line;
  }
}

TEST(Conventions, a_full_disk_is_reported_not_hidden) {
  Image image = MakeImage(300, 200, KXBASE_IMGTYPE_RGB);
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.name);
    // On Linux this device can be opened, but writes to it fail for lack of space, so the error
    // may surface at the first write, a later flush or the close.
    EXPECT_EQ(f.save(image.get(), "/dev/full"), f.failedWrite);
  }
}

TEST(Conventions, loads_check_arguments_and_existence_before_anything_else) {
  Image image = MakeImage(8, 8, KXBASE_IMGTYPE_RGB);
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.name);
    const std::string path = TempPath(std::string("args") + f.extension);
    ASSERT_EQ(f.save(image.get(), path.c_str()), 0);
    KxImage out = nullptr;
    EXPECT_EQ(f.load(nullptr, 0, 0, &out), 3);
    // Type 7 and origin 3 are outside the accepted values, and both are refused although the file
    // itself is good.
    EXPECT_EQ(f.load(path.c_str(), 7, 0, &out), 3);
    EXPECT_EQ(f.load(path.c_str(), 0, 3, &out), 3);
    // Asking for a type or an origin without a place for the image is an error; with both at 0 the
    // same null pointer is accepted as a check of the file.
    EXPECT_EQ(f.load(path.c_str(), 2, 0, nullptr), 3);
    EXPECT_EQ(f.load(path.c_str(), 0, 1, nullptr), 3);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(f.load(path.c_str(), 0, 0, nullptr), 0);
    // A missing file has its own result, 9, distinct from a bad argument (3), and the check must
    // leave its flag alone.
    EXPECT_EQ(f.load(TempPath("none.x").c_str(), 0, 0, &out), 9);
    int flag = 0;
    EXPECT_EQ(f.check(TempPath("none.x").c_str(), &flag), 9);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(f.check(path.c_str(), &flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(f.check(path.c_str(), nullptr), 3);
    // The path names a good file from the save above; a null image must be refused as an argument
    // error.
    EXPECT_EQ(f.save(nullptr, path.c_str()), 3);
    EXPECT_EQ(f.save(image.get(), nullptr), 3);
  }
}

TEST(Conventions, a_save_writes_the_whole_image_and_gives_the_region_back) {
  for (const Format& f : kFormats) {
    for (uint32_t origin : {KXBASE_IMGORIGIN_TOP, KXBASE_IMGORIGIN_BOTTOM}) {
      SCOPED_TRACE(std::string(f.name) + (origin == 1 ? " top-down" : " bottom-up"));
      Image image = MakeImage(40, 30, KXBASE_IMGTYPE_GRAY, origin);
      // The order is left, top, right, bottom, as the checks below read it back. The region is
      // smaller than the picture on each side, so a save that honoured it would load with a size
      // other than 40 x 30.
      const KxImageRoi roi{3, 4, 20, 25};
      ASSERT_EQ(KxBase_SetImageROI(image.get(), &roi), 0);
      const std::string path = TempPath(std::string("roi") + f.extension);
      ASSERT_EQ(f.save(image.get(), path.c_str()), 0);
      KxImageRoi after{};
      KxBase_GetImageROI(image.get(), &after);
      EXPECT_EQ(after.left, 3u);
      EXPECT_EQ(after.bottom, 25u);
      KxImage loaded = nullptr;
      ASSERT_EQ(f.load(path.c_str(), KXBASE_IMGTYPE_GRAY, 0, &loaded), 0);
      Image holder(loaded);
      EXPECT_EQ(InfoOf(loaded).width, 40u);
      EXPECT_EQ(InfoOf(loaded).height, 30u);
      // The region is cleared so that the pixels are compared over the whole picture, then set
      // again for the failing save.
      KxBase_ResetImageROI(image.get());
      if (f.lossless) {
        EXPECT_EQ(Rgba(loaded), Rgba(image.get()));
      }
      // The failure path keeps the region too.
      ASSERT_EQ(KxBase_SetImageROI(image.get(), &roi), 0);
      // A save that fails midway leaves by another route, so the region is read again afterwards,
      // this time through its other two edges.
      EXPECT_EQ(f.save(image.get(), "/dev/full"), f.failedWrite);
      KxBase_GetImageROI(image.get(), &after);
      EXPECT_EQ(after.top, 4u);
      EXPECT_EQ(after.right, 20u);
    }
  }
}

}  // namespace
