// The OCR manager: engine choice, argument and state answers, results, without recognising.
#include <gtest/gtest.h>
#include <unistd.h>

#include "ocr_fixture.h"
#include "ocr_test_util.h"

using namespace ocr_fixture;

namespace {

// A small page: these cases never reach recognition.
Image SmallPage() {
  KxImage image = nullptr;
  EXPECT_EQ(KxBase_CreateImage(64, 32, KXBASE_IMGTYPE_GRAY, KXBASE_IMGORIGIN_TOP, &image), 0);
  return Image(image);
}

void ExpectNoTemporaryFiles() {
  EXPECT_TRUE(temp_entries().empty()) << "temporary files left";
}

TEST(OcrManager, ArgumentsAndStates) {
  // A made-up address that is never dereferenced; it only shows whether a refused call writes to
  // the handle.
  KxOCRMgr untouched = reinterpret_cast<KxOCRMgr>(0x1234);
  // 3 is outside the engine types 0, 1 and 2 that the tests in this file create.
  EXPECT_EQ(KxImgProc_CreateOCRMgr(3, &untouched), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(untouched, reinterpret_cast<KxOCRMgr>(0x1234));
  EXPECT_EQ(KxImgProc_CreateOCRMgr(2, nullptr), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxImgProc_DestroyOCRMgr(nullptr), KXBASE_ERR_INVALIDARG);
  Image page = SmallPage();
  KxOCRRet ret = nullptr;
  // The remaining arguments are mostly valid in these calls, so the refusal comes from the null
  // manager, which the exports check before any engine is reached.
  EXPECT_EQ(KxImgProc_ImageOCR(nullptr, page.get(), &ret), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxImgProc_ImageOCRToFile(nullptr, page.get(), 3, "x.txt"), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxImgProc_ImageTextDirectOCR(nullptr, page.get(), nullptr), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxImgProc_AddToImageOCRList(nullptr, page.get()), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxImgProc_ClearImageOCRList(nullptr), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxImgProc_ImageListOCRToFile(nullptr, 3, "x.txt", nullptr, nullptr), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxImgProc_DestroyOCRRet(nullptr), KXBASE_ERR_INVALIDARG);
  uint32_t count = 0;
  EXPECT_EQ(KxImgProc_GetOCRRetBlockCount(nullptr, &count), KXBASE_ERR_INVALIDARG);
  // Type 1 is the kit's engine and type 2 Tesseract; both have to give the same answers to the
  // same bad arguments.
  for (const uint32_t type : {1u, 2u}) {
    Mgr mgr = MakeMgr(type);
    ASSERT_TRUE(mgr);
    EXPECT_EQ(KxImgProc_ImageOCR(mgr.get(), page.get(), nullptr), KXBASE_ERR_INVALIDARG);
    EXPECT_EQ(KxImgProc_ImageOCR(mgr.get(), nullptr, &ret), KXBASE_ERR_INVALIDARG);
    // 6 lies above KXIMGPROC_OCRFILE_OFD, the highest kind the engines accept.
    EXPECT_EQ(KxImgProc_ImageOCRToFile(mgr.get(), page.get(), 6, "x.txt"), KXBASE_ERR_INVALIDARG);
    EXPECT_EQ(KxImgProc_ImageOCRToFile(mgr.get(), page.get(), 3, nullptr), KXBASE_ERR_INVALIDARG);
    EXPECT_EQ(KxImgProc_ImageTextDirectOCR(mgr.get(), page.get(), nullptr), KXBASE_ERR_INVALIDARG);
    EXPECT_EQ(KxImgProc_AddToImageOCRList(mgr.get(), nullptr), KXBASE_ERR_INVALIDARG);
    // An empty list refuses.
    EXPECT_EQ(KxImgProc_ImageListOCRToFile(mgr.get(), 3, work_path("x.txt").c_str(), nullptr, nullptr),
              KXBASE_ERR_FAIL);
  }
  ExpectNoTemporaryFiles();
}

TEST(OcrManager, OutputKindsByName) {
  Image page = SmallPage();
  const std::string docx = work_path("out.docx");
  const std::string doc = work_path("out.doc");
  {
    // The kit's engine refuses an unknown extension before any file exists.
    Mgr kit = MakeMgr(1);
    EXPECT_EQ(KxImgProc_ImageOCRToFile(kit.get(), page.get(), 0, docx.c_str()), KXBASE_ERR_INVALIDARG);
    EXPECT_EQ(KxImgProc_AddToImageOCRList(kit.get(), page.get()), 0);
    // The refusal comes before the pages are used, so the stored JPEG is still there and the clear
    // below has to delete it.
    EXPECT_EQ(KxImgProc_ImageListOCRToFile(kit.get(), 0, doc.c_str(), nullptr, nullptr), KXBASE_ERR_INVALIDARG);
    EXPECT_EQ(KxImgProc_ClearImageOCRList(kit.get()), 0);
  }
  {
    Mgr tess = MakeMgr(2);
    // One image into a kind Tesseract cannot write: 7; a list: 3, and the list stays.
    EXPECT_EQ(KxImgProc_ImageOCRToFile(tess.get(), page.get(), 0, docx.c_str()), KXIMGPROC_ERR_OCRKIND);
    EXPECT_EQ(KxImgProc_ImageOCRToFile(tess.get(), page.get(), KXIMGPROC_OCRFILE_RTF, docx.c_str()),
              KXIMGPROC_ERR_OCRKIND);
    EXPECT_EQ(KxImgProc_AddToImageOCRList(tess.get(), page.get()), 0);
    EXPECT_EQ(KxImgProc_ImageListOCRToFile(tess.get(), KXIMGPROC_OCRFILE_OFD, doc.c_str(), nullptr, nullptr),
              KXBASE_ERR_INVALIDARG);
    // Tesseract's engine gathers all pages in a single TIFF, so the list shows up as one file
    // however many pages it has.
    EXPECT_EQ(temp_entries().size(), 1u) << "the list's pages are kept";
    EXPECT_EQ(KxImgProc_ClearImageOCRList(tess.get()), 0);
  }
  // access answers nonzero when the file does not exist: none of the refused calls created its
  // output.
  EXPECT_NE(access(docx.c_str(), F_OK), 0);
  ExpectNoTemporaryFiles();
}

TEST(OcrManager, AutomaticChoiceFallsBackToTesseract) {
  Image page = SmallPage();
  const std::string docx = work_path("choice.docx");
  {
    // With the kit beside the library: the kit's engine (3 for docx, not 7).
    Mgr automatic = MakeMgr(0);
    EXPECT_EQ(KxImgProc_ImageOCRToFile(automatic.get(), page.get(), 0, docx.c_str()), KXBASE_ERR_INVALIDARG);
  }
  const std::string alone = work_path("alone");
  shell("mkdir -p " + alone);
  {
    // The engine looks for the kit in the folder of the library itself, so running a copy from a
    // folder without the kit makes loading fail.
    LibraryCopy copy(alone);
    ASSERT_TRUE(copy.create);
    KxOCRMgr mgr = nullptr;
    // Init passes on the loader's own code here; KXIMGPROC_ERR_OCRINIT is kept for a kit that
    // loads but does not start.
    EXPECT_EQ(copy.create(1, &mgr), KXBASE_ERR_LOADLIBRARY);
    EXPECT_EQ(mgr, nullptr);
    ASSERT_EQ(copy.create(0, &mgr), 0);
    // The answer tells which engine was chosen: for a .docx name Tesseract's engine gives OCRKIND,
    // the kit's INVALIDARG.
    EXPECT_EQ(copy.to_file(mgr, page.get(), 0, docx.c_str()), KXIMGPROC_ERR_OCRKIND);
    EXPECT_EQ(copy.destroy(mgr), 0);
  }
  // An empty data folder beside both: neither engine starts.
  const std::string bare = work_path("bare");
  // The kit is copied in this time, so type 1 gets past loading and fails at its start instead.
  shell("mkdir -p " + bare + "/tessdata && cp " + KIT_LIBRARY + " " + bare);
  {
    LibraryCopy copy(bare);
    ASSERT_TRUE(copy.create);
    KxOCRMgr mgr = nullptr;
    EXPECT_EQ(copy.create(1, &mgr), KXIMGPROC_ERR_OCRINIT);
    EXPECT_EQ(copy.create(2, &mgr), KXIMGPROC_ERR_OCRINIT);
    EXPECT_EQ(copy.create(0, &mgr), KXIMGPROC_ERR_OCRINIT);
    // All three attempts failed, and the handle is written only after a successful Init, so it is
    // still null.
    EXPECT_EQ(mgr, nullptr);
  }
  shell("rm -rf " + alone + " " + bare);
  ExpectNoTemporaryFiles();
}

TEST(OcrManager, CutDownKitAnswersRecognitionFailed) {
  // A kit lacking the document and direction calls: each use fails with
  // 0x3003, and its temporary files and folders are gone.
  const std::string folder = work_path("cut");
  shell("mkdir -p " + folder + " && cp " + CUT_KIT_LIBRARY + " " + folder);
  Image page = SmallPage();
  {
    LibraryCopy copy(folder);
    ASSERT_TRUE(copy.create);
    KxOCRMgr mgr = nullptr;
    // Init needs only the kit's initialize call, so a kit without the other calls still starts;
    // what is missing shows at the first use.
    ASSERT_EQ(copy.create(1, &mgr), 0);
    EXPECT_EQ(copy.to_file(mgr, page.get(), 0, work_path("cut.pdf").c_str()), KXIMGPROC_ERR_OCR);
    // 77 is not one of the directions 1 to 4, so finding it afterwards proves that the failed call
    // wrote nothing.
    uint32_t direction = 77;
    EXPECT_EQ(copy.direction(mgr, page.get(), &direction), KXIMGPROC_ERR_OCR);
    EXPECT_EQ(direction, 77u);
    EXPECT_EQ(copy.add(mgr, page.get()), 0);
    EXPECT_EQ(copy.add(mgr, page.get()), 0);
    // The .pdf name gives a valid kind, so the call passes the argument checks and gets as far as
    // the missing batch function.
    EXPECT_EQ(copy.list_to_file(mgr, 0, work_path("cut.pdf").c_str(), nullptr, nullptr), KXIMGPROC_ERR_OCR);
    // The failed batch emptied the list.
    EXPECT_EQ(copy.list_to_file(mgr, 0, work_path("cut.pdf").c_str(), nullptr, nullptr), KXBASE_ERR_FAIL);
    EXPECT_EQ(copy.destroy(mgr), 0);
  }
  shell("rm -rf " + folder);
  ExpectNoTemporaryFiles();
}

TEST(OcrManager, ResultBlocks) {
  KxOCRRet ret = nullptr;
  Mgr mgr = MakeMgr(2);
  // A blank page still gives one (empty) block.
  Image page = SmallPage();
  uint8_t* data = nullptr;
  KxBase_GetImageData(page.get(), &data);
  // 32 rows of 64 gray pixels at one byte each make 2048 bytes, all set to white.
  std::fill(data, data + 64 * 32, 255);
  ASSERT_EQ(KxImgProc_ImageOCR(mgr.get(), page.get(), &ret), 0);
  uint32_t count = 0;
  EXPECT_EQ(KxImgProc_GetOCRRetBlockCount(ret, &count), 0);
  EXPECT_EQ(count, 1u);
  const char* text = nullptr;
  EXPECT_EQ(KxImgProc_GetOCRRetBlockText(ret, 0, &text), 0);
  EXPECT_STREQ(text, "");
  // count is 1, which makes it the first index past the end.
  EXPECT_EQ(KxImgProc_GetOCRRetBlockText(ret, count, &text), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxImgProc_GetOCRRetBlockText(ret, 0, nullptr), KXBASE_ERR_INVALIDARG);
  // text points into this result, so it must not be read after this call.
  EXPECT_EQ(KxImgProc_DestroyOCRRet(ret), 0);
}

}  // namespace
