// PDF reader: outside PDFs counted, measured and rendered as mutool draw
// renders them; the signature gate, MuPDF's errors and the argument errors.
#include "KxImgFmt.h"
#include "fmt_test_util.h"
#include "pdf_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// Checks the PDF reader against pdfinfo and mutool. The suite makes three PDFs once, and the tests
// open them through OpenReader, whose result closes itself and checks the code of the close.
// Render turns a page into an image, which ExpectLikeMutool compares with mutool's raster of the
// same page. The reader counts pages from 0 while the outside tools count from 1, hence the page +
// 1 in the calls to them. The other tests cover refused arguments, files that do not open or
// render, and two readers working at once.
struct ReaderCloser {
  void operator()(KxPdfReader_* r) const { EXPECT_EQ(KxImgFmt_ClosePdfReader(r), 0); }
};
using Reader = std::unique_ptr<KxPdfReader_, ReaderCloser>;

// A failed open is recorded but does not end the test, so a caller that goes on to use the reader
// may hold a null one. A null Reader never calls its closer.
Reader OpenReader(const std::string& file) {
  KxPdfReader r = nullptr;
  EXPECT_EQ(KxImgFmt_OpenPdfReader(file.c_str(), &r), 0) << file;
  return Reader(r);
}

// The scale is pixels per point, used for both directions: 1 gives 72 dpi, 200 / 72 gives 200 dpi.
// Type 0 leaves the choice to the library, which gives RGB for the pages compared here. The caller
// owns the result and gets a null Image if the load gave none.
Image Render(KxPdfReader reader, uint32_t index, float scale, uint32_t type = 0) {
  KxImage image = nullptr;
  EXPECT_EQ(KxImgFmt_LoadImageFromPdfReader(reader, index, scale, scale, type, 0, &image), 0);
  return Image(image);
}

// Channels further apart than 2 on more than 0.1% of the values fail.
void ExpectLikeMutool(KxImage image, const Raster& reference, const std::string& what) {
  // The type and size checks have to come before the loop, which walks both buffers by the image's
  // own width and height. An ASSERT here leaves only this helper; the calling test runs on.
  const KxImageInfo ii = InfoOf(image);
  ASSERT_EQ(ii.type, KXBASE_IMGTYPE_RGB) << what;
  ASSERT_EQ(ii.width, reference.width) << what;
  ASSERT_EQ(ii.height, reference.height) << what;
  uint8_t* data = nullptr;
  KxBase_GetImageData(image, &data);
  size_t off = 0;
  for (uint32_t y = 0; y < ii.height; ++y) {
    // Image rows are widthStep bytes apart, which can be more than width * 3, while the reference
    // rows follow each other without gaps. Each side therefore needs its own offset.
    const uint8_t* row = data + size_t(y) * ii.widthStep;
    const uint8_t* ref = reference.rgb.data() + size_t(y) * ii.width * 3;
    for (uint32_t x = 0; x < ii.width * 3; ++x) off += std::abs(int(row[x]) - int(ref[x])) > 2;
  }
  // A raster of 100 x 100 pixels has 30000 values, so up to 30 of them may differ by more than 2.
  EXPECT_LE(off, reference.rgb.size() / 1000) << what << ": values off by more than 2";
}

// Making the PDFs starts outside programs, so it is done once for the suite. The tests share the
// files and must only read them; those that need a changed file write a copy under another name.
class PdfReaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    cairo_ = new std::string(MakeCairoTextPdf("text.pdf"));
    a4_ = new std::string(MakeImg2PdfA4("a4.pdf"));
    magick_ = new std::string(MakeMagickPdf("magick.pdf"));
  }
  // Frees the strings that hold the paths; the files themselves are not removed here.
  static void TearDownTestSuite() {
    delete cairo_;
    delete a4_;
    delete magick_;
  }
  static std::string* cairo_;
  static std::string* a4_;
  static std::string* magick_;
};
// Null until SetUpTestSuite has run, so the paths cannot be used while tests are being registered.
std::string* PdfReaderTest::cairo_ = nullptr;
std::string* PdfReaderTest::a4_ = nullptr;
std::string* PdfReaderTest::magick_ = nullptr;

TEST_F(PdfReaderTest, OutsidePdfsCountMeasureAndRenderAsMutoolDoes) {
  for (const std::string* file : {cairo_, a4_, magick_}) {
    SCOPED_TRACE(*file);
    Reader reader = OpenReader(*file);
    ASSERT_TRUE(reader);
    uint32_t count = 0;
    ASSERT_EQ(KxImgFmt_GetPdfPageCount(reader.get(), &count), 0);
    EXPECT_EQ(count, PdfinfoPages(*file));
    for (uint32_t page = 0; page < count; ++page) {
      KxPdfPageInfo info{};
      ASSERT_EQ(KxImgFmt_GetPdfPageInfo(reader.get(), page, &info), 0);
      const auto size = PdfinfoPageSize(*file, page + 1);
      // The record holds whole points, rounded up from the size pdfinfo prints, so a page never
      // comes out smaller than it is.
      EXPECT_EQ(info.width, uint32_t(std::ceil(size.first)));
      EXPECT_EQ(info.height, uint32_t(std::ceil(size.second)));
      EXPECT_EQ(info.bpp, 24u);
      Image image = Render(reader.get(), page, 200.0f / 72.0f);
      // The lines below read the image, so a failed render has to end the test here.
      ASSERT_TRUE(image);
      EXPECT_EQ(DpiOf(image.get()), std::make_pair(200u, 200u));
      ExpectLikeMutool(image.get(), MutoolDraw(*file, page + 1, 200), "page " + std::to_string(page + 1));
    }
  }
}

TEST_F(PdfReaderTest, A4PageIsRoundedUpToWholePoints) {
  Reader reader = OpenReader(*a4_);
  KxPdfPageInfo info{};
  ASSERT_EQ(KxImgFmt_GetPdfPageInfo(reader.get(), 0, &info), 0);
  // A4 is about 595.28 x 841.89 points, which rounds up to 596 x 842.
  EXPECT_EQ(info.width, 596u);
  EXPECT_EQ(info.height, 842u);
  Image page = Render(reader.get(), 0, 1.0f);
  // The image's resolution follows from the scale: 1 * 72 = 72 dpi.
  EXPECT_EQ(DpiOf(page.get()), std::make_pair(72u, 72u));
  EXPECT_EQ(InfoOf(page.get()).origin, KXBASE_IMGORIGIN_TOP);
}

TEST_F(PdfReaderTest, OneCallLoadGivesTheFirstPageAt200Dpi) {
  KxPdfPageInfo info{};
  KxImage image = nullptr;
  // Gray and bottom-up both differ from what the reader gives when asked for nothing, RGB and
  // top-down, so both requests have to take effect.
  ASSERT_EQ(KxImgFmt_LoadPdfImage(cairo_->c_str(), &info, KXBASE_IMGTYPE_GRAY, KXBASE_IMGORIGIN_BOTTOM, &image), 0);
  Image held(image);
  EXPECT_EQ(info.width, 596u);
  EXPECT_EQ(info.height, 842u);
  const KxImageInfo ii = InfoOf(image);
  EXPECT_EQ(ii.type, KXBASE_IMGTYPE_GRAY);
  EXPECT_EQ(ii.origin, KXBASE_IMGORIGIN_BOTTOM);
  EXPECT_EQ(ii.width, MutoolDraw(*cairo_, 1, 200).width);
  EXPECT_EQ(DpiOf(image), std::make_pair(200u, 200u));
  // Neither record nor image: the document is only opened and closed.
  EXPECT_EQ(KxImgFmt_LoadPdfImage(cairo_->c_str(), nullptr, 0, 0, nullptr), 0);
  KxPdfPageInfo only{};
  // With a record but no image the size is still filled in.
  EXPECT_EQ(KxImgFmt_LoadPdfImage(a4_->c_str(), &only, 0, 0, nullptr), 0);
  EXPECT_EQ(only.width, 596u);
}

TEST_F(PdfReaderTest, ArgumentAndPageErrorsLeaveTheReaderUsable) {
  Reader reader = OpenReader(*cairo_);
  KxImage image = nullptr;
  // One bad argument per call: an origin of 3, no place for the image, a type of 7. The others are
  // valid, so each refusal has a single cause.
  EXPECT_EQ(KxImgFmt_LoadImageFromPdfReader(reader.get(), 0, 1, 1, 0, 3, &image), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxImgFmt_LoadImageFromPdfReader(reader.get(), 0, 1, 1, 0, 0, nullptr), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxImgFmt_LoadImageFromPdfReader(reader.get(), 0, 1, 1, 7, 0, &image), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(image, nullptr);
  // The values 1, 2, 3 show that a failed call leaves this record alone, unlike the generic layer,
  // which clears its own. The document has pages 0 to 2, so index 3 is just past the end.
  KxPdfPageInfo info{1, 2, 3};
  EXPECT_EQ(KxImgFmt_GetPdfPageInfo(reader.get(), 3, &info), KXIMGFMT_ERR_FAIL);
  EXPECT_EQ(info.width, 1u);
  EXPECT_EQ(KxImgFmt_LoadImageFromPdfReader(reader.get(), 3, 1, 1, 0, 0, &image), KXIMGFMT_ERR_FAIL);
  EXPECT_EQ(KxImgFmt_GetPdfPageInfo(reader.get(), 0, nullptr), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxImgFmt_GetPdfPageCount(reader.get(), nullptr), KXBASE_ERR_INVALIDARG);
  // The last page still renders on the same reader after all the refused calls above.
  EXPECT_TRUE(Render(reader.get(), 2, 0.5f));

  uint32_t count = 0;
  EXPECT_EQ(KxImgFmt_GetPdfPageCount(nullptr, &count), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxImgFmt_GetPdfPageInfo(nullptr, 0, &info), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxImgFmt_LoadImageFromPdfReader(nullptr, 0, 1, 1, 0, 0, &image), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxImgFmt_ClosePdfReader(nullptr), KXBASE_ERR_INVALIDARG);
  KxPdfReader r = nullptr;
  EXPECT_EQ(KxImgFmt_OpenPdfReader(nullptr, &r), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxImgFmt_OpenPdfReader(cairo_->c_str(), nullptr), KXBASE_ERR_INVALIDARG);
}

TEST_F(PdfReaderTest, FilesThatAreNotPdfOrThatMuPdfRefuses) {
  const std::string valid = ReadFile(*cairo_);
  const std::string encrypted = TempPath("encrypted.pdf");
  Shell("qpdf --encrypt user owner 256 -- '" + *cairo_ + "' '" + encrypted + "'");
  // The code is the one expected from the check, the open and the one-call load alike. A name
  // without a file, a file shorter than the signature and one with the signature in lower case are
  // turned away before MuPDF matters. The junk file starts with the right four bytes and so gets
  // as far as MuPDF, which gives a different code.
  struct Case {
    const char* name;
    std::string bytes;
    int code;
  } cases[] = {
      {"missing.pdf", "", KXBASE_ERR_FILENOTEXIST},
      {"short.pdf", "%PD", KXBASE_ERR_FILEERROR},
      {"lower.pdf", "%pdf-1.4\n" + valid.substr(9), KXBASE_ERR_FILEERROR},
      {"junk.pdf", "%PDF this is no document at all\n", KXIMGFMT_ERR_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempPath(c.name);
    // The missing file must not be created, so its empty bytes go unused.
    if (c.code != KXBASE_ERR_FILENOTEXIST) WriteFile(path, c.bytes);
    // The probe sets 1 for a PDF, so a 7 that survives shows that a failed probe does not write
    // the flag.
    int flag = 7;
    EXPECT_EQ(KxImgFmt_CheckPdfFile(path.c_str(), &flag), c.code);
    EXPECT_EQ(flag, 7);
    KxPdfReader r = nullptr;
    EXPECT_EQ(KxImgFmt_OpenPdfReader(path.c_str(), &r), c.code);
    EXPECT_EQ(r, nullptr);
    KxImage image = nullptr;
    EXPECT_EQ(KxImgFmt_LoadPdfImage(path.c_str(), nullptr, 0, 0, &image), c.code);
  }
  // A document locked by a user password opens and counts its pages, but no
  // page of it renders; one with an owner password alone renders.
  {
    // Opening is no proof that pages can be read: the count is right, yet the load of page 0
    // fails.
    Reader reader = OpenReader(encrypted);
    uint32_t count = 0;
    EXPECT_EQ(KxImgFmt_GetPdfPageCount(reader.get(), &count), 0);
    EXPECT_EQ(count, 3u);
    KxImage image = nullptr;
    EXPECT_EQ(KxImgFmt_LoadImageFromPdfReader(reader.get(), 0, 1, 1, 0, 0, &image), KXIMGFMT_ERR_FAIL);
    const std::string ownerOnly = TempPath("owner-only.pdf");
    Shell("qpdf --encrypt '' owner 256 -- '" + *cairo_ + "' '" + ownerOnly + "'");
    Reader open = OpenReader(ownerOnly);
    EXPECT_TRUE(Render(open.get(), 0, 1.0f));
  }
  // Cut short: MuPDF repairs what it can; whatever it answers, no crash.
  const std::string cut = TempPath("cut.pdf");
  // Only the first third stays, so the cross-reference data at the end of the file is gone.
  WriteFile(cut, valid.substr(0, valid.size() / 3));
  KxImage image = nullptr;
  const int rc = KxImgFmt_LoadPdfImage(cut.c_str(), nullptr, 0, 0, &image);
  EXPECT_TRUE(rc == 0 || rc == KXIMGFMT_ERR_FAIL) << rc;
  KxBase_DestroyImage(image);
}

// The .jpg name must not sway the probe. The flag starts at 0, so the 1 has to come from the call.
TEST_F(PdfReaderTest, ProbeRecognisesPdfWhateverTheName) {
  const std::string renamed = TempPath("text.jpg");
  WriteFile(renamed, ReadFile(*cairo_));
  int flag = 0;
  EXPECT_EQ(KxImgFmt_CheckPdfFile(renamed.c_str(), &flag), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(KxImgFmt_CheckPdfFile(nullptr, &flag), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxImgFmt_CheckPdfFile(renamed.c_str(), nullptr), KXBASE_ERR_INVALIDARG);
}

TEST_F(PdfReaderTest, ReadersOnTwoThreadsShareNothing) {
  std::vector<uint8_t> pixels[2];
  std::thread threads[2];
  for (int t = 0; t < 2; ++t) {
    // The index is captured by value because the loop changes t while the threads run. The vectors
    // are captured by reference; each thread writes only its own, and both are joined before the
    // vectors are read.
    threads[t] = std::thread([&, t] {
      Reader reader = OpenReader(*cairo_);
      // A reader that failed to open ends the loop at once, before any page is rendered.
      for (uint32_t page = 0; page < 3 && reader; ++page) {
        Image image = Render(reader.get(), page, 1.0f);
        if (!image) return;
        const std::vector<uint8_t> rgba = Rgba(image.get());
        pixels[t].insert(pixels[t].end(), rgba.begin(), rgba.end());
      }
    });
  }
  for (std::thread& t : threads) t.join();
  // Two empty results would compare equal, so a run in which nothing rendered has to be caught
  // first.
  EXPECT_FALSE(pixels[0].empty());
  EXPECT_EQ(pixels[0], pixels[1]);
}

}  // namespace
