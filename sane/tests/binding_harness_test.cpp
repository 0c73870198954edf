// The library as the TWAIN data source binds it: by name, through its five
// exports, then through the driver object, scanning emulated pages.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "binding_harness.h"
#include "fremo/page_render.h"
#include "test_support.h"

using harness::binding;
using harness::event_log;

namespace {

// Shares the one loaded binding between tests, while the initialized state and the plugged devices
// belong to a single test.
class Harness : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here skips the test body, so no test calls through a null export; TearDown
    // still runs.
    ASSERT_TRUE(b.complete()) << dlerror();
    kxsim::reset();
  }
  void TearDown() override {
    // uninitialize runs ahead of the reset, while the emulated devices still exist. The flag skips
    // it for a test that did not initialize or has already shut the library down.
    if (bound) b.uninitialize(0);
    kxsim::reset();
  }
  // The assertion returns from bind alone: after a failed initialize the test body goes on with
  // bound still false.
  void bind() {
    ASSERT_EQ(b.initialize(0), 0);
    bound = true;
  }
  // XDG_DATA_HOME must be set, because a std::string cannot be built from a null pointer.
  std::string data_folder() { return std::string(getenv("XDG_DATA_HOME")) + "/DornellScan/"; }

  binding& b = binding::get();
  bool bound = false;
};

bool is_folder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST_F(Harness, NoMatchingDeviceGivesNotFoundAndLeavesOutAlone) {
  bind();
  // A made-up non-null address, compared but not dereferenced, tells an untouched out from one
  // that was set to null.
  auto* sentinel = reinterpret_cast<ISaneInvoker*>(0x1234);
  ISaneInvoker* out = sentinel;
  EXPECT_EQ(b.open_scanner(harness::device_id(harness::ds500), &out, false), SCANNER_ERR_DEVICE_NOT_FOUND);
  EXPECT_EQ(out, sentinel);
  EXPECT_EQ(b.open_scanner(harness::device_id(harness::ds500), nullptr, false), 256);
  EXPECT_FALSE(b.is_scanner_online(harness::device_id(harness::ds500)));
}

TEST_F(Harness, TwoMatchingDevicesWithoutChooserAreNotOpened) {
  ASSERT_TRUE(kxsim::plug(harness::fremo_device("fremo1", 2, 1)));
  ASSERT_TRUE(kxsim::plug(harness::fremo_device("fremo2", 3, 1)));
  bind();
  const int id = harness::device_id(harness::ds500);
  ASSERT_TRUE(harness::wait_listed(b, id));
  ISaneInvoker* out = nullptr;
  // Both are listed once the driver knows both; until then one would open.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int status = 0;
  // After each success the scanner is released before the next attempt, and out goes back to null
  // so that the check after the loop shows whether the refused call wrote to it.
  while ((status = b.open_scanner(id, &out, false)) == 0) {
    out->release();
    out = nullptr;
    ASSERT_LT(std::chrono::steady_clock::now(), limit);
  }
  EXPECT_EQ(status, SCANNER_ERR_USER_CANCELED);
  EXPECT_EQ(out, nullptr);
}

// -1 is neither a sheet (counted from 1) nor a side (0 or 1), so a page whose marker was not read
// also fails the order check.
struct page_seen {
  int sheet = -1, side = -1;
};

class HarnessScan : public Harness, public ::testing::WithParamInterface<int> {};

// Ten pages (five duplex sheets) in order, with BMP headers matching what
// the queue reports, for native and memory transfer.
TEST_P(HarnessScan, TenEmulatedPagesComeThroughTheQueueInOrder) {
  const int mechanism = GetParam();
  ASSERT_TRUE(kxsim::plug(harness::fremo_device("fremo1", 2, 5)));
  bind();
  const int id = harness::device_id(harness::ds500);
  ASSERT_TRUE(harness::wait_listed(b, id));
  ISaneInvoker* scanner = nullptr;
  ASSERT_EQ(b.open_scanner(id, &scanner, false), 0);
  ASSERT_NE(scanner, nullptr);
  EXPECT_TRUE(is_folder(data_folder() + "config"));
  EXPECT_TRUE(is_folder(data_folder() + "imgs/" + std::to_string(getpid())));

  event_log events;
  // Registered before start, so that the first event is caught too; the log has to live as long as
  // the scanner may report to it.
  scanner->set_event_callback(&event_log::handler, &events);
  scanner->set_transfer_mechanism(mechanism);
  ASSERT_EQ(scanner->start(), 0);

  std::vector<page_seen> pages;
  while (scanner->wait_image(-1) > 0) {
    SANE_Parameters p{};
    uint64_t bytes = 0;
    int dpi = 0;
    ASSERT_TRUE(scanner->get_image_info(&p, &bytes, &dpi));
    EXPECT_EQ(dpi, 200);
    IScanImg* img = scanner->take_image(mechanism);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->bytes(), bytes);
    EXPECT_EQ(img->width(), p.pixels_per_line);
    EXPECT_EQ(img->height(), p.lines);
    ASSERT_EQ(p.format, SANE_FRAME_RGB);
    // BMP rows are padded to a multiple of four bytes: 4962 bytes of pixels take (4962 + 3) / 4 *
    // 4 = 4964. The 54 added below are the file header (14) and the info header (40).
    const uint64_t line = (static_cast<uint64_t>(p.bytes_per_line) + 3) / 4 * 4;
    EXPECT_EQ(bytes, 54 + line * static_cast<uint64_t>(p.lines));

    std::vector<uint8_t> file(static_cast<size_t>(bytes));
    // Goes in as the room in the buffer and comes back as the number of bytes delivered.
    uint64_t length = bytes;
    ASSERT_EQ(img->read(reinterpret_cast<char*>(file.data()), &length, 0), 0);
    ASSERT_EQ(length, bytes);
    EXPECT_EQ(memcmp(file.data(), "BM", 2), 0);
    uint32_t size_field = 0;
    memcpy(&size_field, file.data() + 2, 4);
    EXPECT_EQ(size_field, bytes);

    page_seen seen;
    if (mechanism == TRANSFER_MEMORY) {
      // Top-down rows as they are: the marker reads only the right way up.
      EXPECT_TRUE(kxsim::fremo::read_page_marker(file.data() + img->pixel_offset(), p.pixels_per_line, p.lines,
                                                 3, static_cast<size_t>(line), seen.sheet, seen.side));
    } else {
      // A standard BMP: any reader finds the page upright.
      EXPECT_TRUE(kxsim::fremo::read_page_marker(file, seen.sheet, seen.side));
    }
    pages.push_back(seen);
    // The page is reported as transferred while img is still held, then released. The discard must
    // still succeed after that, so taking a page does not remove its queue entry.
    EXPECT_EQ(scanner->image_transferred(img), 0);
    img->release();
    EXPECT_TRUE(scanner->discard_image());
  }
  ASSERT_TRUE(events.wait_for(SCANNER_EVENT_SCAN_FINISHED));
  EXPECT_EQ(scanner->last_error(), 0);
  ASSERT_EQ(pages.size(), 10u);
  // Two pages per sheet: index 5 must be sheet 5 / 2 + 1 = 3, side 1.
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i].sheet, static_cast<int>(i / 2) + 1) << i;
    EXPECT_EQ(pages[i].side, static_cast<int>(i % 2)) << i;
  }
  EXPECT_EQ(events.events().front(), SCANNER_EVENT_WORKING);

  // Starts at 7 so that the expected 0 proves the failing call clears the size.
  uint64_t bytes = 7;
  EXPECT_FALSE(scanner->get_image_info(nullptr, &bytes, nullptr));
  EXPECT_EQ(bytes, 0u);
  EXPECT_EQ(scanner->take_image(0), nullptr);
  EXPECT_FALSE(scanner->discard_image());
  EXPECT_TRUE(scanner->is_online());
  EXPECT_FALSE(scanner->is_paper_on());
  EXPECT_EQ(scanner->release(), 0);
  // Listed only after release, when no page may be left in the folder of this process.
  EXPECT_EQ(sane_test::run("ls '" + data_folder() + "imgs/" + std::to_string(getpid()) + "'"), "");
}

INSTANTIATE_TEST_SUITE_P(Transfer, HarnessScan, ::testing::Values(TRANSFER_NATIVE, TRANSFER_MEMORY));

TEST_F(Harness, LogInfoWritesTheDataSourceLinesAsUtf16) {
  bind();
  b.log_info(L"data source line \u00e9\r\n", 1);
  b.log_info(L"below the level\r\n", 0);
  // Shuts the library down before its log is read; clearing bound keeps TearDown from doing it
  // twice.
  b.uninitialize(0);
  bound = false;
  const std::string log = sane_test::run("iconv -f UTF-16LE -t UTF-8 '" + data_folder() + "Log/t_sane_binding_twain.log'");
  EXPECT_NE(log.find("data source line \u00e9\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("below the level"), std::string::npos);
}

}  // namespace
