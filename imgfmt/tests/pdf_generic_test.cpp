// PDF through the generic layer: recognised by content, read page by page at
// 200 dpi with page sizes in points, written from the extension.
#include "fmt_test_util.h"
#include "pdf_fixtures.h"

#include <gtest/gtest.h>

namespace {

// Drives the generic layer through a whole round trip. A writer takes three pages one by one and
// must be closed before qpdf, pdfinfo and the later copy read the file. The copy, under another
// extension, is then probed, opened and loaded by page index. The end of the test repeats this
// with the calls that load or save one image without a reader or writer.
TEST(GenericPdf, WrittenByNameReadByContentPageByPage) {
  Image colour = MakeImage(600, 400, KXBASE_IMGTYPE_RGB);
  Image gray = MakeImage(600, 400, KXBASE_IMGTYPE_GRAY);
  KxBase_SetImageDpi(colour.get(), 150, 150);
  KxBase_SetImageDpi(gray.get(), 150, 150);
  const KxImgFmtSaveInfo save{90, 5, 80};
  const std::string file = TempPath("scan.PDF");
  KxImgFmtWriter writer = nullptr;
  ASSERT_EQ(KxImgFmt_OpenImageWriter(file.c_str(), 0, &writer), 0);
  EXPECT_EQ(KxImgFmt_SaveImageToWriter(writer, colour.get(), &save), 0);
  EXPECT_EQ(KxImgFmt_SaveImageToWriter(writer, gray.get(), nullptr), 0);
  EXPECT_EQ(KxImgFmt_SaveImageToWriter(writer, colour.get(), nullptr), 0);
  ASSERT_EQ(KxImgFmt_CloseImageWriter(writer), 0);
  Shell("qpdf --check '" + file + "' 2>&1");
  EXPECT_EQ(PdfinfoPages(file), 3u);

  // Renamed, it is still found by its content.
  const std::string renamed = TempPath("scan.jpg");
  WriteFile(renamed, ReadFile(file));
  uint32_t code = 0;
  ASSERT_EQ(KxImgFmt_GetImgFmtType(renamed.c_str(), &code), 0);
  EXPECT_EQ(code, KXIMGFMT_TYPE_PDF);

  KxImgFmtReader reader = nullptr;
  ASSERT_EQ(KxImgFmt_OpenImageReader(renamed.c_str(), 0, &reader), 0);
  uint32_t count = 0;
  ASSERT_EQ(KxImgFmt_GetImagePageCount(reader, &count), 0);
  EXPECT_EQ(count, 3u);
  KxImgFmtLoadInfo info{};
  KxImage page = nullptr;
  ASSERT_EQ(KxImgFmt_LoadImageFromReader(reader, 1, &info, 0, 0, &page), 0);
  Image held(page);
  // 600 x 400 pixels at 150 dpi: 288 x 192 points, rendered at 200 dpi.
  EXPECT_EQ(info.width, 288u);
  EXPECT_EQ(info.height, 192u);
  EXPECT_EQ(info.bpp, 24u);
  EXPECT_EQ(info.xDpi, 0u);
  // 600 pixels at 150 dpi become 600 * 200 / 150 = 800 at the rendering resolution.
  EXPECT_EQ(InfoOf(page).width, 800u);
  EXPECT_EQ(InfoOf(page).type, KXBASE_IMGTYPE_RGB);
  EXPECT_EQ(DpiOf(page), std::make_pair(200u, 200u));
  // Ones in the fields make it visible that a failed load clears the record. Indexes start at 0,
  // so 3 is the first one past the end.
  info = KxImgFmtLoadInfo{1, 1, 1, 1, 1};
  EXPECT_EQ(KxImgFmt_LoadImageFromReader(reader, 3, &info, 0, 0, &page), KXIMGFMT_ERR_FAIL);
  EXPECT_EQ(info.width, 0u);
  // Asking for neither record nor image is allowed and succeeds.
  EXPECT_EQ(KxImgFmt_LoadImageFromReader(reader, 0, nullptr, 0, 0, nullptr), 0);
  EXPECT_EQ(KxImgFmt_CloseImageReader(reader), 0);

  KxImage first = nullptr;
  // Page one was saved in colour, so a gray result proves that the requested type is applied.
  ASSERT_EQ(KxImgFmt_LoadImage(renamed.c_str(), 0, &info, KXBASE_IMGTYPE_GRAY, 0, &first), 0);
  Image firstHeld(first);
  EXPECT_EQ(info.width, 288u);
  EXPECT_EQ(InfoOf(first).type, KXBASE_IMGTYPE_GRAY);

  const std::string one = TempPath("one.pdf");
  ASSERT_EQ(KxImgFmt_SaveImage(gray.get(), 0, &save, one.c_str()), 0);
  Shell("qpdf --check '" + one + "' 2>&1");
  EXPECT_EQ(PdfinfoPageSize(one, 1), std::make_pair(288.0, 192.0));
}

}  // namespace
