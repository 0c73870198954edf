// What the source relies on of the SANE library, run over the real library
// (driver and emulated scanner) and over the scripted fake alike, so that the
// fake cannot drift from the real one. Built twice: CONTRACT_FAKE picks the fake.
#include "page_images.h"
#include "twain_session.h"
#ifdef CONTRACT_FAKE
#include "fake_sane/fake_script.h"
#endif

namespace {

using namespace ds_test;

// Drives a whole scan session through the TWAIN calls and checks the answers at each step, with
// the same test bodies for both builds. SetUp prepares the environment and supplies the pages or
// the emulated scanner before it opens the manager and the source, as the source has to find a
// device when it opens. The tests then choose a transfer mechanism, enable the source, fetch
// pages, end each transfer and disable. wait_logged hides where the log is kept: in the fake's
// script object or in the real source's log.
class Contract : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef CONTRACT_FAKE
    // Loading a library file that is already loaded gives the same module, so the script changed
    // here is the one the source meets when it loads that file.
    void* module = dlopen(FAKE_SANE_FOLDER "/libsane-rysane.so.1", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr);
    fake_ = reinterpret_cast<fake_script* (*)()>(dlsym(module, "fake_sane_script"))();
    {
      // The same lock guards the page list and the log. The inner scope releases it before the
      // source is opened.
      std::lock_guard<std::mutex> l(fake_->lock);
      // Two pages are scripted, and the tests count on that: two passes of the page loop, and one
      // page pending after the first memory transfer.
      fake_->pages = {{64, 32, 3, 8, 200, false}, {64, 32, 3, 8, 200, false}};
    }
    prepare_environment("", FAKE_SANE_FOLDER);
#else
    prepare_environment("");
    kxsim::reset();
    ASSERT_TRUE(kxsim::plug(fremo_device(1, true)));
#endif
    ASSERT_EQ(s.open_manager(), TWRC_SUCCESS);
    ASSERT_EQ(s.open_source(), TWRC_SUCCESS) << s.manager_status();
  }
#ifndef CONTRACT_FAKE
  void TearDown() override {
    // The source lets go of the scanner before the emulation under it is reset.
    s.close_source();
    kxsim::reset();
  }
#endif
  // A log line of the source holding text.
  bool wait_logged(const std::string& text) {
#ifdef CONTRACT_FAKE
    // The log is searched at least once before the deadline is checked, and the lock is dropped
    // during each pause so that other threads can add lines.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      {
        std::lock_guard<std::mutex> l(fake_->lock);
        for (const auto& line : fake_->log)
          if (line.find(text) != std::string::npos) return true;
      }
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
#else
    return wait_for_log(text);
#endif
  }

  session s;
#ifdef CONTRACT_FAKE
  fake_script* fake_ = nullptr;
#endif
};

TEST_F(Contract, PagesComeInOrderUntilTheScanEndsAndEachMatchesItsDescription) {
  TW_CUSTOMDSDATA custom{};
  ASSERT_EQ(s.call(DG_CONTROL, DAT_CUSTOMDSDATA, MSG_GET, &custom), TWRC_SUCCESS);
#ifdef CONTRACT_FAKE
  EXPECT_EQ(+custom.hData, nullptr) << "no settings text without the settings library";
#else
  // The settings library beside the SANE library hands out the device's schemes as text.
  ASSERT_NE(+custom.hData, nullptr);
  EXPECT_GT(+custom.InfoLength, 4u);
  EXPECT_EQ(s.call(DG_CONTROL, DAT_CUSTOMDSDATA, MSG_SET, &custom), TWRC_SUCCESS);
  s.free_handle(custom.hData);
#endif

  ASSERT_EQ(s.set_cap<TW_UINT16>(ICAP_XFERMECH, TWTY_UINT16, TWSX_NATIVE), TWRC_SUCCESS);
  ASSERT_EQ(s.enable(false), TWRC_SUCCESS);
  ASSERT_TRUE(s.events.wait_for(MSG_XFERREADY));
  int pages = 0;
  // count starts at 1 to let the first page in and is then taken from each MSG_ENDXFER, which
  // reports 0 after the last page. The limit of 10 stops a library that never ends the scan.
  for (TW_UINT16 count = 1; count != 0 && pages < 10; ++pages) {
    TW_PENDINGXFERS pending{};
    ASSERT_EQ(s.call(DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending), TWRC_SUCCESS);
    EXPECT_GE(+pending.Count, 1);
    TW_IMAGEINFO info{};
    ASSERT_EQ(s.call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
    TW_HANDLE h = nullptr;
    ASSERT_EQ(s.call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &h), TWRC_XFERDONE);
    BITMAPINFOHEADER header;
    memcpy(&header, locked(h), sizeof(header));
    EXPECT_EQ(header.biWidth, +info.ImageWidth);
    EXPECT_EQ(header.biHeight, +info.ImageLength);
    EXPECT_EQ(header.biBitCount, +info.BitsPerPixel);
    // A bitmap row is padded to 32 bits: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8
    // words, so 32 bytes, times the number of rows.
    EXPECT_EQ(header.biSizeImage, static_cast<TW_UINT32>((+info.ImageWidth * +info.BitsPerPixel + 31) / 32 * 4 *
                                                         info.ImageLength));
    s.free_handle(h);
    ASSERT_EQ(s.call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
    count = pending.Count;
  }
  EXPECT_EQ(pages, 2);
#ifdef CONTRACT_FAKE
  ASSERT_TRUE(wait_logged("handle_scanner_event(0xc)"));
#else
  // The settings library beside the SANE library has no display here: its
  // progress window is never made, and the end arrives as the driver's event.
  ASSERT_TRUE(wait_logged("handle_scanner_event(0xc)"));
#endif
  // With no page left the call still returns success, and the end shows only in the condition code
  // asked for right after it.
  TW_IMAGEINFO info{};
  EXPECT_EQ(s.call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
  EXPECT_EQ(s.status(), TWCC_BUMMER);
  EXPECT_EQ(s.disable(), TWRC_SUCCESS);
}

TEST_F(Contract, MemoryPagesAreStoredTopDownInWholeRows) {
  ASSERT_EQ(s.set_cap<TW_UINT16>(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY), TWRC_SUCCESS);
  ASSERT_EQ(s.enable(false), TWRC_SUCCESS);
  TW_IMAGEINFO info{};
  ASSERT_EQ(s.call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
  TW_SETUPMEMXFER setup{};
  ASSERT_EQ(s.call(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup), TWRC_SUCCESS);
  // Bits are rounded up to bytes and then to a multiple of four: 10 pixels of 1 bit give 2 bytes,
  // and so a row of 4.
  const TW_UINT32 row = (static_cast<TW_UINT32>(info.ImageWidth * info.BitsPerPixel + 7) / 8 + 3) & ~3u;
  EXPECT_EQ(+setup.MinBufSize, row);
  EXPECT_EQ(+setup.Preferred, row * static_cast<TW_UINT32>(+info.ImageLength));
  // The preferred size holds the whole page, so one call has to deliver it all and answer
  // TWRC_XFERDONE at once.
  std::vector<uint8_t> buffer(setup.Preferred);
  TW_IMAGEMEMXFER xfer{};
  xfer.Memory = {TWMF_APPOWNS | TWMF_POINTER, setup.Preferred, buffer.data()};
  EXPECT_EQ(s.call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer), TWRC_XFERDONE);
  EXPECT_EQ(+xfer.BytesWritten, +setup.Preferred);
  EXPECT_EQ(+xfer.Rows, static_cast<TW_UINT32>(+info.ImageLength));
  TW_PENDINGXFERS pending{};
  ASSERT_EQ(s.call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
  EXPECT_EQ(+pending.Count, 1);
  // One of the two pages is still waiting, and the reset discards it, so the count falls to 0
  // without another transfer.
  EXPECT_EQ(s.call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
  EXPECT_EQ(+pending.Count, 0);
  EXPECT_EQ(s.disable(), TWRC_SUCCESS);
}

}  // namespace
