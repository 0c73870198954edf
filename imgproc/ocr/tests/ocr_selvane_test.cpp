// The OCR kit's engine through the manager, over our kit library beside the image-processing library.
#include <gtest/gtest.h>
#include <unistd.h>

#include "ocr_fixture.h"
#include "rendered_page_test.h"
#include "ocr_test_util.h"

using namespace ocr_fixture;

namespace {

// Exercises OCR through manager handles: text and direction of single pages, a two-page batch
// written as OFD, and a batch whose write fails. Each test makes its own manager and feeds it
// pages that were rendered to PNG and loaded as images. The answers are held against the tesseract
// program, the rendered lines, the unpacked archive and the image-format library's reader.
class KitEngine : public RenderedPageTest {};

TEST_F(KitEngine, TextAndDirection) {
  Mgr mgr = MakeMgr(KXIMGPROC_OCRMGR_KIT);
  Image page = LoadPage(*page_file_);
  KxOCRRet ret = nullptr;
  ASSERT_EQ(KxImgProc_ImageOCR(mgr.get(), page.get(), &ret), 0);
  const char* text = nullptr;
  ASSERT_EQ(KxImgProc_GetOCRRetBlockText(ret, 0, &text), 0);
  EXPECT_EQ(std::string(text), tesseract_text(*page_file_, "chi_sim+eng", 1));
  EXPECT_LE(char_error_rate(text, joined_lines()), 0.02) << text;
  // The result is released only after the last use of text, which was obtained from it.
  KxImgProc_DestroyOCRRet(ret);

  const std::string turned = work_path("turned.png");
  render_page(turned, 270);
  Image turned_page = LoadPage(turned);
  uint32_t direction = 0;
  ASSERT_EQ(KxImgProc_ImageTextDirectOCR(mgr.get(), turned_page.get(), &direction), 0);
  // A rendering turned by 270 has to come back as code 3, a quarter turn anticlockwise.
  EXPECT_EQ(direction, 3u);
}

TEST_F(KitEngine, BatchIntoOfdAsTheMainProgramAsks) {
  Mgr mgr = MakeMgr(KXIMGPROC_OCRMGR_AUTO);
  for (int i = 1; i <= 2; ++i) {
    const std::string png = work_path("batch-" + std::to_string(i) + ".png");
    render_numbered_page(png, i);
    Image page = LoadPage(png);
    // The page handle is destroyed at the end of each pass, so the list has to stay usable without
    // it.
    ASSERT_EQ(KxImgProc_AddToImageOCRList(mgr.get(), page.get()), 0);
  }
  const std::string ofd = work_path("batch.ofd");
  // The file type is 0, so only the ending of the name can ask for OFD.
  ASSERT_EQ(KxImgProc_ImageListOCRToFile(mgr.get(), 0, ofd.c_str(), nullptr, nullptr), 0);
  const std::string listing = shell("unzip -l " + ofd);
  for (const char* part : {"OFD.xml", "Doc_0/Document.xml", "Doc_0/Pages/Page_0/Content.xml",
                           "Doc_0/Pages/Page_1/Content.xml", "Doc_0/Res/image_0.jpg", "Doc_0/Res/image_1.jpg"})
    EXPECT_NE(listing.find(part), std::string::npos) << part;
  const std::string second = shell("unzip -p " + ofd + " Doc_0/Pages/Page_1/Content.xml");
  // Pages count from 0 in the archive, so the page drawn with number 2 belongs in Page_1. The
  // angle brackets make the digit the whole text of an element.
  EXPECT_NE(second.find(">2<"), std::string::npos) << second;

  // The image-format library's own reader shows the pages (it answers
  // "not supported" until it reads OFD).
  KxImgFmtReader reader = nullptr;
  const int opened = KxImgFmt_OpenImageReader(ofd.c_str(), KXIMGFMT_TYPE_OFD, &reader);
  if (opened == KXBASE_ERR_NOTSUPPORT) return;
  ASSERT_EQ(opened, 0);
  uint32_t count = 0;
  EXPECT_EQ(KxImgFmt_GetImagePageCount(reader, &count), 0);
  EXPECT_EQ(count, 2u);
  KxImage first = nullptr;
  ASSERT_EQ(KxImgFmt_LoadImageFromReader(reader, 0, nullptr, 0, 0, &first), 0);
  KxImageInfo info{};
  KxBase_GetImageInfo(first, &info);
  EXPECT_EQ(info.width, 1000u);
  EXPECT_EQ(info.height, 300u);
  KxBase_DestroyImage(first);
  KxImgFmt_CloseImageReader(reader);
}

TEST_F(KitEngine, FailedBatchEmptiesTheListAndKeepsNoFile) {
  Mgr mgr = MakeMgr(KXIMGPROC_OCRMGR_KIT);
  Image page = LoadPage(*page_file_);
  ASSERT_EQ(KxImgProc_AddToImageOCRList(mgr.get(), page.get()), 0);
  EXPECT_EQ(KxImgProc_ImageListOCRToFile(mgr.get(), 0, work_path("missing/out.rtf").c_str(), nullptr, nullptr),
            KXIMGPROC_ERR_OCR);
  // This name has no missing folder and nothing was added in between, so KXBASE_ERR_FAIL instead
  // of KXIMGPROC_ERR_OCR shows that the failed call emptied the list.
  EXPECT_EQ(KxImgProc_ImageListOCRToFile(mgr.get(), 0, work_path("out.rtf").c_str(), nullptr, nullptr),
            KXBASE_ERR_FAIL);
}

}  // namespace
