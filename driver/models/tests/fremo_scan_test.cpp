// Scans of the Fremo family over the emulated device, through the driver's
// exported interface.
#include "fremo_fixture.h"

#include <cstdio>

#include "fremo/fremo_model.h"
#include "sanitizer_timing.h"

using namespace fremo_host;

namespace {

// Puts sheets first..first+count-1 into the feeder.
void load(const std::string& id, int first, int count, const std::string& event_at_last = "") {
  std::vector<kxsim::sheet> sheets;
  for (int i = 0; i < count; ++i) {
    kxsim::sheet s;
    s.number = first + i;
    if (i == count - 1) s.event = event_at_last;
    sheets.push_back(s);
  }
  ASSERT_TRUE(kxsim::with_model(id, [&](kxsim::model& m) {
    dynamic_cast<kxsim::fremo::fremo_model&>(m).load_paper(sheets);
  }));
}

class fremo_scan : public fremo_test {};

TEST_F(fremo_scan, every_page_in_order_for_1_2_and_50_sheets_simplex_and_duplex) {
  ASSERT_NO_FATAL_FAILURE(open({{"paper", paper(0)}}));
  const struct {
    int sheets;
    bool duplex;
  } rows[] = {{1, false}, {2, false}, {long_stack(50), false},
              {1, true},  {2, true},  {long_stack(50), true}};
  int next = 1;
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.sheets) + (row.duplex ? " duplex" : " simplex"));
    EXPECT_EQ(set_text("page", row.duplex ? "双面" : "单面"), 0);
    load(device_id, next, row.sheets);
    recorder::get().clear();
    const auto begin = std::chrono::steady_clock::now();
    const scan_events e = scan();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_EQ(e.status, 0) << kx_scanner_err_name(e.status);
    EXPECT_EQ(e.pages, expected_pages(next, next + row.sheets - 1, row.duplex));
    EXPECT_TRUE(violations().empty()) << violations().front();
    if (row.sheets == long_stack(50) && row.duplex) {
      // About 7 s here; the host's waits taken on the real clock would take
      // longer. The sanitizers run the same work several times slower.
      EXPECT_LT(seconds, 150.0 * timing_slack);
      printf("%d-sheet duplex: %zu pages in %.2f s, %.1f pages/s host-side (time scale 0.05)\n",
             row.sheets, e.pages.size(), seconds, static_cast<double>(e.pages.size()) / seconds);
    }
    next += row.sheets;
  }
}

TEST_F(fremo_scan, conditions_at_the_first_and_a_middle_sheet_end_the_scan_with_their_status) {
  const struct {
    const char* event;
    int status;
  } rows[] = {
      {"jam", SCANNER_ERR_DEVICE_PAPER_JAMMED},
      {"double_feed", SCANNER_ERR_DEVICE_DOUBLE_FEEDING},
      {"no_paper", SCANNER_ERR_DEVICE_NO_PAPER},
      {"cover_open", SCANNER_ERR_DEVICE_COVER_OPENNED},
  };
  int port = 5;
  for (const auto& row : rows) {
    for (int at : {1, 3}) {
      SCOPED_TRACE(std::string(row.event) + " at sheet " + std::to_string(at));
      if (handle_) kx_scanner_close(handle_, true);
      handle_ = nullptr;
      kxsim::reset();
      recorder::get().clear();
      nlohmann::json conditions = nlohmann::json::array({{{"sheet", at}, {"event", row.event}}});
      ASSERT_NO_FATAL_FAILURE(open({{"paper", paper(5, conditions)}, {"ports", {port++}}}));
      const scan_events e = scan();
      EXPECT_EQ(e.status, row.status) << kx_scanner_err_name(e.status);
      EXPECT_FALSE(e.text.empty());
      EXPECT_EQ(e.pages, expected_pages(1, at - 1, true));
      EXPECT_TRUE(violations().empty()) << violations().front();
    }
  }
}

TEST_F(fremo_scan, stop_ends_the_scan_soon_and_the_next_scan_works) {
  ASSERT_NO_FATAL_FAILURE(open({{"paper", paper(40)}, {"timing", {{"feed_ms", 200}}}}));
  ASSERT_EQ(kx_scanner_start(handle_), 0);
  ASSERT_TRUE(recorder::get().wait([](const scan_events& e) { return e.pages.size() >= 2; }));
  const auto stopped = std::chrono::steady_clock::now();
  EXPECT_EQ(kx_scanner_stop(handle_), 0);
  ASSERT_TRUE(recorder::get().wait_finished());
  // The device ends after the sheet in the feeder; the host then waits 2 s
  // (0.1 s scaled) for the last images. The bound leaves room for a loaded
  // machine; a host that kept feeding or waited out an unscaled 30 s limit
  // still fails it. The sanitizers take longer over the images already read.
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(20) * timing_slack);
  scan_events e = recorder::get().snapshot();
  EXPECT_EQ(e.status, SCANNER_ERR_USER_CANCELED) << kx_scanner_err_name(e.status);
  ASSERT_FALSE(e.pages.empty());
  EXPECT_LT(e.pages.size(), 80u);
  const int last = e.pages.back().first;
  EXPECT_EQ(e.pages, expected_pages(1, last, true));

  recorder::get().clear();
  e = scan();
  EXPECT_EQ(e.status, 0) << kx_scanner_err_name(e.status);
  EXPECT_EQ(e.pages, expected_pages(last + 1, 40, true));
  EXPECT_TRUE(violations().empty()) << violations().front();
}

TEST_F(fremo_scan, unplug_mid_scan_ends_with_device_not_found_and_a_replug_scans_again) {
  nlohmann::json conditions = nlohmann::json::array({{{"sheet", 2}, {"event", "unplug"}}});
  ASSERT_NO_FATAL_FAILURE(open({{"paper", paper(4, conditions)}}));
  scan_events e = scan();
  EXPECT_EQ(e.status, SCANNER_ERR_DEVICE_NOT_FOUND) << kx_scanner_err_name(e.status);
  // What the host took before the device left, in order and without gaps.
  std::vector<std::pair<int, int>> before = expected_pages(1, 2, true);
  ASSERT_LE(e.pages.size(), before.size());
  before.resize(e.pages.size());
  EXPECT_EQ(e.pages, before);

  const int arrived = e.arrived;
  ASSERT_TRUE(kxsim::replug(device_id));
  ASSERT_TRUE(recorder::get().wait([arrived](const scan_events& s) { return s.arrived > arrived; }));
  // The sheets behind the one in the feeder at the unplug are still there.
  recorder::get().clear();
  e = scan();
  EXPECT_EQ(e.status, 0) << kx_scanner_err_name(e.status);
  EXPECT_EQ(e.pages, expected_pages(3, 4, true));
  EXPECT_TRUE(violations().empty()) << violations().front();
}

}  // namespace
