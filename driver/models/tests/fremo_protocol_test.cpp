// Fremo protocol details over the emulated device: short register answers,
// calibration and its flag, packets the scan loop only logs, silence.
#include "fremo_fixture.h"

#include <ctime>

#include "fremo/fremo_model.h"
#include "models/kx_scanner_fremo.h"

using namespace fremo_host;

namespace {

// Each test opens an emulated device with a prepared scenario, provokes one situation through the
// exports and checks the resulting status and recorded events. Most also compare the pages
// received or the violations the emulator noted. Waits go through the shared recorder, whose
// counts run on until it is cleared.
class fremo_protocol : public fremo_test {};

TEST_F(fremo_protocol, a_register_read_of_fewer_than_4_bytes_is_a_time_out) {
  ASSERT_NO_FATAL_FAILURE(open({{"total_count", 77}}));
  // The fault cuts one answer to request 99 down to 2 bytes. The first query therefore fails, and
  // the second, with the fault used up, gets the 77 set in the scenario.
  kxsim::fault f;
  f.kind = kxsim::fault_kind::short_read;
  f.endpoint = 0;
  f.request = 99;
  f.bytes = 2;
  ASSERT_TRUE(kxsim::inject(device_id, f));
  int value = -1;
  unsigned len = sizeof value;
  EXPECT_EQ(kx_scanner_control(handle_, IO_CTRL_CODE_GET_SCANNED_NUM, &value, &len),
            SCANNER_ERR_TIMEOUT);
  len = sizeof value;
  EXPECT_EQ(kx_scanner_control(handle_, IO_CTRL_CODE_GET_SCANNED_NUM, &value, &len), 0);
  EXPECT_EQ(value, 77);
}

TEST_F(fremo_protocol, calibration_passes_texts_on_and_a_busy_request_leaves_scans_alone) {
  // Thirty sheets at this feed time keep the scan running long enough for the second calibration
  // request to arrive in the middle of it.
  ASSERT_NO_FATAL_FAILURE(open({{"paper", paper(30)},
                                {"calibration", {"warming up", "calibration done"}},
                                {"timing", {{"feed_ms", 100}}}}));
  int mode = 1;
  unsigned len = sizeof mode;
  EXPECT_EQ(kx_scanner_control(handle_, IO_CTRL_CODE_SET_AUTO_FLAT, &mode, &len), 0);
  ASSERT_TRUE(recorder::get().wait_finished());
  scan_events e = recorder::get().snapshot();
  EXPECT_EQ(e.status, fremo::status_calibration_done);
  EXPECT_EQ(e.messages, (std::vector<std::string>{"warming up", "calibration done"}));
  // Calibration reports its end through the same event as a scan. Without clearing, the later
  // wait_finished() would be satisfied by that old end and return while the scan still runs.
  recorder::get().clear();

  // Refused during a scan: no calibration starts and the next scan scans.
  simplex();
  ASSERT_EQ(kx_scanner_start(handle_), 0);
  // The first page proves that the scan is under way, so the busy answer below doesn't depend on
  // how quickly the start takes effect.
  ASSERT_TRUE(recorder::get().wait([](const scan_events& s) { return !s.pages.empty(); }));
  len = sizeof mode;
  EXPECT_EQ(kx_scanner_control(handle_, IO_CTRL_CODE_SET_AUTO_FLAT, &mode, &len),
            SCANNER_ERR_DEVICE_BUSY);
  ASSERT_TRUE(recorder::get().wait_finished());
  EXPECT_EQ(recorder::get().snapshot().status, 0);
  int calibrations = 0;
  ASSERT_TRUE(kxsim::with_model(device_id, [&](kxsim::model& m) {
    calibrations = dynamic_cast<kxsim::fremo::fremo_model&>(m).calibrations();
  }));
  // One is the accepted request from the beginning; a refused request that still reached the
  // device would make it two.
  EXPECT_EQ(calibrations, 1);
  EXPECT_TRUE(violations().empty()) << violations().front();
}

TEST_F(fremo_protocol, packets_that_are_only_logged_and_a_device_text) {
  nlohmann::json conditions = nlohmann::json::array({{{"sheet", 1}, {"event", "short_packet"}},
                                                     {{"sheet", 2}, {"event", "code6"}},
                                                     {{"sheet", 2}, {"event", "nothing"}},
                                                     {{"sheet", 3}, {"event", "message"}}});
  // The device holds its text back while the host still takes images, and
  // ends the scan without it once its stop wait runs out: a slow host must
  // not reach that wait here.
  ASSERT_NO_FATAL_FAILURE(
      open({{"paper", paper(3, conditions)}, {"timing", {{"stop_wait_ms", 3600000}}}}));
  const scan_events e = scan();
  EXPECT_EQ(e.status, 0) << kx_scanner_err_name(e.status);
  // simplex() is not called, so three sheets give six pages: the odd packets must not cost a side.
  EXPECT_EQ(e.pages, expected_pages(1, 3, true));
  EXPECT_EQ(e.messages.size(), 1u);
  EXPECT_TRUE(violations().empty()) << violations().front();
}

TEST_F(fremo_protocol, a_silent_device_ends_the_scan_with_a_time_out_and_its_event) {
  nlohmann::json conditions = nlohmann::json::array({{{"sheet", 2}, {"event", "hang"}}});
  ASSERT_NO_FATAL_FAILURE(open({{"paper", paper(3, conditions)}}));
  const scan_events e = scan();
  EXPECT_EQ(e.status, SCANNER_ERR_TIMEOUT) << kx_scanner_err_name(e.status);
  // Sheet 1 arrives with both sides before the device falls silent at sheet 2, and those pages are
  // kept although the scan fails.
  EXPECT_EQ(e.pages, expected_pages(1, 1, true));
  ASSERT_FALSE(e.errors.empty());
  EXPECT_FALSE(e.errors.back().empty());
}

TEST_F(fremo_protocol, the_process_stays_quiet_while_the_device_idles) {
  ASSERT_NO_FATAL_FAILURE(open({}));
  timespec a{}, b{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
  const auto begin = std::chrono::steady_clock::now();
  // The condition is never true, so this wait serves as a one-second pause and its result is
  // ignored.
  recorder::get().wait([](const scan_events&) { return false; }, std::chrono::milliseconds(1000));
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
  // The nanosecond difference may be negative, and the sum still holds: from 1.9 s to 2.1 s gives
  // 1 - 0.8 = 0.2 s. The clock covers all threads of the process, the driver's included.
  const double cpu = double(b.tv_sec - a.tv_sec) + double(b.tv_nsec - a.tv_nsec) / 1e9;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  printf("idle device: %.1f ms of CPU in %.2f s\n", cpu * 1000, wall);
  EXPECT_LT(cpu, 0.2 * wall);
}

}  // namespace

namespace {

TEST_F(fremo_protocol, wait_for_paper_spans_batches_until_the_user_stops) {
  ASSERT_NO_FATAL_FAILURE(open({{"paper", paper(2)}}));
  uint8_t on = 1;
  unsigned len = 1;
  ASSERT_EQ(kx_scanner_control(handle_, IO_CTRL_CODE_SET_WAIT_SCAN, &on, &len), 0);
  // The wait for paper ends on its own after its limit (60 s, 3 s scaled):
  // the longest keeps a slow host's paper loads inside it.
  EXPECT_EQ(set_text("wait-scan-exit", "8min"), 0);
  simplex();
  ASSERT_EQ(kx_scanner_start(handle_), 0);
  // Running out of paper is reported as an error event while the scan stays open. Waiting for the
  // event and both pages makes the snapshot below independent of which is recorded last.
  ASSERT_TRUE(recorder::get().wait(
      [](const scan_events& e) { return e.errors.size() >= 1 && e.pages.size() >= 2; }));
  EXPECT_EQ(recorder::get().snapshot().pages, expected_pages(1, 2, false));

  std::vector<kxsim::sheet> more(2);
  // Numbering continues after the first batch, so the pages of both batches compare as one run
  // from 1 to 4.
  more[0].number = 3;
  more[1].number = 4;
  ASSERT_TRUE(kxsim::with_model(device_id, [&](kxsim::model& m) {
    dynamic_cast<kxsim::fremo::fremo_model&>(m).load_paper(more);
  }));
  // The second error marks the end of the second batch; stopping earlier could cut off sheets 3
  // and 4.
  ASSERT_TRUE(recorder::get().wait([](const scan_events& e) { return e.errors.size() >= 2; }));
  EXPECT_EQ(kx_scanner_stop(handle_), 0);
  ASSERT_TRUE(recorder::get().wait_finished());
  const scan_events e = recorder::get().snapshot();
  EXPECT_EQ(e.pages, expected_pages(1, 4, false));
  ASSERT_GE(e.errors.size(), 2u);
  // The last two characters of each error text count the batches, ":1" after sheets 1 and 2, ":2"
  // after 3 and 4.
  EXPECT_EQ(e.errors[0].substr(e.errors[0].size() - 2), ":1");
  EXPECT_EQ(e.errors[1].substr(e.errors[1].size() - 2), ":2");
  // A stop while waiting for paper ends a scan that went well.
  EXPECT_EQ(e.status, 0) << kx_scanner_err_name(e.status);
  EXPECT_TRUE(violations().empty()) << violations().front();
}

}  // namespace
