// Scans over the emulated Fremo-family device through the driver's exports,
// with the driver's own image pipeline: every sheet side becomes a finished
// page carrying its marker.
#include "fremo_fixture.h"

#include "fremo/fremo_model.h"
#include "pipeline/pipeline_processor.h"

#include <cmath>

using namespace fremo_host;

namespace {

// Sheet and side stay at -1 for a page whose marker was not read, so such a page cannot match an
// expected sheet or side.
struct page_seen {
  int sheet = -1;
  int side = -1;
  int width = 0;
  int height = 0;
  int channels = 0;
};

// Sits between the driver and the recorder: it notes each finished page, then passes every event
// on unchanged, so whatever relies on the recorder still works. The list is guarded by a mutex
// because the callback and the test may use it from different threads.
class pages {
 public:
  static pages& get() {
    static pages p;
    return p;
  }
  static int callback(kx_scanner* s, int code, void* data, unsigned* len, void* param) {
    if (code == SCANNER_EVENT_IMAGE_OK && data) get().add(*static_cast<const scanner_image*>(data));
    return recorder::callback(s, code, data, len, param);
  }
  void clear() {
    std::lock_guard<std::mutex> lock(lock_);
    seen_.clear();
  }
  std::vector<page_seen> seen() {
    std::lock_guard<std::mutex> lock(lock_);
    return seen_;
  }

 private:
  void add(const scanner_image& img) {
    page_seen p;
    p.width = img.header.pixels_per_line;
    p.height = img.header.lines;
    p.channels = img.header.format == SANE_FRAME_RGB ? 3 : 1;
    // Only 8-bit pages are searched for a marker; others are still listed with their size. The
    // reading is done before the lock is taken, as it touches only the local record.
    if (img.header.depth == 8)
      kxsim::fremo::read_page_marker(static_cast<const uint8_t*>(img.data), p.width, p.height,
                                     p.channels, img.header.bytes_per_line, p.sheet, p.side);
    std::lock_guard<std::mutex> lock(lock_);
    seen_.push_back(p);
  }
  std::mutex lock_;
  std::vector<page_seen> seen_;
};

// Loads sheets numbered from `first` upwards: load(11, 10) gives sheets 11 to 20. The cast to a
// reference throws if the device is of another model.
void load(int first, int count) {
  std::vector<kxsim::sheet> sheets;
  for (int i = 0; i < count; ++i) {
    kxsim::sheet s;
    s.number = first + i;
    sheets.push_back(s);
  }
  ASSERT_TRUE(kxsim::with_model(device_id, [&](kxsim::model& m) {
    dynamic_cast<kxsim::fremo::fremo_model&>(m).load_paper(sheets);
  }));
}

class fremo_pipeline : public fremo_test {
 protected:
  // Replaces the base class's SetUp without calling it. Both stores are emptied before the driver
  // starts, and pages::callback is registered in place of the recorder's own.
  void SetUp() override {
    ASSERT_TRUE(time_scaled);
    setenv("KX_USB_BACKEND", "sim", 1);
    kxsim::reset();
    set_image_processor_factory(&kx::pipeline::make_pipeline_processor);
    recorder::get().clear();
    pages::get().clear();
    ASSERT_EQ(kx_scanner_initialize(&pages::callback), 0);
  }
};

TEST_F(fremo_pipeline, duplex_scan_gives_two_finished_pages_per_sheet_with_markers_and_sizes) {
  // A bus of its own: the exclusive-use key must differ from the devices of
  // tests running in parallel processes.
  ASSERT_NO_FATAL_FAILURE(open({{"paper", paper(0)}, {"bus", 5}}));
  const struct {
    const char* mode;
    int channels;
  } rows[] = {{"24位彩色", 3}, {"256级灰度", 1}};
  // Numbers run on from one mode to the next, 1 to 10 and then 11 to 20, so a page left over from
  // the first scan would be noticed in the second.
  int next = 1;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.mode);
    ASSERT_EQ(set_text("page", "双面"), 0);
    const int mode = set_text("mode", row.mode);
    ASSERT_TRUE(mode == 0 || mode == SCANNER_ERR_RELOAD_OPT_PARAM) << kx_scanner_err_name(mode);
    load(next, 10);
    // Drops the pages of the previous mode; otherwise the count of 20 below would not hold for the
    // second row.
    pages::get().clear();
    const scan_events e = scan();
    EXPECT_EQ(e.status, 0) << kx_scanner_err_name(e.status);
    const std::vector<page_seen> seen = pages::get().seen();
    ASSERT_EQ(seen.size(), 20u);
    // A4 as the emulator renders it at 200 dpi.
    const int width = static_cast<int>(std::lround(210 * 200 / 25.4));
    // 297 mm is 2338.58 pixels, rounded to 2339; the width of 210 mm becomes 1654.
    const int height = static_cast<int>(std::lround(297 * 200 / 25.4));
    for (size_t i = 0; i < seen.size(); ++i) {
      // In the second round index 19 has to be sheet 11 + 9 = 20, side 1.
      EXPECT_EQ(seen[i].sheet, next + static_cast<int>(i / 2)) << i;
      EXPECT_EQ(seen[i].side, static_cast<int>(i % 2)) << i;
      EXPECT_EQ(seen[i].width, width) << i;
      EXPECT_EQ(seen[i].height, height) << i;
      EXPECT_EQ(seen[i].channels, row.channels) << i;
    }
    next += 10;
  }
}

}  // namespace
