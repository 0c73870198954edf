// An OFD reader we did not write (ofd.js, from the npm registry, under node)
// parses every page of our documents at its size.
#include "ofd_test_util.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

struct ParsedPage {
  double widthMm = 0, heightMm = 0;
  uint32_t imageWidth = 0, imageHeight = 0;
};

// What ofd.js parsed of the file; a failed install or parse fails the test.
std::vector<ParsedPage> ReadWithOfdJs(const std::string& ofd, uint32_t* count) {
  int status = 0;
  const std::string out =
      Shell("'" OFDJS_SCRIPT "' '" OFDJS_DIR "' '" + ofd + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  std::istringstream in(out);
  std::string word;
  std::vector<ParsedPage> pages;
  *count = 0;
  while (in >> word) {
    if (word == "pages") {
      in >> *count;
    } else if (word == "page") {
      int index = 0;
      ParsedPage p;
      in >> index >> p.widthMm >> p.heightMm >> p.imageWidth >> p.imageHeight;
      pages.push_back(p);
    }
  }
  return pages;
}

TEST(OfdOutsideReader, ofdjs_parses_every_page_of_ours_at_its_size) {
  struct Page {
    uint32_t width, height, dpi;
  } pages[] = {{2480, 3508, 300}, {1654, 2339, 200}, {850, 1100, 100}};
  const std::string file = TempPath("judged.ofd");
  KxOfdImageWriter writer = nullptr;
  ASSERT_EQ(KxImgFmt_OpenOfdImageWriter(file.c_str(), &writer), 0);
  for (const Page& p : pages) {
    Image image = MakeImage(p.width, p.height, KXBASE_IMGTYPE_RGB);
    KxBase_SetImageDpi(image.get(), p.dpi, p.dpi);
    ASSERT_EQ(KxImgFmt_SaveJpegImageToOfdImageWriter(writer, image.get(), nullptr), 0);
  }
  ASSERT_EQ(KxImgFmt_CloseOfdImageWriter(writer), 0);

  uint32_t count = 0;
  const std::vector<ParsedPage> parsed = ReadWithOfdJs(file, &count);
  EXPECT_EQ(count, 3u);
  ASSERT_EQ(parsed.size(), 3u);
  for (size_t n = 0; n < parsed.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_NEAR(parsed[n].widthMm, pages[n].width * 25.4 / pages[n].dpi, 0.01);
    EXPECT_NEAR(parsed[n].heightMm, pages[n].height * 25.4 / pages[n].dpi, 0.01);
    EXPECT_EQ(parsed[n].imageWidth, pages[n].width);
    EXPECT_EQ(parsed[n].imageHeight, pages[n].height);
  }
}

}  // namespace
