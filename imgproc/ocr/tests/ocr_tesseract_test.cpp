// The Tesseract engine on rendered pages, judged by the tesseract program and outside readers.
#include <gtest/gtest.h>
#include <unistd.h>

#include "ocr_fixture.h"
#include "rendered_page_test.h"
#include "ocr_test_util.h"

using namespace ocr_fixture;

namespace {

// Runs a Tesseract manager on rendered pages and compares its results with those of tesseract,
// pdftotext and pdfimages. Recognition, direction, single files, a list of pages and a failed
// write each get a fresh manager. Output goes to work paths, and after each test the fixture's
// TearDown also checks that no temporary entries remain.
class TesseractEngine : public RenderedPageTest {};

TEST_F(TesseractEngine, TextMatchesTheTesseractProgram) {
  Mgr mgr = MakeMgr(KXIMGPROC_OCRMGR_TESSERACT);
  Image page = LoadPage(*page_file_);
  KxOCRRet ret = nullptr;
  ASSERT_EQ(KxImgProc_ImageOCR(mgr.get(), page.get(), &ret), 0);
  uint32_t count = 0;
  const char* text = nullptr;
  EXPECT_EQ(KxImgProc_GetOCRRetBlockCount(ret, &count), 0);
  EXPECT_EQ(count, 1u);
  ASSERT_EQ(KxImgProc_GetOCRRetBlockText(ret, 0, &text), 0);
  // The text is copied because the comparisons below run after the result has been destroyed.
  const std::string got = text;
  KxImgProc_DestroyOCRRet(ret);
  EXPECT_EQ(got, tesseract_text(*page_file_, "chi_sim+eng", 1));
  // The rendered lines are the reference here, with room for 2 wrong characters in 100.
  EXPECT_LE(char_error_rate(got, joined_lines()), 0.02) << got;
}

TEST_F(TesseractEngine, DirectionOfTurnedPages) {
  // The driver's manager: direction codes 1 upright, 2 a quarter clockwise,
  // 4 upside down, 3 a quarter anticlockwise.
  Mgr mgr = MakeMgr(KXIMGPROC_OCRMGR_TESSERACT);
  const struct {
    int rotation;
    uint32_t direction;
  } cases[] = {{0, 1}, {90, 2}, {180, 4}, {270, 3}};
  for (const auto& c : cases) {
    const std::string png = work_path("turned-" + std::to_string(c.rotation) + ".png");
    render_page(png, c.rotation);
    Image page = LoadPage(png);
    uint32_t direction = 0;
    ASSERT_EQ(KxImgProc_ImageTextDirectOCR(mgr.get(), page.get(), &direction), 0);
    EXPECT_EQ(direction, c.direction) << c.rotation;
    // The outside program has to see the same turn in degrees, so a wrongly rendered page cannot
    // pass as a wrong direction code.
    EXPECT_EQ(tesseract_orientation(png), c.rotation);
  }
}

TEST_F(TesseractEngine, PdfAndTextFilesUnderTheirExactNames) {
  Mgr mgr = MakeMgr(KXIMGPROC_OCRMGR_TESSERACT);
  Image page = LoadPage(*page_file_);
  const std::string pdf = work_path("page.pdf");
  ASSERT_EQ(KxImgProc_ImageOCRToFile(mgr.get(), page.get(), 0, pdf.c_str()), 0);
  const std::string words = shell("pdftotext " + pdf + " -");
  EXPECT_NE(words.find("quick brown fox"), std::string::npos) << words;
  // pdfimages prints two header lines, which tail skips. The spaces make 1400 match only as a
  // column of its own, not as part of a longer number.
  EXPECT_NE(shell("pdfimages -list " + pdf + " | tail -n +3").find(" 1400 "), std::string::npos);
  // "TXT" in capitals is text; the file is the name itself, replacing what was there.
  const std::string txt = work_path("page.TXT");
  shell("echo stale > " + txt);
  ASSERT_EQ(KxImgProc_ImageOCRToFile(mgr.get(), page.get(), 0, txt.c_str()), 0);
  const std::string text = read_file(txt);
  EXPECT_TRUE(is_utf8(text));
  EXPECT_LE(char_error_rate(text, joined_lines()), 0.02) << text;
  // A nonzero result means that page.TXT.txt does not exist: the writer must not add an ending of
  // its own.
  EXPECT_NE(access((txt + ".txt").c_str(), F_OK), 0);
}

TEST_F(TesseractEngine, ListOfPagesBecomesOneDocument) {
  Mgr mgr = MakeMgr(KXIMGPROC_OCRMGR_TESSERACT);
  for (int i = 1; i <= 3; ++i) {
    const std::string png = work_path("batch-" + std::to_string(i) + ".png");
    render_numbered_page(png, i);
    Image page = LoadPage(png);
    ASSERT_EQ(KxImgProc_AddToImageOCRList(mgr.get(), page.get()), 0);
  }
  const std::string pdf = work_path("batch.pdf");
  ASSERT_EQ(KxImgProc_ImageListOCRToFile(mgr.get(), KXIMGPROC_OCRFILE_PDF, pdf.c_str(), nullptr, nullptr), 0);
  EXPECT_EQ(pdf_pages(pdf), 3);
  const std::string text = shell("pdftotext " + pdf + " -");
  // find gives npos, the largest value, for a missing text. A lost page 1 or 2 therefore fails one
  // of these two comparisons, but a lost page 3 would pass the second, which is why it is looked
  // for separately below.
  EXPECT_LT(text.find("number 1"), text.find("number 2"));
  EXPECT_LT(text.find("number 2"), text.find("number 3"));
  EXPECT_NE(text.find("number 3"), std::string::npos) << text;
  // The list is gone with its file.
  EXPECT_EQ(KxImgProc_ImageListOCRToFile(mgr.get(), KXIMGPROC_OCRFILE_PDF, pdf.c_str(), nullptr, nullptr),
            KXBASE_ERR_FAIL);
}

TEST_F(TesseractEngine, FailedWriteIsReportedAndLeavesNothing) {
  Mgr mgr = MakeMgr(KXIMGPROC_OCRMGR_TESSERACT);
  Image page = LoadPage(*page_file_);
  // Only the error code is checked here; that no temporary file stays behind is checked by the
  // fixture's TearDown.
  EXPECT_EQ(KxImgProc_ImageOCRToFile(mgr.get(), page.get(), 0, work_path("missing/page.pdf").c_str()),
            KXIMGPROC_ERR_OCR);
}

}  // namespace
