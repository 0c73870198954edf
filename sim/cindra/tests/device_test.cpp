// The emulated Cindra device from the host's side of the wire: scans,
// conditions, image form, stalls, sleep, unplug and strict mode.
#include <gtest/gtest.h>

#include <filesystem>

#include <opencv2/imgcodecs.hpp>

#include "sanitizer_timing.h"
#include "cindra_host.h"
#include "sheet_image.h"

namespace {

using namespace cindra_test;
namespace cmd = kxsim::cindra::command;
namespace st = kxsim::cindra::state;
using kxsim::cindra::poison;

// A6, colour, 200 dpi, device correction, LED.
constexpr uint32_t a6_color_200 = 5 | 1u << 5 | 1u << 6 | 1u << 10 | 1u << 17;
// The same with the double-feed and size checks on.
constexpr uint32_t a6_checked = a6_color_200 | 1u << 8 | 1u << 11;

// Fixture for one emulated device. A test plugs it through h_ with its scenario fields, calls
// start, drives the images with take_image or scan_fronts, and ends with expect_clean. The
// emulator is global state, so it is reset around each test, and again inside a test before
// another device is plugged under the same id.
class device_test : public ::testing::Test {
 protected:
  void SetUp() override { kxsim::reset(); }
  void TearDown() override { kxsim::reset(); }

  // Configures first, then starts, with `count` as the most sheets to feed; the default 65535 lets
  // the stacks here run out first. The assertions leave only this helper, so a failed command
  // marks the test as failed but does not end it.
  void start(uint32_t count = 65535, uint32_t word = a6_color_200) {
    ASSERT_EQ(h_.command(cmd::configure, word), 0);
    ASSERT_EQ(h_.command(cmd::start, count), 0);
  }
  // Reads and takes over the waiting image announced by `b`.
  std::vector<uint8_t> take_image(const block& b) {
    // The order is fixed: read_image asks for the bytes, the bulk reads fetch them, and
    // image_taken tells the device the host is done with the sheet. Strict mode counts a read
    // without a waiting image, or a take-over without a read, as a violation.
    EXPECT_EQ(b[1], st::image_ready);
    // The length word can carry flags in its top bits; unmasked, they would make read_all wait for
    // far more bytes than the image has.
    const uint32_t size = b[2] & ~kxsim::cindra::length_flag_bits;
    h_.command(cmd::read_image, 0, size);
    auto image = h_.read_all(size);
    h_.command(cmd::image_taken);
    return image;
  }
  // The sheet numbers of the fronts until the device stops; *last gets the
  // states after the images.
  std::vector<int> scan_fronts(std::vector<uint32_t>* states = nullptr) {
    // Runs the host's main loop. Each turn polls for a state that is not idle; an image is read,
    // decoded and checked, while another state is noted and polling goes on until the device
    // reports stopped.
    std::vector<int> fronts;
    for (;;) {
      block b = h_.poll();
      if (b[1] != st::image_ready) {
        if (states) states->push_back(b[1]);
        // A block of zeros is what poll returns after giving up, so the 0 ends the loop instead of
        // polling a silent device for ever.
        if (b[1] == st::stopped || b[1] == 0) break;
        continue;
      }
      auto jpeg = take_image(b);
      // Unchanged keeps a gray JPEG at one channel instead of widening it to three.
      cv::Mat img = cv::imdecode(jpeg, cv::IMREAD_UNCHANGED);
      // The front starts at half the width: an A6 sheet at 200 dpi is 1654 columns wide, so the
      // back takes columns 0 to 826 and the front 827 to 1653.
      cv::Mat front = img(cv::Rect(img.cols / 2, 0, img.cols / 2, img.rows)).clone();
      cv::Mat back = img(cv::Rect(0, 0, img.cols / 2, img.rows)).clone();
      // The sides start at -1 so that a marker that was not read cannot pass for a front, which is
      // 0.
      int sheet = 0, side = -1, back_sheet = 0, back_side = -1;
      EXPECT_TRUE(kxsim::cindra::read_side_marker(front.data, front.cols, front.rows,
                                                  front.channels(), front.step, sheet, side));
      EXPECT_EQ(side, 0);
      // A one-sided original has a blank back without a marker, so a missing one is accepted here;
      // a marker that is there must name the same sheet and side 1.
      if (kxsim::cindra::read_side_marker(back.data, back.cols, back.rows, back.channels(),
                                          back.step, back_sheet, back_side)) {
        EXPECT_EQ(back_sheet, sheet);
        EXPECT_EQ(back_side, 1);
      }
      fronts.push_back(sheet);
    }
    return fronts;
  }
  // Checks that the host has read every byte the device queued and sent nothing that strict mode
  // objects to. v.front() is evaluated only when the check fails, so it is not called on an empty
  // list.
  void expect_clean() {
    EXPECT_EQ(kxsim::pending(device_id, kxsim::cindra::endpoint_in), 0u);
    auto v = kxsim::violations(device_id);
    EXPECT_TRUE(v.empty()) << v.front();
  }

  host h_;
};

TEST_F(device_test, scans_deliver_every_sheet_in_order_and_count_them) {
  struct scan_case {
    int sheets;
    bool duplex;
    uint32_t scannum;
    int expected;
  };
  // The last case stops on the count instead of on empty paper: 5 sheets with a limit of 3 give 3
  // images and leave 2 sheets in the feeder.
  for (const scan_case& c : {scan_case{1, true, 65535, 1}, scan_case{2, false, 65535, 2},
                             scan_case{long_stack(50), true, 65535, long_stack(50)},
                             scan_case{5, true, 3, 3}}) {
    SCOPED_TRACE(c.sheets);
    kxsim::reset();
    ASSERT_TRUE(h_.plug({{"feed_ms", 1},
                         {"counters", {{"scanned", 100}, {"roller", 7}}},
                         {"paper", {{"sheets", c.sheets}, {"size", "A6"}, {"duplex", c.duplex}}}}));
    start(c.scannum);
    std::vector<uint32_t> states;
    auto fronts = scan_fronts(&states);
    // Must hold before the loop below, which indexes fronts up to c.expected.
    ASSERT_EQ(int(fronts.size()), c.expected);
    for (int i = 0; i < c.expected; ++i) EXPECT_EQ(fronts[size_t(i)], i + 1);
    EXPECT_EQ(states, std::vector<uint32_t>{st::stopped});
    h_.command(cmd::scanned_count);
    // The value sits in the middle word and the outer two hold the poison value. With 3 sheets fed
    // the counter goes from 100 to 103, which shows that counting continues from the plugged
    // value.
    EXPECT_EQ(h_.answer(), (block{poison, uint32_t(100 + c.expected), poison}));
    h_.command(cmd::roller_count);
    EXPECT_EQ(h_.answer()[1], uint32_t(7 + c.expected));
    h_.command(cmd::paper_on);
    // Paper is still reported when the limit came first: 3 of 5 sheets gives 1, 2 of 2 gives 0.
    EXPECT_EQ(h_.answer()[1], c.expected < c.sheets ? 1u : 0u);
    h_.with_model([&](kxsim::cindra::cindra_model& m) {
      // One image carries both sides, so the count follows sheets, not sides.
      EXPECT_EQ(m.images_sent(), c.expected);
      EXPECT_EQ(m.start_counts(), std::vector<uint32_t>{c.scannum});
    });
    expect_clean();
  }
}

// The condition sits on sheet 2 of 3, so a run must give sheet 1, then the condition's state once,
// then stopped, and nothing of sheet 3. The "state:24" entry names its state by number instead of
// by event name.
TEST_F(device_test, each_condition_keeps_earlier_sheets_then_stops) {
  const std::pair<const char*, uint32_t> cases[] = {
      {"cover_open", 1}, {"no_paper", 2},     {"feed", 4},        {"jam", 8},
      {"double_feed", 16}, {"staple", 32},    {"skew", 64},       {"count_mode", 67},
      {"not_supported", 68}, {"pc_busy", 73}, {"size_check", 75}, {"hole", 84},
      {"state:24", 24}};
  for (const auto& [event, state] : cases) {
    SCOPED_TRACE(event);
    kxsim::reset();
    ASSERT_TRUE(h_.plug({{"feed_ms", 0},
                         {"paper", {{"sheets", 3}, {"size", "A6"},
                                    {"conditions", {{{"sheet", 2}, {"event", event}}}}}}}));
    // The checked word is needed for double_feed and size_check, which do not show up while their
    // checks are off.
    start(65535, a6_checked);
    std::vector<uint32_t> states;
    EXPECT_EQ(scan_fronts(&states), std::vector<int>{1});
    EXPECT_EQ(states, (std::vector<uint32_t>{state, st::stopped}));
    // Stopped is reported once; the next status is idle again.
    h_.command(cmd::status);
    EXPECT_EQ(h_.answer()[1], st::idle);
    expect_clean();
  }
}

// The counterpart of the test above: with the two check bits clear, the same conditions on sheet 2
// leave no trace and all three sheets arrive.
TEST_F(device_test, double_feed_and_size_check_need_their_checks_on) {
  for (const char* event : {"double_feed", "size_check"}) {
    SCOPED_TRACE(event);
    kxsim::reset();
    ASSERT_TRUE(h_.plug({{"feed_ms", 0},
                         {"paper", {{"sheets", 3}, {"size", "A6"},
                                    {"conditions", {{{"sheet", 2}, {"event", event}}}}}}}));
    start(65535, a6_color_200);
    std::vector<uint32_t> states;
    EXPECT_EQ(scan_fronts(&states), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(states, std::vector<uint32_t>{st::stopped});
    expect_clean();
  }
}

TEST_F(device_test, a_stop_keeps_an_announced_image_and_drops_the_next) {
  ASSERT_TRUE(h_.plug({{"feed_ms", 0}, {"paper", {{"sheets", 3}, {"size", "A6"}}}}));
  start();
  block b = h_.poll();
  ASSERT_EQ(b[1], st::image_ready);
  // The stop goes out between the announcement and the read, so the image has to stay readable
  // after it.
  h_.command(cmd::stop);
  take_image(b);
  EXPECT_EQ(h_.poll()[1], st::stopped);
  h_.command(cmd::paper_on);
  // Sheets remain in the feeder, because the stop came before the stack was used up.
  EXPECT_EQ(h_.answer()[1], 1u);
  expect_clean();
}

TEST_F(device_test, stale_data_waits_on_bulk_in_at_plug) {
  ASSERT_TRUE(h_.plug({{"stale_in", 70000}}));
  EXPECT_EQ(kxsim::pending(device_id, kxsim::cindra::endpoint_in), 70000u);
  // One transfer with room for 524288 bytes takes all 70000, and the short read after it has to
  // time out, which proves the pipe is empty before a status answer is expected on it.
  EXPECT_EQ(h_.read(524288).size(), 70000u);
  int rc = 0;
  EXPECT_TRUE(h_.read(524288, 10, &rc).empty());
  EXPECT_EQ(rc, usbscan::LIBUSB_ERROR_TIMEOUT);
  h_.command(cmd::status);
  EXPECT_EQ(h_.answer()[1], st::idle);
  expect_clean();
}

TEST_F(device_test, level_mode_repeats_a_condition_until_a_stop_or_a_new_start) {
  for (bool by_stop : {true, false}) {
    SCOPED_TRACE(by_stop);
    kxsim::reset();
    ASSERT_TRUE(h_.plug({{"feed_ms", 0}, {"state_mode", "level"},
                         {"paper", {{"sheets", 2}, {"size", "A6"},
                                    {"conditions", {{{"sheet", 1}, {"event", "jam"}}}}}}}));
    start();
    // Asks for the status directly, since scan_fronts would collect the repeated jam without end:
    // it leaves its loop only on stopped or 0.
    for (int i = 0; i < 3; ++i) {
      h_.command(cmd::status);
      EXPECT_EQ(h_.answer()[1], st::paper_jam);
    }
    if (by_stop) {
      h_.command(cmd::stop);
      EXPECT_EQ(h_.poll()[1], st::stopped);
    } else {
      // A host that gave up on its own time-out starts again without a stop.
      start();
      // The jammed sheet 1 has left the stack, so the new scan begins with sheet 2, and the old
      // condition does not come back.
      EXPECT_EQ(scan_fronts(), std::vector<int>{2});
    }
    h_.command(cmd::status);
    EXPECT_EQ(h_.answer()[1], st::idle);
    expect_clean();
  }
}

TEST_F(device_test, start_without_paper_or_with_the_cover_open) {
  // Without a "paper" entry the feeder is empty, so the start is accepted on the wire and the
  // failure shows only in the states that follow.
  ASSERT_TRUE(h_.plug({{"feed_ms", 0}}));
  start();
  std::vector<uint32_t> states;
  EXPECT_TRUE(scan_fronts(&states).empty());
  EXPECT_EQ(states, (std::vector<uint32_t>{st::no_paper, st::stopped}));
  kxsim::reset();
  ASSERT_TRUE(h_.plug({{"feed_ms", 0}, {"cover_open", true}, {"paper", {{"sheets", 1}}}}));
  start();
  // scan_fronts appends to the list, so the states of the first scan have to go.
  states.clear();
  EXPECT_TRUE(scan_fronts(&states).empty());
  EXPECT_EQ(states, (std::vector<uint32_t>{st::cover_open, st::stopped}));
  expect_clean();
}

TEST_F(device_test, length_flags_odd_width_gray_and_capture_dpi) {
  // A4, gray, 300 dpi class: 2480 columns a side, one more at the end.
  ASSERT_TRUE(h_.plug({{"feed_ms", 0}, {"length_flags", {30, 31}}, {"odd_width", true},
                       {"paper", {{"sheets", 1}, {"size", "A4"}}}}));
  // The dpi class lies in bits 6 and 7, here 2 where a6_color_200 has 1. Bit 5, set for colour
  // there, is left out for gray.
  start(65535, 1 | 2u << 6 | 1u << 10 | 1u << 17);
  block b = h_.poll();
  // The scenario sets bits 30 and 31, and both must reach the host in the length word; take_image
  // masks them off again.
  EXPECT_EQ(b[2] & kxsim::cindra::length_flag_bits, kxsim::cindra::length_flag_bits);
  auto jpeg = take_image(b);
  EXPECT_EQ(jpeg.size(), b[2] & ~kxsim::cindra::length_flag_bits);
  cv::Mat img = cv::imdecode(jpeg, cv::IMREAD_UNCHANGED);
  // Two sides of 2480 columns plus the extra one: 2 * 2480 + 1 = 4961.
  EXPECT_EQ(img.cols, 4961);
  EXPECT_EQ(img.rows, 3508);
  EXPECT_EQ(img.channels(), 1);
  EXPECT_EQ(h_.poll()[1], st::stopped);
  expect_clean();
}

TEST_F(device_test, a_stalled_image_arrives_whole_after_the_pause) {
  ASSERT_TRUE(h_.plug({{"feed_ms", 0}, {"stall", {{"sheet", 1}, {"after", 1000}, {"pause_ms", 300}}},
                       {"paper", {{"sheets", 1}, {"size", "A6"}}}}));
  start();
  block b = h_.poll();
  // The length word serves as the size without masking, since this scenario sets no length flags.
  h_.command(cmd::read_image, 0, b[2]);
  int rc = 0;
  // The transfer ends early but successfully, with the 1000 bytes sent before the pause.
  EXPECT_EQ(h_.read(b[2], 2000, &rc).size(), 1000u);
  EXPECT_EQ(rc, 0);
  // A wait of 20 ms lies well inside the 300 ms pause, so it must time out without losing bytes;
  // the next read gets the rest.
  EXPECT_TRUE(h_.read(b[2], 20, &rc).empty());  // nothing during the pause
  EXPECT_EQ(rc, usbscan::LIBUSB_ERROR_TIMEOUT);
  auto rest = h_.read(b[2], unsigned(limit_ms(5000).count()), &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(rest.size(), b[2] - 1000u);
  h_.command(cmd::image_taken);
  EXPECT_EQ(h_.poll()[1], st::stopped);
  expect_clean();
}

TEST_F(device_test, a_stop_after_a_broken_off_image_aborts_it) {
  ASSERT_TRUE(h_.plug({{"feed_ms", 0}, {"stall", {{"sheet", 1}, {"after", 1000}, {"pause_ms", 50}}},
                       {"paper", {{"sheets", 2}, {"size", "A6"}}}}));
  start();
  block b = h_.poll();
  h_.command(cmd::read_image, 0, b[2]);
  EXPECT_EQ(h_.read(b[2]).size(), 1000u);
  // Sent while the rest of the image is still outstanding, and without image_taken.
  h_.command(cmd::stop);
  EXPECT_EQ(h_.poll()[1], st::stopped);
  // The rest never comes, and the next scan starts clean.
  int rc = 0;
  // The wait of 300 ms is longer than the 50 ms pause, so a remainder that was still to come would
  // show up here.
  EXPECT_TRUE(h_.read(b[2], 300, &rc).empty());
  EXPECT_EQ(rc, usbscan::LIBUSB_ERROR_TIMEOUT);
  start();
  // The sheet of the aborted image was already fed, so the next scan starts with sheet 2.
  EXPECT_EQ(scan_fronts(), std::vector<int>{2});
  expect_clean();
}

TEST_F(device_test, sleep_state_and_wake) {
  ASSERT_TRUE(h_.plug({{"asleep", true}}));
  h_.command(cmd::sleep_state);
  EXPECT_EQ(h_.answer(), (block{poison, kxsim::cindra::asleep, poison}));
  // Changes the state in the model, not through a command, so the next query has to reflect the
  // live state and not the plugged one.
  h_.with_model([](kxsim::cindra::cindra_model& m) { m.set_asleep(false); });
  h_.command(cmd::sleep_state);
  EXPECT_EQ(h_.answer()[1], kxsim::cindra::awake);
  kxsim::reset();
  // The scenario can force the raw answer, so a host can be given a value that is neither asleep
  // nor awake.
  ASSERT_TRUE(h_.plug({{"sleep_answer", 5}}));
  h_.command(cmd::sleep_state);
  EXPECT_EQ(h_.answer()[1], 5u);
  kxsim::reset();
  ASSERT_TRUE(h_.plug({{"wake_after_ms", 50}}));
  h_.command(cmd::sleep_state);
  EXPECT_EQ(h_.answer()[1], kxsim::cindra::asleep);
  const auto until = std::chrono::steady_clock::now() + limit_ms(5000);
  uint32_t answer = 0;
  // Asks again until the device is awake or the deadline passes; the check after the loop tells
  // the two endings apart.
  while (answer != kxsim::cindra::awake && std::chrono::steady_clock::now() < until) {
    h_.command(cmd::sleep_state);
    answer = h_.answer()[1];
  }
  EXPECT_EQ(answer, kxsim::cindra::awake);
  expect_clean();
}

TEST_F(device_test, unplug_after_a_sheet_keeps_counters_and_paper_for_the_replug) {
  ASSERT_TRUE(h_.plug({{"feed_ms", 0},
                       {"paper", {{"sheets", 4}, {"size", "A6"},
                                  {"conditions", {{{"sheet", 2}, {"event", "unplug"}}}}}}}));
  start();
  // Both images are taken in full, because the unplug set on sheet 2 takes effect after its
  // take-over.
  take_image(h_.poll());
  take_image(h_.poll());
  // The device leaves right after the take-over, on the emulator's own thread.
  int rc = 0;
  const auto until = std::chrono::steady_clock::now() + limit_ms(5000);
  // The device may vanish between the command and the read, so either call can be the first to
  // fail. Any other error, such as a time-out, also ends the loop and then fails the check below.
  while (rc == 0 && std::chrono::steady_clock::now() < until) {
    rc = h_.command(cmd::status);
    if (rc == 0) h_.read(12, 100, &rc);
  }
  EXPECT_EQ(rc, usbscan::LIBUSB_ERROR_NO_DEVICE);
  ASSERT_TRUE(kxsim::replug(device_id));
  // The old handle belongs to the device that left, so the host opens the path again after the
  // replug.
  ASSERT_TRUE(h_.open());
  h_.command(cmd::scanned_count);
  EXPECT_EQ(h_.answer()[1], 2u);
  start();
  // Sheets 1 and 2 are used up and the unplug does not strike again, so the scan goes on with 3
  // and 4.
  EXPECT_EQ(scan_fronts(), (std::vector<int>{3, 4}));
  expect_clean();
}

TEST_F(device_test, strict_mode_counts_what_the_host_must_not_send) {
  struct bad {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  using kxsim::cindra::encode;
  // Each entry breaks one rule and must count as exactly one violation. The dpi case, for
  // instance, clears bits 6 and 7 of a valid word and leaves the rest of it as it was.
  const bad cases[] = {
      {"short block", {1, 0, 0, 0}},
      {"unknown command", encode({99, 0, 0})},
      {"firmware version of 8 bytes", encode({cmd::firmware_version, 8, 0})},
      {"roller reset without length 4", encode({cmd::reset_roller, 0, 0})},
      {"reserved configuration bits", encode({cmd::configure, a6_color_200 | 1u << 30, 0})},
      {"dpi class 0", encode({cmd::configure, a6_color_200 & ~(3u << 6), 0})},
      {"image read without an image", encode({cmd::read_image, 0, 100})},
      {"take-over without a read", encode({cmd::image_taken, 0, 0})},
      {"start with 0 sheets", encode({cmd::start, 0, 0})},
      {"resolution class 4", encode({cmd::get_distortion, 0, 4})},
      {"history reset on firmware 220302", encode({cmd::reset_history, 0, 4})},
      {"firmware piece outside an update", encode({cmd::firmware_piece, 0, 10})},
  };
  for (const bad& c : cases) {
    SCOPED_TRACE(c.what);
    kxsim::reset();
    ASSERT_TRUE(h_.plug({{"firmware", "CDRA220302"}, {"feed_ms", 0}}));
    // A valid configuration goes first, so that the block under test is the only thing to object
    // to.
    h_.command(cmd::configure, a6_color_200);
    // The write itself succeeds: a violation is recorded by the emulator, not reported to the host
    // as a transfer error.
    ASSERT_EQ(h_.write(c.bytes), 0);
    EXPECT_EQ(kxsim::violations(device_id).size(), 1u);
  }
  // Without strict mode nothing is counted.
  kxsim::reset();
  ASSERT_TRUE(h_.plug({{"strict", false}}));
  h_.command(99);
  EXPECT_TRUE(kxsim::violations(device_id).empty());
}

TEST_F(device_test, scenario_files_load) {
  for (const auto& e : std::filesystem::directory_iterator(CINDRA_SCENARIO_DIR)) {
    SCOPED_TRACE(e.path().string());
    kxsim::reset();
    std::string error;
    EXPECT_TRUE(kxsim::load_scenario(e.path().string(), &error)) << error;
  }
  kxsim::reset();
  std::string error;
  // Calls kxsim::plug directly, because host::plug would turn the expected refusal into a test
  // failure. The error has to name the unknown event so that a typing mistake in a scenario can be
  // found.
  EXPECT_FALSE(kxsim::plug(entry({{"paper", {{"sheets", 1}, {"conditions", {{{"sheet", 1}, {"event", "smoke"}}}}}}}),
                           &error));
  EXPECT_NE(error.find("smoke"), std::string::npos);
}

}  // namespace
