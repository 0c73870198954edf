// The reading loop's time limits on a clock 200 times faster than the
// driver's: 30 s without an image end a scan, except at 600 dpi and for long
// paper on 600 dpi firmware of the Cindra code, which only the 130 s limit
// ends. A device that leaves mid-scan fails every poll until that limit
// ends the scan, so the unplug and replug cases live here too. Every check
// is a lower bound on time or a property of the end, and the devices that
// do scan render each sheet inside the host's own request (no feed time),
// so a loaded machine can only make a case slower, never wrong.
#include <fstream>
#include <sstream>

#include "cindra_fixture.h"
#include "lang.h"
#include "platform/clock.h"
#include "platform/scanner_logger.h"
#include "trace_match.h"

namespace cindra_host_test {
namespace {

const int scale_set = setenv("KX_TIME_SCALE", "0.005", 1);

// A device that takes an hour to feed its sheet.
constexpr int never_ms = 3600000;
constexpr const char* short_limit_line = "Get Status TimeOut,get image out 30S";
constexpr const char* long_limit_line = "MaxSize TimeOut,Get Image 130s";

std::string timeout_text() {
  int err = 0;
  const char* text = lang_load_string(10438, &err, 0);
  return !err && text ? text : "";
}

class cindra_limits : public cindra_fixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(cindra_fixture::SetUp());
    scanner_logger::instance().clear_log();
  }
  void expect_applied(int ret) {
    EXPECT_TRUE(ret == 0 || ret == SCANNER_ERR_RELOAD_OPT_PARAM) << kx_scanner_err_name(ret);
  }
  void set_dpi(int dpi) {
    int len = sizeof dpi;
    expect_applied(kx_scanner_set_parameter(handle_, "resolution", &dpi, &len));
  }
  // Starts and waits for the end; the driver's time the scan took.
  kx::clock::milliseconds timed_scan(unsigned& status) {
    const auto t0 = kx::clock::now();
    status = scan_to_end();
    return kx::clock::elapsed_since(t0);
  }
  static std::string log_text() {
    std::ifstream in(scanner_logger::instance().path());
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  // The scan ended by the limit that fired: status, the error event with its
  // text and the status, and the limit's log line.
  void expect_timed_out(unsigned status, bool long_limit, int expected = SCANNER_ERR_TIMEOUT) {
    EXPECT_EQ(status, unsigned(expected)) << kx_scanner_err_name(int(status));
    const auto errors = events::instance().messages(SCANNER_EVENT_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, timeout_text());
    EXPECT_EQ(errors[0].status, unsigned(expected));
    const std::string log = log_text();
    EXPECT_NE(log.find(long_limit ? long_limit_line : short_limit_line), std::string::npos);
    EXPECT_EQ(log.find(long_limit ? short_limit_line : long_limit_line), std::string::npos);
  }
};

struct limit_case {
  const char* name;
  const char* firmware;
  int group;
  int dpi;
  const char* paper;
  bool long_limit;  // only the 130 s limit applies
};

class cindra_idle_limit : public cindra_limits, public ::testing::WithParamInterface<limit_case> {};

TEST_P(cindra_idle_limit, a_device_that_feeds_nothing_ends_the_scan_at_the_limit) {
  const limit_case c = GetParam();
  ASSERT_TRUE(open(
      {{"firmware", c.firmware}, {"feed_ms", never_ms}, {"paper", {{"sheets", 1}, {"size", "A6"}}}},
      c.group));
  set_dpi(c.dpi);
  expect_applied(set_text("paper", c.paper));
  unsigned status = 0;
  const auto took = timed_scan(status);
  EXPECT_GE(took.count(), c.long_limit ? 130000 : 30000);
  expect_timed_out(status, c.long_limit);
  EXPECT_TRUE(events::instance().pages().empty());
  expect_clean_wire();
}

INSTANTIATE_TEST_SUITE_P(
    cases, cindra_idle_limit,
    ::testing::Values(limit_case{"dpi_200", "CDRA230801", 3, 200, "A4", false},
                      limit_case{"dpi_600", "CDRA230801", 3, 600, "A4", true},
                      limit_case{"long_paper", "CDRA230801", 3, 200, "最大扫描尺寸", true},
                      limit_case{"long_paper_dulvar", "CDRA230801", 4, 200, "最大扫描尺寸", false},
                      limit_case{"long_paper_before_600dpi_firmware", "CDRA230209", 3, 200,
                                 "最大扫描尺寸", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(cindra_limits, a_condition_the_device_keeps_reporting_is_the_end_status) {
  // The jam stays until a stop that never comes: the limit ends the scan with it.
  ASSERT_TRUE(open(
      {{"feed_ms", 0},
       {"state_mode", "level"},
       {"paper",
        {{"sheets", 3}, {"size", "A6"}, {"conditions", {{{"sheet", 2}, {"event", "jam"}}}}}}}));
  unsigned status = 0;
  timed_scan(status);
  expect_timed_out(status, false, SCANNER_ERR_DEVICE_PAPER_JAMMED);
  const auto pages = events::instance().pages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].sheet, 1);
  EXPECT_EQ(pages[1].sheet, 1);
  expect_clean_wire();
}

TEST_F(cindra_limits, a_stop_after_a_reported_condition_ends_with_the_condition) {
  ASSERT_TRUE(open(
      {{"feed_ms", 0},
       {"state_mode", "level"},
       {"paper",
        {{"sheets", 3}, {"size", "A6"}, {"conditions", {{{"sheet", 2}, {"event", "jam"}}}}}}}));
  ASSERT_EQ(kx_scanner_start(handle_), 0);
  // The host records a state in the poll that reads it, before it can read
  // the stopped state the stop brings: wait until it has read the jam.
  auto jam_read = [] {
    for (const auto& e : kxsim::trace(device_id))
      if (e.endpoint == 0x82 && e.data.size() == 12 && le32(e.data.data() + 4) == 8) return true;
    return false;
  };
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!jam_read() && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
  ASSERT_TRUE(jam_read());
  kx_scanner_stop(handle_);
  ASSERT_TRUE(events::instance().wait_finished());
  EXPECT_EQ(events::instance().finished().back(), unsigned(SCANNER_ERR_DEVICE_PAPER_JAMMED));
  EXPECT_TRUE(events::instance().messages(SCANNER_EVENT_ERROR).empty());
  expect_clean_wire();
}

TEST_F(cindra_limits, an_unplug_mid_scan_ends_it_and_a_replug_scans_the_rest) {
  // The device leaves when the host takes sheet 2 over.
  ASSERT_TRUE(open(
      {{"feed_ms", 0},
       {"paper",
        {{"sheets", 4}, {"size", "A6"}, {"conditions", {{{"sheet", 2}, {"event", "unplug"}}}}}}}));
  ASSERT_EQ(set_text("page", "单面"), 0);
  const int arrived = events::instance().arrivals();
  unsigned status = 0;
  // The device is gone: the scan ends at once, not at the idle limit.
  timed_scan(status);
  EXPECT_EQ(status, unsigned(SCANNER_ERR_DEVICE_NOT_FOUND));
  EXPECT_TRUE(events::instance().messages(SCANNER_EVENT_ERROR).empty());
  EXPECT_EQ(log_text().find(short_limit_line), std::string::npos);
  auto pages = events::instance().pages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].sheet, 1);
  EXPECT_EQ(pages[1].sheet, 2);

  // The same handle goes on with the sheets left in the feeder.
  ASSERT_TRUE(kxsim::plug_again(device_id));
  ASSERT_TRUE(events::instance().wait_arrivals(arrived + 1));
  events::instance().clear();
  EXPECT_EQ(scan_to_end(), 0u);
  pages = events::instance().pages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].sheet, 3);
  EXPECT_EQ(pages[1].sheet, 4);
  expect_clean_wire();
}

TEST_F(cindra_limits, after_an_unplug_between_scans_a_start_fails_and_a_replug_scans_again) {
  ASSERT_TRUE(open({{"feed_ms", 0}, {"paper", {{"sheets", 2}, {"size", "A6"}}}}));
  ASSERT_EQ(set_text("page", "单面"), 0);
  // One sheet per scan.
  expect_applied(set_text("scan-mode", "扫描指定张数"));
  int one = 1;
  int len = sizeof one;
  expect_applied(kx_scanner_set_parameter(handle_, "scan-count", &one, &len));
  EXPECT_EQ(scan_to_end(), 0u);
  ASSERT_EQ(events::instance().pages().size(), 1u);

  const int left = events::instance().departures();
  const int arrived = events::instance().arrivals();
  ASSERT_TRUE(kxsim::unplug(device_id));
  ASSERT_TRUE(events::instance().wait_departures(left + 1));
  EXPECT_EQ(kx_scanner_start(handle_), SCANNER_ERR_DEVICE_NOT_FOUND);

  ASSERT_TRUE(kxsim::plug_again(device_id));
  ASSERT_TRUE(events::instance().wait_arrivals(arrived + 1));
  events::instance().clear();
  EXPECT_EQ(scan_to_end(), 0u);
  const auto pages = events::instance().pages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].sheet, 2);
  expect_clean_wire();
}

}  // namespace
}  // namespace cindra_host_test
