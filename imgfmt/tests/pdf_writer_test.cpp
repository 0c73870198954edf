// PDF writer: files judged by qpdf, pdfinfo, pdfimages and mutool; pages
// sized by the images' resolution, JPEG bytes kept, the error paths, and
// numbers that do not follow the locale.
#include "KxImgFmt.h"
#include "fmt_test_util.h"
#include "pdf_fixtures.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

// Writes PDFs page by page or with the one-call save and lets outside tools and the library's own
// reader judge them. MakePage builds an image with its save record, WritePdf puts a list of such
// pages into one document, and JpegOf encodes a page by itself so that the bytes inside the PDF
// can be compared with it. A document is complete only once its writer is closed, so the closing
// comes before each check of a file. The remaining tests cover single and empty documents, refused
// calls and a locale with a decimal comma.
struct WriterCloser {
  void operator()(KxPdfImageWriterImpl* w) const { EXPECT_EQ(KxImgFmt_ClosePdfImageWriter(w), 0); }
};

struct Page {
  Image image;
  KxJpegSaveInfo info;
  // When false, a null record is passed on and the page size comes from the image's own
  // resolution.
  bool withInfo;
};

// The resolution goes into both the record and the image, so the expected page size is the same
// with or without the record. The record holds it in 16 bits, so dpi must stay below 65536.
Page MakePage(uint32_t w, uint32_t h, uint32_t type, uint32_t dpi, bool withInfo) {
  Page p{MakeImage(w, h, type), KxJpegSaveInfo{85, 1, uint16_t(dpi), uint16_t(dpi)}, withInfo};
  KxBase_SetImageDpi(p.image.get(), dpi, dpi);
  return p;
}

// Has to choose between record and null just as WritePdf does, or the bytes would differ for
// reasons that have nothing to do with the PDF.
std::string JpegOf(const Page& page) {
  KxBuffer buffer = nullptr;
  EXPECT_EQ(KxImgFmt_SaveJpegImageToBuffer(page.image.get(), page.withInfo ? &page.info : nullptr, &buffer), 0);
  void* data = nullptr;
  size_t size = 0;
  KxBase_GetBufferData(buffer, &data);
  KxBase_GetBufferSize(buffer, &size);
  // The bytes are copied here because the buffer is destroyed on the next line.
  std::string bytes(static_cast<const char*>(data), size);
  KxBase_DestroyBuffer(buffer);
  return bytes;
}

// A failed open leaves only this helper, not the calling test. A page that fails is recorded and
// the rest still go through, so an opened writer reaches its close.
void WritePdf(const std::string& file, const std::vector<Page>& pages) {
  KxPdfImageWriter w = nullptr;
  ASSERT_EQ(KxImgFmt_OpenPdfImageWriter(file.c_str(), &w), 0);
  for (const Page& p : pages)
    EXPECT_EQ(KxImgFmt_SaveJpegImageToPdfImageWriter(w, p.image.get(), p.withInfo ? &p.info : nullptr), 0);
  EXPECT_EQ(KxImgFmt_ClosePdfImageWriter(w), 0);
}

// Three pages as a scan gives them: an A4 colour page at 200 dpi, a gray
// page at 150 dpi whose region of interest is not the whole, a BGR page at
// 300 dpi saved with the image's own resolution.
std::vector<Page> ScanPages() {
  std::vector<Page> pages;
  pages.push_back(MakePage(1654, 2339, KXBASE_IMGTYPE_RGB, 200, true));
  pages.push_back(MakePage(620, 877, KXBASE_IMGTYPE_GRAY, 150, true));
  // The page must come out at the full 620 x 877 pixels: 877 * 72 / 150 = 420.96 points high, not
  // the height of the region.
  const KxImageRoi roi{10, 10, 100, 100};
  KxBase_SetImageROI(pages.back().image.get(), &roi);
  pages.push_back(MakePage(900, 600, KXBASE_IMGTYPE_BGR, 300, false));
  return pages;
}

TEST(PdfWriter, PagesAreTheImagesAtTheirResolutionWithTheirJpegBytes) {
  const std::vector<Page> pages = ScanPages();
  const std::string file = TempPath("scan.pdf");
  WritePdf(file, pages);
  Shell("qpdf --check '" + file + "' 2>&1");
  EXPECT_NE(Shell("pdfinfo '" + file + "'").find("PDF version:     1.4"), std::string::npos);
  ASSERT_EQ(PdfinfoPages(file), pages.size());
  const std::string list = Shell("pdfimages -list '" + file + "'");
  // Older img- files are removed first, so a leftover cannot stand in for an image that was not
  // extracted. With -j, pdfimages writes JPEG data out as it is stored, which makes the byte
  // comparison below possible.
  Shell("cd \"$TMPDIR\" && rm -f img-* && pdfimages -j '" + file + "' img");
  KxPdfReader reader = nullptr;
  ASSERT_EQ(KxImgFmt_OpenPdfReader(file.c_str(), &reader), 0);
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    const KxImageInfo ii = InfoOf(pages[i].image.get());
    const uint32_t dpi = DpiOf(pages[i].image.get()).first;
    const auto size = PdfinfoPageSize(file, uint32_t(i + 1));
    // For the first page 1654 * 72 / 200 = 595.44 points.
    EXPECT_NEAR(size.first, ii.width * 72.0 / dpi, 0.01);
    EXPECT_NEAR(size.second, ii.height * 72.0 / dpi, 0.01);
    char name[32];
    // pdfimages counts from 000, so page 1 is img-000.jpg.
    std::snprintf(name, sizeof name, "img-%03zu.jpg", i);
    EXPECT_TRUE(ReadFile(TempPath(name)) == JpegOf(pages[i])) << name << " is not the JPEG the encoder made";
    std::istringstream rows(list);
    std::string row;
    // The list opens with two heading lines. Reading i + 3 lines leaves the row of page i: for i =
    // 0 the headings and then the first image.
    for (size_t skip = 0; skip < i + 3; ++skip) std::getline(rows, row);
    EXPECT_NE(row.find(ii.type == KXBASE_IMGTYPE_GRAY ? "gray" : "rgb"), std::string::npos) << row;
    // The two resolution columns are right-aligned, and three spaces separate them only for values
    // of three digits, as 200, 150 and 300 are.
    EXPECT_NE(row.find(std::to_string(dpi) + "   " + std::to_string(dpi)), std::string::npos) << row;
    Shell("mutool draw -q -o /dev/null '" + file + "' " + std::to_string(i + 1) + " 2>&1");
    KxPdfPageInfo info{};
    EXPECT_EQ(KxImgFmt_GetPdfPageInfo(reader, uint32_t(i), &info), 0);
    // The small deduction keeps a size printed just above a whole number from being rounded up to
    // the next: 216.004 would still give 216, and 595.44 gives 596.
    EXPECT_EQ(info.width, uint32_t(std::ceil(size.first - 0.005)));
  }
  EXPECT_EQ(KxImgFmt_ClosePdfReader(reader), 0);
  // The region of interest is the caller's again.
  KxImageRoi roi{};
  KxBase_GetImageROI(pages[1].image.get(), &roi);
  EXPECT_EQ(roi.right, 100u);
}

TEST(PdfWriter, OneCallSaveEmptyDocumentAndNamesOutsideAscii) {
  const Page page = MakePage(400, 300, KXBASE_IMGTYPE_RGB, 100, false);
  // The escapes are UTF-8 characters of two and three bytes; the file must appear under exactly
  // this name for qpdf and pdfinfo to find it.
  const std::string named = TempPath("Scan \xC3\xA9t\xC3\xA9 \xE2\x82\xAC.pdf");
  ASSERT_EQ(KxImgFmt_SavePdfJpegImage(page.image.get(), nullptr, named.c_str()), 0);
  Shell("qpdf --check '" + named + "' 2>&1");
  EXPECT_EQ(PdfinfoPages(named), 1u);
  const auto size = PdfinfoPageSize(named, 1);
  // 400 pixels at 100 dpi are 288 points, 300 are 216.
  EXPECT_NEAR(size.first, 288, 0.01);
  EXPECT_NEAR(size.second, 216, 0.01);

  const std::string empty = TempPath("empty.pdf");
  KxPdfImageWriter w = nullptr;
  // Closing without a single page must still leave a file that qpdf accepts.
  ASSERT_EQ(KxImgFmt_OpenPdfImageWriter(empty.c_str(), &w), 0);
  EXPECT_EQ(KxImgFmt_ClosePdfImageWriter(w), 0);
  Shell("qpdf --check '" + empty + "' 2>&1");
  // poppler refuses documents without pages; qpdf reads them.
  EXPECT_EQ(Shell("qpdf --show-npages '" + empty + "'"), "0\n");
}

TEST(PdfWriter, FailuresAreReportedAndLeaveTheWriterUsable) {
  // The folder does not exist, so the file cannot be created. The writer stays null and the log
  // names the path.
  const std::string missing = TempPath("no/such/folder.pdf");
  KxPdfImageWriter w = nullptr;
  EXPECT_EQ(KxImgFmt_OpenPdfImageWriter(missing.c_str(), &w), KXBASE_ERR_ACCESSDENIED);
  EXPECT_EQ(w, nullptr);
  EXPECT_NE(LogText().find("KxPdfImageWriterImpl::Open: PDF_begin_document fail, " + missing), std::string::npos);
  // The byte C3 begins a two-byte UTF-8 character, but a bracket follows instead of a continuation
  // byte, so the name is not valid UTF-8.
  EXPECT_EQ(KxImgFmt_OpenPdfImageWriter("bad \xC3(.pdf", &w), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxImgFmt_OpenPdfImageWriter(nullptr, &w), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxImgFmt_OpenPdfImageWriter(missing.c_str(), nullptr), KXBASE_ERR_INVALIDARG);

  // A page wider than a PDF page can be (500 pixels at 2 dpi) is refused and
  // reported; the pages around it are written.
  const std::string file = TempPath("refused.pdf");
  ASSERT_EQ(KxImgFmt_OpenPdfImageWriter(file.c_str(), &w), 0);
  const Page good = MakePage(200, 100, KXBASE_IMGTYPE_RGB, 72, false);
  // 500 * 72 / 2 = 18000 points, past the usual PDF limit of 14400.
  const Page huge = MakePage(500, 500, KXBASE_IMGTYPE_GRAY, 2, false);
  EXPECT_EQ(KxImgFmt_SaveJpegImageToPdfImageWriter(w, good.image.get(), nullptr), 0);
  EXPECT_EQ(KxImgFmt_SaveJpegImageToPdfImageWriter(w, huge.image.get(), nullptr), KXIMGFMT_ERR_FAIL);
  EXPECT_EQ(KxImgFmt_SaveJpegImageToPdfImageWriter(w, nullptr, nullptr), KXBASE_ERR_INVALIDARG);
  // The same good image is saved again after the two refusals, which makes the two pages counted
  // below.
  EXPECT_EQ(KxImgFmt_SaveJpegImageToPdfImageWriter(w, good.image.get(), nullptr), 0);
  EXPECT_EQ(KxImgFmt_ClosePdfImageWriter(w), 0);
  Shell("qpdf --check '" + file + "' 2>&1");
  EXPECT_EQ(PdfinfoPages(file), 2u);

  EXPECT_EQ(KxImgFmt_SaveJpegImageToPdfImageWriter(nullptr, good.image.get(), nullptr), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxImgFmt_ClosePdfImageWriter(nullptr), KXBASE_ERR_INVALIDARG);
  // A null image leaves an existing target as it was.
  const std::string kept = ReadFile(file);
  // The refusal has to come before the target is opened for writing, or the old content would be
  // lost.
  EXPECT_EQ(KxImgFmt_SavePdfJpegImage(nullptr, nullptr, file.c_str()), KXBASE_ERR_INVALIDARG);
  EXPECT_TRUE(ReadFile(file) == kept);
}

// A German locale made for the test alone (glibc reads LOCPATH).
bool UseCommaLocale() {
  const std::string dir = TempPath("locales");
  int status = 0;
  Shell("mkdir -p '" + dir + "' && localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' 2>&1", &status);
  // Must be set before setlocale, which looks for the locale there. If localedef made nothing
  // usable, setlocale returns null. On success LC_NUMERIC stays switched, and the caller has to
  // set it back.
  setenv("LOCPATH", dir.c_str(), 1);
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) return false;
  // Printing a number proves that the comma is really in force, not just that the name was
  // accepted.
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", 0.5);
  return std::string(text) == "0,5";
}

TEST(PdfWriter, NumbersDoNotFollowTheLocale) {
  // Page sizes with decimals: 827 x 1169 pixels at 100 dpi, 620 x 877 at 150.
  std::vector<Page> pages;
  pages.push_back(MakePage(827, 1169, KXBASE_IMGTYPE_RGB, 100, true));
  pages.push_back(MakePage(620, 877, KXBASE_IMGTYPE_GRAY, 150, false));
  const std::string plain = TempPath("plain.pdf"), comma = TempPath("comma.pdf");
  // Written before the locale changes, as the reference for the second file.
  WritePdf(plain, pages);
  if (!UseCommaLocale()) GTEST_SKIP() << "no comma locale could be made here";
  WritePdf(comma, pages);
  // Set back before the checks, so that a failing one cannot leave the comma to later tests.
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_TRUE(ReadFile(plain) == ReadFile(comma));
  // 827 * 72 / 100 = 595.44 and 1169 * 72 / 100 = 841.68. For the second page, 620 * 72 / 150 =
  // 297.6 and 877 * 72 / 150 = 420.96.
  EXPECT_NE(ReadFile(plain).find("/MediaBox [0 0 595.44 841.68]"), std::string::npos);
  EXPECT_NE(ReadFile(plain).find("/MediaBox [0 0 297.6 420.96]"), std::string::npos);
}

}  // namespace
