// Scans over the emulated Brelo device through the driver's exports: pages
// in order with their markers, each device condition, stop, unplug and
// replug, and the device's counters and texts.
#include "brelo_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "processing_gate.h"
#include "sim.h"

namespace brelo_test {
namespace {

// The driver's clock at a quarter: the reading loop's pauses and limits run
// four times faster, the USB time-outs stay generous for a loaded machine.
const bool time_scaled = setenv("KX_TIME_SCALE", "0.25", 1) == 0;

// Builds the "paper" part of the device description. Conditions must arrive as an array of
// objects: a caller's brace list of name/value pairs becomes one object, so a single condition
// needs one more pair of braces around it.
nlohmann::json stack(int sheets, bool duplex, nlohmann::json conditions = nlohmann::json::array()) {
  return {{"sheets", sheets}, {"size", "A6"}, {"duplex", duplex}, {"conditions", conditions}};
}

// The size check is fatal because the loop indexes by the expected count: 3 duplex sheets ask for
// 6 pages. A fatal failure leaves only this helper, and the calling test runs on. Sheets count
// from 1, sides from 0.
void expect_pages_in_order(const std::vector<page>& pages, int sheets, bool duplex) {
  ASSERT_EQ(pages.size(), static_cast<size_t>(sheets * (duplex ? 2 : 1)));
  size_t i = 0;
  for (int sheet = 1; sheet <= sheets; ++sheet)
    for (int side = 0; side < (duplex ? 2 : 1); ++side, ++i) {
      EXPECT_EQ(pages[i].sheet, sheet) << "page " << i;
      EXPECT_EQ(pages[i].side, side) << "page " << i;
      EXPECT_EQ(pages[i].image_status, 0) << "page " << i;
    }
}

struct sheets_case {
  int sheets;
  bool duplex;
};

class brelo_sheets : public brelo_scan, public ::testing::WithParamInterface<sheets_case> {};

TEST_P(brelo_sheets, every_page_in_order_then_success) {
  // The variable is set during static initialisation, before main runs. If that failed, the
  // driver's limits would run at full length, so the test stops here.
  ASSERT_TRUE(time_scaled);
  const sheets_case c = GetParam();
  // A fatal assertion inside plug_and_open returns only from that function; the wrapper makes the
  // test stop too instead of going on without an open device.
  ASSERT_NO_FATAL_FAILURE(plug_and_open({{"paper", stack(c.sheets, c.duplex)}}));
  // The page option must agree with the stack, since the expected count doubles for duplex. Tests
  // that leave this call out and still expect two sides per sheet rely on the default option.
  ASSERT_EQ(set_text("page", c.duplex ? "双面" : "单面"), 0);
  EXPECT_EQ(scan(), SCANNER_ERR_OK);
  EXPECT_FALSE(events::instance().last_text().empty());
  expect_pages_in_order(events::instance().pages(), c.sheets, c.duplex);
  expect_no_violations();
}

INSTANTIATE_TEST_SUITE_P(sheets, brelo_sheets,
                         ::testing::Values(sheets_case{1, false}, sheets_case{2, false},
                                           sheets_case{long_stack(50), false}, sheets_case{1, true},
                                           sheets_case{2, true}, sheets_case{long_stack(50), true}),
                         [](const auto& info) {
                           // Test names must be unique within the suite, so two cases may not
                           // share both sheet count and duplex flag; sheets_case{2, true} becomes
                           // "2_duplex".
                           return std::to_string(info.param.sheets) +
                                  (info.param.duplex ? "_duplex" : "_simplex");
                         });

TEST_F(brelo_scan, continuous_start_block_then_status_polls) {
  ASSERT_NO_FATAL_FAILURE(plug_and_open({{"paper", stack(1, true)}}));
  // Drops what opening the device has sent, so that the first recorded command belongs to the
  // scan.
  kxsim::clear_trace();
  EXPECT_EQ(scan(), SCANNER_ERR_OK);
  const std::vector<uint32_t> sent = commands_sent();
  // Fatal, because the three lines below index the list without a further check.
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ(sent[0], 9u);
  EXPECT_EQ(sent[1], 13u);
  EXPECT_EQ(sent[2], 4u);
  for (const auto& t : kxsim::trace("brelo1")) {
    // Keeps host-to-device bulk transfers of 12 bytes, the size of a command block; bit 0x80 of a
    // USB endpoint address marks the direction to the host. The size test also makes the byte
    // accesses below valid.
    if (t.kind != kxsim::transfer_kind::bulk || (t.endpoint & 0x80) || t.data.size() != 12) continue;
    if (t.data[0] == 4) {
      // The command fills the first four bytes. The other eight, read as little-endian words, are
      // 65535 and 0.
      EXPECT_EQ(std::vector<uint8_t>(t.data.begin() + 4, t.data.end()),
                (std::vector<uint8_t>{0xff, 0xff, 0, 0, 0, 0, 0, 0}));
    }
  }
  expect_no_violations();
}


struct condition_case {
  const char* name;
  nlohmann::json condition;  // at sheet 2
  int status;
  // Counts sheets, not pages: the stack is duplex, so 1 stands for two pages. A condition that
  // ends the scan at sheet 2 leaves 1, one that lets it go on leaves the full 3.
  int sheets_before;  // sheets delivered
};

class brelo_conditions : public brelo_scan, public ::testing::WithParamInterface<condition_case> {};

TEST_P(brelo_conditions, ends_with_the_status_keeping_earlier_pages) {
  const condition_case c = GetParam();
  // The parameter is const, so the sheet number goes into a copy. The table entries carry no sheet
  // of their own.
  nlohmann::json condition = c.condition;
  condition["sheet"] = 2;
  ASSERT_NO_FATAL_FAILURE(plug_and_open({{"paper", stack(3, true, {condition})}}));
  EXPECT_EQ(scan(), c.status);
  EXPECT_FALSE(events::instance().last_text().empty());
  expect_pages_in_order(events::instance().pages(), c.sheets_before, true);
  expect_no_violations();
}

// The status and the sheet count of an entry belong together: SCANNER_ERR_OK goes with 3 sheets, a
// status that ends the scan with 1. State 24 has two bits set (16 + 8) and is passed over just
// like the unknown 99.
const condition_case condition_cases[] = {
    {"cover_open", {{"event", "cover_open"}}, SCANNER_ERR_DEVICE_COVER_OPENNED, 1},
    {"no_paper", {{"event", "no_paper"}}, SCANNER_ERR_DEVICE_NO_PAPER, 1},
    {"feed_failure", {{"event", "feed_failure"}}, SCANNER_ERR_DEVICE_FEEDING_PAPER, 1},
    {"jam", {{"event", "jam"}}, SCANNER_ERR_DEVICE_PAPER_JAMMED, 1},
    {"double_feed", {{"event", "double_feed"}}, SCANNER_ERR_DEVICE_DOUBLE_FEEDING, 1},
    {"staple", {{"event", "staple"}}, SCANNER_ERR_DEVICE_STAPLE_ON, 1},
    {"skew", {{"event", "skew"}}, SCANNER_ERR_DEVICE_PAPER_SKEW, 1},
    {"count_mode", {{"event", "count_mode"}}, SCANNER_ERR_DEVICE_COUNT_MODE, 1},
    {"not_supported", {{"event", "not_supported"}}, SCANNER_ERR_DEVICE_NOT_SUPPORT, 1},
    {"pc_busy", {{"event", "pc_busy"}}, SCANNER_ERR_DEVICE_PC_BUSY, 1},
    {"size_check", {{"event", "size_check"}}, SCANNER_ERR_DEVICE_SIZE_CHECK, 1},
    // Stopped states other than the normal end break the batch off.
    {"stopped_201", {{"event", "state"}, {"state", 201}}, SCANNER_ERR_DEVICE_STOPPED, 1},
    {"stopped_minus_2", {{"event", "state"}, {"state", -2}}, SCANNER_ERR_DEVICE_STOPPED, 1},
    {"unknown_state_goes_on", {{"event", "state"}, {"state", 99}, {"halt", false}}, SCANNER_ERR_OK, 3},
    {"combined_bits_are_no_state", {{"event", "state"}, {"state", 24}, {"halt", false}}, SCANNER_ERR_OK, 3},
    {"calibration_end", {{"event", "calibration_end"}, {"text", "calibration done"}}, 0xDE15, 1},
    {"message_goes_on", {{"event", "message"}, {"text", "warming up"}}, SCANNER_ERR_OK, 3},
};

// The entry's name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(conditions, brelo_conditions, ::testing::ValuesIn(condition_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(brelo_scan, device_texts_arrive_as_messages) {
  ASSERT_NO_FATAL_FAILURE(plug_and_open(
      {{"paper", stack(2, true,
                       {{{"sheet", 1}, {"event", "message"}, {"text", "warming up"}},
                        {{"sheet", 2}, {"event", "calibration_end"}, {"text", "calibration done"}}})}}));
  // The message at sheet 1 does not end the scan, the calibration end at sheet 2 does, and its
  // code becomes the scan's status.
  EXPECT_EQ(scan(), 0xDE15);
  // The text of the calibration end is expected as a device message as well, after the earlier
  // one, although the same event also ends the scan.
  EXPECT_EQ(events::instance().snapshot().texts(SCANNER_EVENT_DEVICE_MESSAGE),
            (std::vector<std::string>{"warming up", "calibration done"}));
  expect_pages_in_order(events::instance().pages(), 1, true);
  expect_no_violations();
}

// The device holds the fed page behind the double-feed state: after the
// second look it is delivered, and the double feed ends the scan.
TEST_F(brelo_scan, double_feed_before_first_image_delivers_the_fed_page) {
  ASSERT_NO_FATAL_FAILURE(
      plug_and_open({{"paper", stack(3, true, {{{"sheet", 1}, {"event", "double_feed"}}})}}));
  EXPECT_EQ(scan(), SCANNER_ERR_DEVICE_DOUBLE_FEEDING);
  expect_pages_in_order(events::instance().pages(), 1, true);
  expect_no_violations();
}

// Same position as the double feed above, but a jam at sheet 1 leaves no fed page to fetch, so the
// scan ends without any.
TEST_F(brelo_scan, error_before_first_image_without_a_page_ends_with_it) {
  ASSERT_NO_FATAL_FAILURE(
      plug_and_open({{"paper", stack(3, true, {{{"sheet", 1}, {"event", "jam"}}})}}));
  EXPECT_EQ(scan(), SCANNER_ERR_DEVICE_PAPER_JAMMED);
  EXPECT_TRUE(events::instance().pages().empty());
  expect_no_violations();
}

TEST_F(brelo_scan, no_paper_refuses_the_start_without_the_start_command) {
  ASSERT_NO_FATAL_FAILURE(plug_and_open({{"paper", stack(0, true)}}));
  kxsim::clear_trace();
  // Calls the start export directly, because the refusal is its return value and no scan follows
  // whose end could be waited for.
  EXPECT_EQ(kx_scanner_start(handle_), SCANNER_ERR_DEVICE_NO_PAPER);
  for (uint32_t cmd : commands_sent()) EXPECT_NE(cmd, 4u);
  expect_no_violations();
}

// A failed image read loses that record only: the host drops it on the
// device and reads on; the scan then ends with the read's failure, so the
// lost page is not reported as a success.
TEST_F(brelo_scan, failed_image_read_drops_that_record_and_reads_on) {
  ASSERT_NO_FATAL_FAILURE(plug_and_open({{"paper", stack(3, false)}}));
  ASSERT_EQ(set_text("page", "单面"), 0);
  kxsim::fault f;
  f.kind = kxsim::fault_kind::stall;
  f.endpoint = 0x81;
  f.min_length = 13;  // the first image read, not a 12-byte status answer
  ASSERT_TRUE(kxsim::inject("brelo1", f));
  kxsim::clear_trace();
  // Two good pages do not hide the failed read: the status reports the loss, while the pages show
  // that reading went on after it.
  EXPECT_EQ(scan(), SCANNER_ERR_IO);
  const auto pages = events::instance().pages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].sheet, 2);
  EXPECT_EQ(pages[1].sheet, 3);
  // Three simplex sheets make three records, and command 3 drops one record. The count is 3 and
  // not 2 because the record whose read failed must be dropped too; otherwise it would stay at the
  // head of the device's queue.
  int pops = 0;
  for (uint32_t cmd : commands_sent()) pops += cmd == 3;
  EXPECT_EQ(pops, 3);
}

// The stop goes out once the first page has been read, with the device
// feeding slowly: on a loaded machine the pipeline may lag far behind the
// device, and a stop timed by delivered pages could come after the last sheet.
TEST_F(brelo_scan, stop_mid_scan_keeps_the_pages_read) {
  ASSERT_NO_FATAL_FAILURE(plug_and_open({{"feed_ms", 100}, {"paper", stack(50, true)}}));
  // The gate must be closed before the start, or the first record could pass through processing
  // before the test looks.
  model_test::processing_gate::instance().hold();
  ASSERT_EQ(kx_scanner_start(handle_), SCANNER_ERR_OK);
  ASSERT_TRUE(model_test::processing_gate::instance().wait_record_held());
  kx_scanner_stop(handle_);
  // The gate has to open before the wait below: pages held in processing keep the scan from
  // finishing.
  model_test::processing_gate::instance().release();
  ASSERT_TRUE(events::instance().wait_finished());
  // A stopped scan ends as a success in this family, whereas the Cindra tests expect
  // SCANNER_ERR_USER_CANCELED for a stop.
  EXPECT_EQ(events::instance().last_status(), SCANNER_ERR_OK);
  const auto pages = events::instance().pages();
  // Fewer than the 100 pages of 50 duplex sheets shows that the stop cut the batch short. The even
  // count then shows that no sheet lost one of its sides, and makes the division by two below
  // exact.
  ASSERT_LT(pages.size(), 100u);
  ASSERT_EQ(pages.size() % 2, 0u);
  expect_pages_in_order(pages, static_cast<int>(pages.size() / 2), true);
  bool stop_sent = false;
  for (uint32_t cmd : commands_sent()) stop_sent |= cmd == 5;
  EXPECT_TRUE(stop_sent);
  expect_no_violations();
}

// A stop that lands after the reading loop has settled the scan's end, with
// its pages still in processing, leaves that end as it is: whether the
// front end's stop comes before or after the device's last answer, or is
// repeated, does not change how the scan ends.
struct late_stop_case {
  const char* name;
  int sheets;
  bool first_stop_mid_scan;  // else the device ends the scan by itself
};

class brelo_late_stop : public brelo_scan, public ::testing::WithParamInterface<late_stop_case> {};

TEST_P(brelo_late_stop, leaves_the_end_the_reading_loop_settled) {
  const late_stop_case c = GetParam();
  ASSERT_NO_FATAL_FAILURE(plug_and_open({{"feed_ms", 100}, {"paper", stack(c.sheets, true)}}));
  model_test::processing_gate::instance().hold();
  ASSERT_EQ(kx_scanner_start(handle_), SCANNER_ERR_OK);
  // Nothing after this call waits for the end before reading the status and pages, so the helper
  // must return only once the scan has finished.
  ASSERT_NO_FATAL_FAILURE(model_test::stop_late_then_release(handle_, c.first_stop_mid_scan));
  EXPECT_EQ(events::instance().last_status(), SCANNER_ERR_OK);
  const auto pages = events::instance().pages();
  // How many sheets a stop lets through depends on timing, so that case has only an upper bound:
  // below 100 pages for 50 sheets. The device's own end is exact: 2 sheets give 4 pages.
  if (c.first_stop_mid_scan) {
    ASSERT_LT(pages.size(), static_cast<size_t>(2 * c.sheets));
    ASSERT_EQ(pages.size() % 2, 0u);
    expect_pages_in_order(pages, static_cast<int>(pages.size() / 2), true);
  } else {
    expect_pages_in_order(pages, c.sheets, true);
  }
  expect_no_violations();
}

INSTANTIATE_TEST_SUITE_P(stops, brelo_late_stop,
                         ::testing::Values(late_stop_case{"after_the_last_sheet", 2, false},
                                           late_stop_case{"repeated_after_a_stop", 50, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(brelo_scan, unplug_mid_scan_then_replug_scans_the_rest) {
  ASSERT_NO_FATAL_FAILURE(
      plug_and_open({{"paper", stack(5, true, {{{"sheet", 3}, {"event", "unplug"}}})}}));
  EXPECT_EQ(scan(), SCANNER_ERR_DEVICE_NOT_FOUND);
  // The sheet that carries the unplug still arrives, so three sheets are expected here, unlike the
  // conditions above, where the sheet of an ending condition is missing.
  expect_pages_in_order(events::instance().pages(), 3, true);

  ASSERT_TRUE(kxsim::plug_again("brelo1"));
  // The second arrival is the replug, the first having come with the initial plug-in. Scanning
  // before the driver has seen it could still find no device.
  ASSERT_TRUE(events::instance().wait_arrivals(2));
  // Removes the six pages of the first scan, so that only the rest is counted below.
  events::instance().clear();
  EXPECT_EQ(scan(), SCANNER_ERR_OK);
  const auto pages = events::instance().pages();
  ASSERT_EQ(pages.size(), 4u);
  for (size_t i = 0; i < pages.size(); ++i) {
    // The device keeps its sheet numbers across the replug: indexes 0 and 1 are sheet 4, 2 and 3
    // are sheet 5. The shared helper does not fit, as it expects numbering from 1.
    EXPECT_EQ(pages[i].sheet, 4 + static_cast<int>(i / 2));
    EXPECT_EQ(pages[i].side, static_cast<int>(i % 2));
  }
  expect_no_violations();
}

// The length goes in as the room in the buffer. The zeroed buffer ends a shorter text that comes
// without a terminator, and leaves the text empty if a failing call writes nothing.
int get_text(kx_scanner* h, unsigned code, std::string& text) {
  char buf[64] = {};
  unsigned len = sizeof(buf);
  const int ret = kx_scanner_control(h, code, buf, &len);
  text = buf;
  return ret;
}

TEST_F(brelo_scan, counters_texts_and_words_read_what_the_device_holds) {
  ASSERT_NO_FATAL_FAILURE(plug_and_open({{"firmware", "BR210X07"},
                                         {"device_serial", "DS2109876543"},
                                         {"total_count", 4321},
                                         {"roller_count", 321},
                                         {"sleep_time", 600},
                                         {"word1", 5},
                                         {"paper", stack(3, false)}}));
  std::string text;
  EXPECT_EQ(get_text(handle_, IO_CTRL_CODE_GET_FIRMWARE_VERSION, text), 0);
  EXPECT_EQ(text, "BR210X07");
  EXPECT_EQ(get_text(handle_, IO_CTRL_CODE_GET_SERIAL_NUM, text), 0);
  EXPECT_EQ(text, "DS2109876543");

  int value = 0;
  EXPECT_EQ(control_int(IO_CTRL_CODE_GET_SCANNED_NUM, value), 0);
  EXPECT_EQ(value, 4321);
  EXPECT_EQ(control_int(IO_CTRL_CODE_GET_ROLLER_NUM, value), 0);
  EXPECT_EQ(value, 321);
  EXPECT_EQ(control_int(IO_CTRL_CODE_GET_SLEEP_TIME, value), 0);
  EXPECT_EQ(value, 600);
  EXPECT_EQ(control_int(IO_CTRL_CODE_GET_DEVICE_WORD1, value), 0);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(control_int(IO_CTRL_CODE_GET_PAPER_ON, value), 0);
  EXPECT_EQ(value, 1);

  EXPECT_EQ(scan(), SCANNER_ERR_OK);
  EXPECT_EQ(control_int(IO_CTRL_CODE_GET_SCANNED_NUM, value), 0);
  // Both counters rise by one for each of the three sheets: 4321 to 4324 here, 321 to 324 for the
  // roller. The feeder is then empty, so the paper query turns from 1 to 0.
  EXPECT_EQ(value, 4324);
  EXPECT_EQ(control_int(IO_CTRL_CODE_GET_ROLLER_NUM, value), 0);
  EXPECT_EQ(value, 324);
  EXPECT_EQ(control_int(IO_CTRL_CODE_GET_PAPER_ON, value), 0);
  EXPECT_EQ(value, 0);

  value = 0;
  unsigned len = sizeof(value);
  EXPECT_EQ(kx_scanner_control(handle_, IO_CTRL_CODE_SET_ROLLER_NUM, &value, &len), 0);
  EXPECT_EQ(control_int(IO_CTRL_CODE_GET_ROLLER_NUM, value), 0);
  EXPECT_EQ(value, 0);

  value = 77;
  // The call takes the length by pointer and may change it, so it is set again before each reuse.
  len = sizeof(value);
  EXPECT_EQ(kx_scanner_control(handle_, IO_CTRL_CODE_SET_DEVICE_WORD1, &value, &len), 0);
  EXPECT_EQ(control_int(IO_CTRL_CODE_GET_DEVICE_WORD1, value), 0);
  EXPECT_EQ(value, 77);

  // Exactly the text's bytes follow the announced length, short or full.
  for (const char* serial : {"SHORT1", "DS210123456789"}) {
    // Cleared in each round, so that the two transfers expected below are those of this serial
    // number alone.
    kxsim::clear_trace();
    char sn[32] = {};
    strncpy(sn, serial, sizeof(sn) - 1);
    // The length given to the driver includes the terminator, 7 for "SHORT1", but the terminator
    // must not reach the device: the second transfer is compared with the bare text.
    len = static_cast<unsigned>(strlen(sn) + 1);
    EXPECT_EQ(kx_scanner_control(handle_, IO_CTRL_CODE_SET_SERIAL_NUM, sn, &len), 0);
    std::vector<std::vector<uint8_t>> outs;
    for (const auto& t : kxsim::trace("brelo1"))
      if (t.kind == kxsim::transfer_kind::bulk && !(t.endpoint & 0x80)) outs.push_back(t.data);
    ASSERT_EQ(outs.size(), 2u);
    // Command 28, a zero word and the length 14, in little-endian order. The announced length is
    // fixed: "SHORT1" is announced as 14 bytes too, though only 6 follow.
    EXPECT_EQ(outs[0], (std::vector<uint8_t>{28, 0, 0, 0, 0, 0, 0, 0, 14, 0, 0, 0}));
    EXPECT_EQ(std::string(outs[1].begin(), outs[1].end()), serial);
  }
  EXPECT_EQ(get_text(handle_, IO_CTRL_CODE_GET_SERIAL_NUM, text), 0);
  // Fourteen characters were written, but reading gives back the first twelve, so "89" is missing
  // at the end.
  EXPECT_EQ(text, "DS2101234567");
  expect_no_violations();
}

// Records of megabytes arrive in short reads: the host advances by what
// each read moved, across its 512 KiB pieces, and every page decodes.
TEST_F(brelo_scan, large_records_in_short_reads_arrive_intact) {
  ASSERT_NO_FATAL_FAILURE(plug_and_open(
      {{"texture", true}, {"jpeg_quality", 95}, {"paper", {{"sheets", 2}, {"size", "A4"}, {"duplex", true}}}}));
  kxsim::fault f;
  f.kind = kxsim::fault_kind::short_read;
  f.endpoint = 0x81;
  f.count = -1;
  // At 100000 bytes a read, a record larger than 512 KiB needs at least six reads, since five
  // bring only 500000 of 524288 bytes.
  f.bytes = 100000;
  ASSERT_TRUE(kxsim::inject("brelo1", f));
  kxsim::clear_trace();
  EXPECT_EQ(scan(), SCANNER_ERR_OK);
  expect_pages_in_order(events::instance().pages(), 2, true);
  uint32_t largest = 0;
  for (const auto& t : kxsim::trace("brelo1")) {
    if (t.kind != kxsim::transfer_kind::bulk || (t.endpoint & 0x80) || t.data.size() != 12 ||
        t.data[0] != 2)
      continue;
    uint32_t len;
    // Bytes 8 to 11 of the 12-byte block hold the length asked for. Copying them avoids an
    // unaligned access and relies on a little-endian host.
    memcpy(&len, t.data.data() + 8, 4);
    largest = std::max(largest, len);
  }
  // Guards the test's own premise: if no record were larger than 512 KiB (0x80000), the pages
  // could arrive intact without the host ever crossing from one piece to the next.
  EXPECT_GT(largest, 0x80000u);
  expect_no_violations();
}

}  // namespace
}  // namespace brelo_test
