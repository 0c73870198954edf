// Native, memory and file transfers through our manager, the real source,
// SANE library and driver over the emulated DS-500, compared with the pages
// scanimage gives for the same scenario.
#include <sys/wait.h>

#include <cstdio>
#include <vector>

#include "scanimage_pages.h"

namespace {

using namespace ds_test;

// Scans three simulated duplex sheets through a TWAIN session and checks the pages that arrive by
// native, memory and file transfer against scanimage's pages for the same device. SetUp fetches
// that reference first, then plugs in the device and opens the manager and the source. In most
// tests scan() drives enabling, page ends and disabling, while a callback from the test fetches
// one page. The Group 4 strip test makes these calls itself for a single page and judges the
// result with external TIFF tools.
const int sheets = 3;

class Transfers : public ::testing::Test {
 protected:
  // The pages of the same scenario through scanimage, once for the program.
  static const std::vector<page>& reference() {
    static const std::vector<page> pages = scanimage_pages(fremo_device(sheets, true), 2 * sheets);
    return pages;
  }

  void SetUp() override {
    // Before this process opens the device: it serves one process at a time.
    ASSERT_EQ(reference().size(), 2u * sheets);
    prepare_environment("");
    kxsim::reset();
    ASSERT_TRUE(kxsim::plug(fremo_device(sheets, true)));
    ASSERT_TRUE(s.loaded());
    ASSERT_EQ(s.open_manager(), TWRC_SUCCESS);
    ASSERT_EQ(s.open_source(), TWRC_SUCCESS) << s.manager_status();
  }
  // Closes only the source; the manager closes in the session's destructor, when the fixture is
  // destroyed. If the source refuses to close here, that destructor ends its transfers and tries
  // again.
  void TearDown() override {
    s.close_source();
    kxsim::reset();
  }

  // Enables without the interface and takes every page with take(), ending each.
  template <typename Take> std::vector<page> scan(Take take) {
    std::vector<page> pages;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void.
    EXPECT_EQ(s.enable(false), TWRC_SUCCESS) << s.status();
    EXPECT_TRUE(s.events.wait_for(MSG_XFERREADY));
    // Allows 12 passes, twice the 6 sides of three duplex sheets, so a source that never reports
    // zero pending pages can't hang the test; the surplus then fails the caller's page count.
    for (int guard = 0; guard < 4 * sheets; ++guard) {
      TW_IMAGEINFO info{};
      EXPECT_EQ(s.call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
      pages.push_back(take(info));
      TW_PENDINGXFERS pending{};
      EXPECT_EQ(s.call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
      if (pending.Count == 0) break;
    }
    EXPECT_EQ(s.disable(), TWRC_SUCCESS);
    return pages;
  }

  void expect_reference(const std::vector<page>& pages) {
    const auto& expected = reference();
    // Must stop here on a mismatch, since the loop indexes both vectors by the same i.
    ASSERT_EQ(pages.size(), expected.size());
    for (size_t i = 0; i < pages.size(); ++i) {
      // Keeps two empty pages from passing as equal.
      EXPECT_GT(pages[i].width, 0) << i;
      EXPECT_EQ(pages[i].width, expected[i].width) << i;
      EXPECT_EQ(pages[i].height, expected[i].height) << i;
      EXPECT_TRUE(pages[i] == expected[i]) << "page " << i << " differs from scanimage's";
    }
  }

  session s;
};

TEST_F(Transfers, NativeTransfersArePackedDibsOfTheScannedPages) {
  const auto pages = scan([&](const TW_IMAGEINFO& info) {
    TW_HANDLE h = nullptr;
    EXPECT_EQ(s.call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &h), TWRC_XFERDONE);
    // Without a handle the callback still returns a page, so scan() goes on to end the transfer
    // and disable the source.
    if (!h) return page{};
    const page p = from_dib(static_cast<uint8_t*>(locked(h)));
    // The unary plus makes a temporary: gtest takes its arguments by reference, which can't bind
    // to a field of a packed TWAIN struct.
    EXPECT_EQ(p.width, +info.ImageWidth);
    EXPECT_EQ(p.height, +info.ImageLength);
    // In a native transfer the handle belongs to the application once delivered, so it is freed
    // for each page.
    s.free_handle(h);
    return p;
  });
  expect_reference(pages);
}

TEST_F(Transfers, MemoryTransferStripsReassembleThePages) {
  // The mechanism has to be chosen while the source is open but not yet enabled.
  ASSERT_EQ(s.set_cap<TW_UINT16>(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY), TWRC_SUCCESS);
  const auto pages = scan([&](const TW_IMAGEINFO& info) {
    TW_SETUPMEMXFER setup{};
    EXPECT_EQ(s.call(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup), TWRC_SUCCESS);
    // Strips of about a seventh of the page, whole rows.
    std::vector<uint8_t> buffer(std::max(setup.MinBufSize, setup.Preferred / 7));
    std::vector<uint8_t> rows;
    TW_UINT32 stride = 0, next_row = 0;
    for (int strip = 0; strip < 100; ++strip) {
      TW_IMAGEMEMXFER xfer{};
      // The source writes into our own buffer, and the length tells it how much fits.
      xfer.Memory = {TWMF_APPOWNS | TWMF_POINTER, static_cast<TW_UINT32>(buffer.size()), buffer.data()};
      const TW_UINT16 rc = s.call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
      EXPECT_TRUE(rc == TWRC_SUCCESS || rc == TWRC_XFERDONE) << rc;
      // Each strip must start where the earlier ones ended: after two strips of 300 rows the third
      // has to report 600.
      EXPECT_EQ(+xfer.YOffset, next_row);
      EXPECT_EQ(+xfer.Columns, static_cast<TW_UINT32>(+info.ImageWidth));
      next_row += xfer.Rows;
      stride = xfer.BytesPerRow;
      rows.insert(rows.end(), buffer.begin(), buffer.begin() + xfer.BytesWritten);
      // TWRC_XFERDONE comes with the last strip's data, so the loop ends only after those bytes
      // are appended.
      if (rc != TWRC_SUCCESS) break;
    }
    return from_rows(rows, info.ImageWidth, info.ImageLength, info.SamplesPerPixel, stride);
  });
  expect_reference(pages);
}

TEST_F(Transfers, GroupFourMemoryStripsConcatenateToATiffFile) {
  ASSERT_EQ(s.set_cap<TW_UINT16>(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY), TWRC_SUCCESS);
  ASSERT_EQ(s.set_cap<TW_UINT16>(ICAP_COMPRESSION, TWTY_UINT16, TWCP_GROUP4), TWRC_SUCCESS);
  ASSERT_EQ(s.enable(false), TWRC_SUCCESS);
  TW_IMAGEINFO info{};
  ASSERT_EQ(s.call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
  // The test sets no pixel type; Group 4 codes bilevel images only, so black and white is
  // expected.
  EXPECT_EQ(+info.PixelType, TWPT_BW);
  EXPECT_EQ(+info.Compression, TWCP_GROUP4);
  TW_SETUPMEMXFER setup{};
  ASSERT_EQ(s.call(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup), TWRC_SUCCESS);
  EXPECT_EQ(+setup.MinBufSize, +setup.Preferred);
  // Strips cut at any byte; concatenated they are the file.
  std::vector<uint8_t> buffer(4099), file;
  TW_UINT16 rc = TWRC_SUCCESS;
  // A file of 10000 bytes would arrive as 4099, 4099 and 1802 bytes, the last with TWRC_XFERDONE.
  for (int strip = 0; rc == TWRC_SUCCESS && strip < 100000; ++strip) {
    TW_IMAGEMEMXFER xfer{};
    xfer.Memory = {TWMF_APPOWNS | TWMF_POINTER, static_cast<TW_UINT32>(buffer.size()), buffer.data()};
    rc = s.call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
    ASSERT_TRUE(rc == TWRC_SUCCESS || rc == TWRC_XFERDONE) << rc;
    EXPECT_EQ(+xfer.Compression, TWCP_GROUP4);
    file.insert(file.end(), buffer.begin(), buffer.begin() + xfer.BytesWritten);
  }
  EXPECT_EQ(file.size(), +setup.Preferred);
  // The strips together are a Group 4 TIFF file of the page: tiffinfo reads
  // and decodes it, ImageMagick at the page's size.
  const std::string path = test_root() + "/strips.tif";
  write_file(path, std::string(file.begin(), file.end()));
  // The -D option makes tiffinfo decode the image data and not just read the tags.
  const shell_result r = shell("tiffinfo -D '" + path + "'");
  EXPECT_NE(r.output.find("Compression Scheme: CCITT Group 4"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Fax4Decode"), std::string::npos) << r.output;
  const shell_result decoded = shell("convert '" + path + "' -format '%wx%h' info:");
  EXPECT_EQ(decoded.output, std::to_string(+info.ImageWidth) + "x" + std::to_string(+info.ImageLength));
  TW_PENDINGXFERS pending{};
  // Only one page was taken, so MSG_ENDXFER finishes it and MSG_RESET drops the rest; the source
  // can't be disabled while transfers are pending.
  s.call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
  s.call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
  s.disable();
}

TEST_F(Transfers, FileTransfersWriteBmpTiffAndJpeg) {
  ASSERT_EQ(s.set_cap<TW_UINT16>(ICAP_XFERMECH, TWTY_UINT16, TWSX_FILE), TWRC_SUCCESS);
  // Group 4 for the TIFF pages; BMP pages are written as stored whatever the compression.
  ASSERT_EQ(s.set_cap<TW_UINT16>(ICAP_COMPRESSION, TWTY_UINT16, TWCP_GROUP4), TWRC_SUCCESS);
  const std::string folder = test_root() + "/files/";
  // Files of an earlier run would upset the count of leftovers at the end.
  shell("rm -rf '" + folder + "' && mkdir -p '" + folder + "'");
  // The third page goes into a TIFF file, the fourth into a JPEG file, the others into BMP files.
  const struct {
    TW_UINT16 format;
    const char* extension;
  } outputs[] = {{TWFF_BMP, "bmp"}, {TWFF_BMP, "bmp"}, {TWFF_TIFF, "tif"},
                 {TWFF_JFIF, "jpg"}, {TWFF_BMP, "bmp"}, {TWFF_BMP, "bmp"}};
  size_t n = 0;
  std::vector<TW_IMAGEINFO> infos;
  const auto pages = scan([&](const TW_IMAGEINFO& info) {
    infos.push_back(info);
    // The remainder keeps the index inside the table even if scan() runs past six pages. The name
    // below uses the incremented n, so index 2 becomes page3.tif.
    const auto& out = outputs[n % 6];
    const std::string name = folder + "page" + std::to_string(++n) + "." + out.extension;
    TW_SETUPFILEXFER setup{};
    strcpy(setup.FileName, name.c_str());
    setup.Format = out.format;
    // The file name and format are set anew before each transfer, or a page would go to the
    // previous page's file.
    EXPECT_EQ(s.call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup), TWRC_SUCCESS);
    EXPECT_EQ(s.call(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr), TWRC_XFERDONE) << s.status();
    // TIFF and JPEG pages return a placeholder, which keeps the indexes in step with the
    // reference.
    return out.format == TWFF_BMP ? from_bmp_file(read_file(name)) : page{};
  });
  // Guards the fixed indexes into pages and infos below.
  ASSERT_EQ(pages.size(), 6u);
  for (size_t i : {0, 1, 4, 5}) EXPECT_TRUE(pages[i] == reference()[i]) << "page " << i;
  const shell_result tiff = shell("tiffinfo '" + folder + "page3.tif'");
  EXPECT_NE(tiff.output.find("Compression Scheme: CCITT Group 4"), std::string::npos) << tiff.output;
  EXPECT_NE(tiff.output.find("Image Width: " + std::to_string(infos[2].ImageWidth) +
                             " Image Length: " + std::to_string(infos[2].ImageLength)),
            std::string::npos)
      << tiff.output;
  const shell_result jpeg = shell("identify -format '%m %wx%h' '" + folder + "page4.jpg'");
  EXPECT_EQ(jpeg.output, "JPEG " + std::to_string(infos[3].ImageWidth) + "x" + std::to_string(infos[3].ImageLength));
  // With no match grep still prints 0 but exits with 1, so the output is compared.
  EXPECT_EQ(shell("ls '" + folder + "' | grep -c src").output, "0\n") << "a conversion source was left behind";
}

}  // namespace
