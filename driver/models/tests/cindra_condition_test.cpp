// How a Cindra scan ends: device conditions keep the pages before them, a
// stop, a stalled image transfer and the odd image sizes the device may
// announce.
#include "cindra_fixture.h"
#include "usb_codes.h"

namespace cindra_host_test {
namespace {

// A quarter of the driver's time: its 30-second limit between images stays
// well above what drawing an A4 sheet costs the emulator on a loaded machine.
const int scale_set = setenv("KX_TIME_SCALE", "0.25", 1);

struct condition_case {
  const char* event;
  int status;
  bool size_check = false;  // the device checks the size only when asked to
};

class cindra_condition : public cindra_fixture,
                         public ::testing::WithParamInterface<condition_case> {};

TEST_P(cindra_condition, ends_the_scan_with_its_status_keeping_earlier_pages) {
  const condition_case c = GetParam();
  ASSERT_TRUE(open({{"paper",
                     {{"sheets", 4},
                      {"size", "A4"},
                      {"conditions", {{{"sheet", 3}, {"event", c.event}}}}}}}));
  ASSERT_EQ(set_text("page", "单面"), 0);
  if (c.size_check) {
    // The default paper (the original's size) has nothing to check against.
    set_text("paper", "A4");
    bool on = true;
    int len = sizeof on;
    ASSERT_EQ(kx_scanner_set_parameter(handle_, "is-size-check", &on, &len), 0);
  }
  EXPECT_EQ(scan_to_end(), unsigned(c.status));
  const auto pages = events::instance().pages();
  // A combined state means nothing to the host: the scan ends without an error.
  ASSERT_EQ(pages.size(), 2u);
  for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(pages[i].sheet, int(i) + 1);
  expect_clean_wire();
}

INSTANTIATE_TEST_SUITE_P(
    states, cindra_condition,
    ::testing::Values(condition_case{"cover_open", SCANNER_ERR_DEVICE_COVER_OPENNED},
                      condition_case{"feed", SCANNER_ERR_DEVICE_FEEDING_PAPER},
                      condition_case{"jam", SCANNER_ERR_DEVICE_PAPER_JAMMED},
                      condition_case{"double_feed", SCANNER_ERR_DEVICE_DOUBLE_FEEDING},
                      condition_case{"staple", SCANNER_ERR_DEVICE_STAPLE_ON},
                      condition_case{"skew", SCANNER_ERR_DEVICE_PAPER_SKEW},
                      condition_case{"count_mode", SCANNER_ERR_DEVICE_COUNT_MODE},
                      condition_case{"not_supported", SCANNER_ERR_DEVICE_NOT_SUPPORT},
                      condition_case{"pc_busy", SCANNER_ERR_DEVICE_PC_BUSY},
                      condition_case{"hole", SCANNER_ERR_DEVICE_MAYBE_IS_HOLE},
                      condition_case{"no_paper", SCANNER_ERR_DEVICE_NO_PAPER},
                      condition_case{"size_check", SCANNER_ERR_DEVICE_SIZE_CHECK, true},
                      // A state the table does not name still ends the batch as a fault.
                      condition_case{"state:24", SCANNER_ERR_DEVICE_UNKNOWN_STATUS}),
    [](const auto& info) {
      std::string name = info.param.event;
      for (char& ch : name)
        if (ch == ':') ch = '_';
      return name;
    });

class cindra_end : public cindra_fixture {};

TEST_F(cindra_end, an_empty_feeder_refuses_the_start) {
  ASSERT_TRUE(open({}));
  EXPECT_EQ(kx_scanner_start(handle_), SCANNER_ERR_DEVICE_NO_PAPER);
  expect_clean_wire();
}

TEST_F(cindra_end, a_stop_ends_with_user_canceled) {
  ASSERT_TRUE(open({{"feed_ms", 100}, {"paper", {{"sheets", 50}, {"size", "A4"}}}}));
  ASSERT_EQ(set_text("page", "单面"), 0);
  ASSERT_EQ(kx_scanner_start(handle_), 0);
  ASSERT_TRUE(events::instance().wait_pages(2));
  kx_scanner_stop(handle_);
  ASSERT_TRUE(events::instance().wait_finished());
  EXPECT_EQ(events::instance().finished().back(), unsigned(SCANNER_ERR_USER_CANCELED));
  const auto pages = events::instance().pages();
  EXPECT_LT(pages.size(), 50u);
  for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(pages[i].sheet, int(i) + 1);
  expect_clean_wire();
}

// A stop that lands after the reading loop has settled the scan's end, with
// its pages still in processing, leaves that end as it is: a stop answered
// by the device ends as cancelled, a scan the device finished by itself as
// a success, however late the front end's stop or its repetition comes.
struct late_stop_case {
  const char* name;
  int sheets;
  bool first_stop_mid_scan;  // else the device ends the scan by itself
  unsigned status;
};

class cindra_late_stop : public cindra_fixture,
                         public ::testing::WithParamInterface<late_stop_case> {};

TEST_P(cindra_late_stop, leaves_the_end_the_reading_loop_settled) {
  const late_stop_case c = GetParam();
  ASSERT_TRUE(open({{"feed_ms", 100}, {"paper", {{"sheets", c.sheets}, {"size", "A6"}}}}));
  ASSERT_EQ(set_text("page", "单面"), 0);
  model_test::processing_gate::instance().hold();
  ASSERT_EQ(kx_scanner_start(handle_), 0);
  ASSERT_NO_FATAL_FAILURE(model_test::stop_late_then_release(handle_, c.first_stop_mid_scan));
  EXPECT_EQ(events::instance().finished().back(), c.status);
  const auto pages = events::instance().pages();
  if (c.first_stop_mid_scan) {
    EXPECT_LT(pages.size(), size_t(c.sheets));
  } else {
    EXPECT_EQ(pages.size(), size_t(c.sheets));
  }
  for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(pages[i].sheet, int(i) + 1);
  expect_clean_wire();
}

INSTANTIATE_TEST_SUITE_P(
    stops, cindra_late_stop,
    ::testing::Values(late_stop_case{"after_the_last_sheet", 2, false, SCANNER_ERR_OK},
                      late_stop_case{"repeated_after_a_stop", 50, true, SCANNER_ERR_USER_CANCELED}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(cindra_end, a_stalled_image_transfer_still_gives_an_intact_image) {
  ASSERT_TRUE(open({{"stall", {{"sheet", 1}, {"after", 100000}, {"pause_ms", 2500}}},
                    {"length_flags", {30, 31}},
                    {"odd_width", true},
                    {"paper", {{"sheets", 2}, {"size", "A4"}}}}));
  EXPECT_EQ(scan_to_end(), 0u);
  // The pause outlasted a read: the host went on after a time-out that brought nothing.
  bool timed_out = false;
  for (const auto& e : kxsim::trace(device_id))
    timed_out |=
        e.endpoint == 0x82 && e.result == usbscan::LIBUSB_ERROR_TIMEOUT && e.transferred == 0;
  EXPECT_TRUE(timed_out);
  const auto pages = events::instance().pages();
  ASSERT_EQ(pages.size(), 4u);
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i].sheet, int(i / 2) + 1);
    EXPECT_EQ(pages[i].side, int(i % 2));
    EXPECT_EQ(pages[i].width, 1654);
  }
  expect_clean_wire();
}

TEST_F(cindra_end, a_long_stall_stops_the_scan_with_an_error) {
  ASSERT_TRUE(open({{"stall", {{"sheet", 2}, {"after", 100000}, {"pause_ms", 20000}}},
                    {"paper", {{"sheets", 3}, {"size", "A4"}}}}));
  ASSERT_EQ(set_text("page", "单面"), 0);
  EXPECT_EQ(scan_to_end(), unsigned(SCANNER_ERR_TIMEOUT));
  EXPECT_EQ(events::instance().pages().size(), 1u);
  const auto errors = events::instance().messages(SCANNER_EVENT_ERROR);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back().text, "获取图像异常-扫描停止");
  EXPECT_EQ(errors.back().status, unsigned(SCANNER_ERR_TIMEOUT));
  EXPECT_TRUE(kxsim::violations(device_id).empty());
}

}  // namespace
}  // namespace cindra_host_test
