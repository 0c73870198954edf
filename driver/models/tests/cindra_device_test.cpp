// The class against the golden exchanges written from the protocol tables,
// its queries, the firmware features, the firmware update and what a device
// that cannot report itself leaves behind.
#include <filesystem>
#include <fstream>

#include "cindra_fixture.h"
#include "cindra_model.h"
#include "platform/clock.h"
#include "sanitizer_timing.h"
#include "trace_match.h"
#include "usb/usb_io.h"

namespace cindra_host_test {
namespace {

// Sanitizer builds run the host's work several times slower while the
// device's clock keeps its pace: they get a slower clock, so the driver's time
// limits still leave the host its time.
const int scale_set = setenv("KX_TIME_SCALE", timing_slack > 1 ? "0.25" : "0.05", 1);

kxsim::golden::transcript golden(const std::string& name) {
  kxsim::golden::transcript t;
  std::string error;
  EXPECT_TRUE(kxsim::golden::load(std::string(CINDRA_GOLDEN_DIR) + "/" + name, t, &error)) << error;
  return t;
}

class cindra_device : public cindra_fixture {
 protected:
  void write_update_file(size_t size) {
    std::vector<char> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = char(i * 7 + 3);
    std::ofstream(root_ + "/update.zip", std::ios::binary).write(bytes.data(), long(size));
  }
  // The 12-byte blocks the host wrote with the given command, in order.
  static std::vector<std::vector<uint8_t>> out_blocks(uint32_t command) {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& e : kxsim::trace(device_id))
      if (e.endpoint == 0x01 && e.result == 0 && e.data.size() == 12 && le32(e.data.data()) == command)
        out.push_back(e.data);
    return out;
  }
  // Asks for a calibration through the control export and waits for its end.
  void calibrate(kx_scanner_cindra* s) {
    // The calibration wakes the reading loop only while it waits for work.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!s->is_idle() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_TRUE(s->is_idle());
    kxsim::clear_trace();
    int mode = 1;
    unsigned len = sizeof mode;
    EXPECT_EQ(kx_scanner_control(handle_, IO_CTRL_CODE_SET_AUTO_FLAT, &mode, &len), 0);
    ASSERT_TRUE(events::instance().wait_finished());
  }
  static std::vector<std::vector<uint8_t>> in_blocks_after(uint32_t command) {
    std::vector<std::vector<uint8_t>> out;
    bool armed = false;
    for (const auto& e : kxsim::trace(device_id)) {
      if (e.endpoint == 0x01 && e.length == 12) armed = le32(e.data.data()) == command;
      if (e.endpoint == 0x82 && armed && e.data.size() == 12) out.push_back(e.data), armed = false;
    }
    return out;
  }
};

TEST_F(cindra_device, a_default_one_page_scan_is_the_golden_exchange) {
  auto t = golden("start_one_page.golden");
  t.device["paper"]["duplex"] = false;
  ASSERT_TRUE(open(t.device));
  // The transcript's default scan: A4 without the double-feed check.
  set_text("paper", "A4");
  bool off = false;
  int len = sizeof off;
  kx_scanner_set_parameter(handle_, "is-ultrosonic", &off, &len);
  kxsim::clear_trace();
  EXPECT_EQ(scan_to_end(), 0u);
  // The host stops polling at the stopped state: the transcript's idle poll is not sent.
  EXPECT_EQ(match_trace(without_tail(t, 2), kxsim::trace(device_id)), "");
  expect_clean_wire();
  EXPECT_EQ(events::instance().pages().size(), 2u);
}

TEST_F(cindra_device, queries_and_settings_are_the_golden_exchange) {
  const auto t = golden("device_queries.golden");
  kx_scanner_cindra* s = open(t.device);
  ASSERT_TRUE(s);
  kxsim::clear_trace();
  int v = -1;
  EXPECT_EQ(s->get_firmware_version(), "CDRA230801");
  EXPECT_EQ(s->get_serial_num(), "CD0123456789AB");
  EXPECT_EQ(s->get_scanned_num(v), 0);
  EXPECT_EQ(v, 1234);
  EXPECT_EQ(s->get_roller_num(v), 0);
  EXPECT_EQ(v, 567);
  EXPECT_EQ(s->get_sleep_time(v), 0);
  EXPECT_EQ(v, 30);
  EXPECT_EQ(s->set_sleep_time(600), 0);
  EXPECT_EQ(s->get_sleep_time(v), 0);
  EXPECT_EQ(v, 600);
  EXPECT_EQ(s->set_device_word1(0x12345678), 0);
  EXPECT_EQ(s->get_device_word1(v), 0);
  EXPECT_EQ(v, 0x12345678);
  EXPECT_EQ(s->set_device_word2(13), 0);
  EXPECT_EQ(s->get_device_word2(v), 0);
  EXPECT_EQ(v, 13);
  EXPECT_EQ(s->set_device_word3(7), 0);
  int dpi = 300;
  int len = sizeof dpi;
  ASSERT_EQ(kx_scanner_set_parameter(handle_, "resolution", &dpi, &len), 0);
  float f = 0;
  EXPECT_EQ(s->set_devs_distortion_check_val(1.5f), 0);
  EXPECT_EQ(s->get_devs_distortion_check_val(f), 0);
  EXPECT_EQ(f, 1.5f);
  dpi = 600;
  ASSERT_EQ(kx_scanner_set_parameter(handle_, "resolution", &dpi, &len), 0);
  EXPECT_EQ(s->get_devs_distortion_check_val(f), 0);
  EXPECT_EQ(f, 0.0f);
  EXPECT_EQ(s->set_roller_num(0, nullptr, nullptr), 0);
  EXPECT_EQ(s->get_roller_num(v), 0);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(s->get_history_count(0, nullptr, nullptr), 0);
  EXPECT_EQ(s->get_scanned_num(v), 0);
  EXPECT_EQ(v, 0);
  // Longer than the 14 bytes the command announces: refused before anything goes out.
  EXPECT_EQ(s->set_serial_num("SN-0123456789ABC"), SCANNER_ERR_INVALID_PARAMETER);
  EXPECT_EQ(s->set_serial_num("SN-0042"), 0);
  EXPECT_EQ(s->get_serial_num(), "SN-0042");
  v = -1;
  EXPECT_EQ(s->get_scan_is_sleep(v), 0);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(s->get_scanner_paperon(v), 0);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(match_trace(t, kxsim::trace(device_id)), "");
  expect_clean_wire();
}

TEST_F(cindra_device, calibration_texts_reach_the_front_end_as_in_the_golden_exchange) {
  const auto t = golden("calibration.golden");
  kx_scanner_cindra* s = open(t.device);
  ASSERT_TRUE(s);
  ASSERT_NO_FATAL_FAILURE(calibrate(s));
  EXPECT_EQ(match_trace(without_tail(t, 2), kxsim::trace(device_id)), "");
  const auto m = events::instance().messages(SCANNER_EVENT_DEVICE_MESSAGE);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].text, "white level");
  EXPECT_EQ(m[0].status, 0xDE16u);
  EXPECT_EQ(m[1].text, "black level ok");
  EXPECT_EQ(m[2].text, "calibration done");
  EXPECT_EQ(m[2].status, 0xDE15u);
  EXPECT_EQ(events::instance().finished().back(), 0xDE15u);
  expect_clean_wire();
}

TEST_F(cindra_device, a_long_calibration_message_is_cut_to_its_buffer) {
  const std::string long_text(1500, 'w');
  kx_scanner_cindra* s =
      open({{"calibration", {{"messages", {long_text}}, {"final", "calibration done"}}}});
  ASSERT_TRUE(s);
  ASSERT_NO_FATAL_FAILURE(calibrate(s));
  const auto m = events::instance().messages(SCANNER_EVENT_DEVICE_MESSAGE);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].text, long_text.substr(0, 1023));
  EXPECT_EQ(m[1].text, "calibration done");
  EXPECT_EQ(events::instance().finished().back(), 0xDE15u);
  expect_clean_wire();
}

TEST_F(cindra_device, a_text_length_beyond_any_device_text_ends_the_calibration_as_damaged) {
  kx_scanner_cindra* s =
      open({{"calibration", {{"messages", {"white level"}}, {"length", 0xFFFFFFF0u}}}});
  ASSERT_TRUE(s);
  ASSERT_NO_FATAL_FAILURE(calibrate(s));
  EXPECT_EQ(events::instance().finished().back(), unsigned(SCANNER_ERR_DATA_DAMAGED));
  EXPECT_TRUE(events::instance().messages(SCANNER_EVENT_DEVICE_MESSAGE).empty());
}

TEST_F(cindra_device, a_slow_sheet_at_600_dpi_still_arrives) {
  // 40 s for the sheet: past the 30 s limit, well within the 130 s one. The
  // firmware predates the 600 dpi capture class, so the device renders a
  // small 200 dpi image and the wait is all the feeder's.
  ASSERT_TRUE(open({{"firmware", "CDRA221105"},
                    {"feed_ms", 40000},
                    {"paper", {{"sheets", 1}, {"size", "A6"}}}}));
  int dpi = 600;
  int len = sizeof dpi;
  kx_scanner_set_parameter(handle_, "resolution", &dpi, &len);
  const auto t0 = kx::clock::now();
  EXPECT_EQ(scan_to_end(), 0u);
  EXPECT_GE(kx::clock::elapsed_since(t0).count(), 40000);
  const auto pages = events::instance().pages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].sheet, 1);
  EXPECT_TRUE(events::instance().messages(SCANNER_EVENT_ERROR).empty());
  expect_clean_wire();
}

TEST_F(cindra_device, counters_rise_by_one_per_sheet) {
  kx_scanner_cindra* s = open({{"counters", {{"scanned", 100}, {"roller", 40}}},
                               {"paper", {{"sheets", 3}, {"size", "A4"}}}});
  ASSERT_TRUE(s);
  EXPECT_EQ(scan_to_end(), 0u);
  int total = 0, roller = 0;
  unsigned len = sizeof total;
  EXPECT_EQ(kx_scanner_control(handle_, IO_CTRL_CODE_GET_SCANNED_NUM, &total, &len), 0);
  len = sizeof roller;
  EXPECT_EQ(kx_scanner_control(handle_, IO_CTRL_CODE_GET_ROLLER_NUM, &roller, &len), 0);
  EXPECT_EQ(total, 103);
  EXPECT_EQ(roller, 43);
  // The roller reset reaches the device; the total stays.
  EXPECT_EQ(kx_scanner_control(handle_, IO_CTRL_CODE_SET_ROLLER_NUM, nullptr, &len), 0);
  len = sizeof roller;
  EXPECT_EQ(kx_scanner_control(handle_, IO_CTRL_CODE_GET_ROLLER_NUM, &roller, &len), 0);
  EXPECT_EQ(roller, 0);
  EXPECT_EQ(s->get_scanned_num(total), 0);
  EXPECT_EQ(total, 103);
  expect_clean_wire();
}

TEST(cindra_tables, dpi_classes_and_device_states) {
  EXPECT_EQ(kx_scanner_cindra::dpi_class(600, false, true), 3);
  EXPECT_EQ(kx_scanner_cindra::dpi_class(598, false, true), 2);
  EXPECT_EQ(kx_scanner_cindra::dpi_class(599, false, true), 1);
  EXPECT_EQ(kx_scanner_cindra::dpi_class(299, true, false), 1);
  EXPECT_EQ(kx_scanner_cindra::dpi_class(599, true, false), 2);
  EXPECT_EQ(kx_scanner_cindra::dpi_class(600, false, false), 1);
  EXPECT_EQ(kx_scanner_cindra::status_of_state(84), SCANNER_ERR_DEVICE_MAYBE_IS_HOLE);
  EXPECT_EQ(kx_scanner_cindra::status_of_state(71), SCANNER_ERR_OK);
  EXPECT_EQ(kx_scanner_cindra::status_of_state(0), SCANNER_ERR_NO_DATA);
  EXPECT_EQ(kx_scanner_cindra::status_of_state(99), SCANNER_ERR_NO_DATA);
  EXPECT_EQ(kx_scanner_cindra::status_of_state(24), SCANNER_ERR_NO_DATA);
  EXPECT_EQ(kx_scanner_cindra::status_of_state(70), SCANNER_ERR_DEVICE_STOPPED);
}

// What the host does with each firmware date: the capture class of 600 dpi
// and the size check it sends, the history reset, the moire bit, the paper
// column of the original-size paper and the update at open.
struct date_case {
  const char* firmware;
  int group;                // 3: Cindra code, 4: Dulvar code
  uint32_t class_600;       // dpi class sent for 600 dpi
  bool size_check;          // the size check reaches the device
  bool history;             // the history reset is sent
  bool moire;               // the moire bit reaches the device
  uint32_t original_paper;  // device paper code of "匹配原始尺寸"
  bool updates;             // the update beside the driver runs at open
};

class cindra_firmware_date : public cindra_device, public ::testing::WithParamInterface<date_case> {
 protected:
  uint32_t last_word() {
    uint32_t word = 0;
    kxsim::with_model(device_id, [&](kxsim::model& m) {
      const auto& words = static_cast<kxsim::cindra::cindra_model&>(m).config_words();
      if (!words.empty()) word = words.back();
    });
    return word;
  }
  int set_bool(const char* name, bool on) {
    int len = sizeof on;
    return kx_scanner_set_parameter(handle_, name, &on, &len);
  }
  // A paper or resolution change may ask the front end to reload the options.
  static void expect_applied(int ret) {
    ASSERT_TRUE(ret == 0 || ret == SCANNER_ERR_RELOAD_OPT_PARAM) << kx_scanner_err_name(ret);
  }
  void set_paper(const char* name) { expect_applied(set_text("paper", name)); }
};

TEST_P(cindra_firmware_date, switches_what_the_host_sends) {
  const date_case c = GetParam();
  write_update_file(4096);
  kx_scanner_cindra* s = open({{"firmware", c.firmware}}, c.group);
  ASSERT_TRUE(s);
  EXPECT_EQ(out_blocks(33).size(), c.updates ? 1u : 0u);

  // Paper and moire removal both want less than 500 dpi: they go out first.
  ASSERT_NO_FATAL_FAILURE(set_paper("匹配原始尺寸"));
  ASSERT_EQ(s->writedown_device_configuration(true), 0);
  EXPECT_EQ(kxsim::cindra::params_3288::from_word(last_word()).page_size, c.original_paper);

  ASSERT_NO_FATAL_FAILURE(set_paper("A4"));
  set_bool("is-rid-morr", true);
  set_bool("is-size-check", true);
  ASSERT_EQ(s->writedown_device_configuration(true), 0);
  const auto word = kxsim::cindra::params_3288::from_word(last_word());
  EXPECT_EQ(word.moire, c.moire);
  EXPECT_EQ(word.size_detect, c.size_check);

  int dpi = 600;
  int len = sizeof dpi;
  ASSERT_NO_FATAL_FAILURE(
      expect_applied(kx_scanner_set_parameter(handle_, "resolution", &dpi, &len)));
  ASSERT_EQ(s->writedown_device_configuration(true), 0);
  EXPECT_EQ(kxsim::cindra::params_3288::from_word(last_word()).dpi, c.class_600);

  unsigned none = 0;
  EXPECT_EQ(kx_scanner_control(handle_, IO_CTRL_CODE_GET_HISTORY_COUNT, nullptr, &none),
            c.history ? 0 : SCANNER_ERR_DEVICE_NOT_SUPPORT);
  EXPECT_EQ(out_blocks(32).size(), c.history ? 1u : 0u);
  expect_clean_wire();
}

INSTANTIATE_TEST_SUITE_P(
    dates, cindra_firmware_date,
    ::testing::Values(date_case{"CDRA220302", 3, 1, false, false, false, 0, false},
                      date_case{"CDRA220303", 3, 1, false, true, false, 0, false},
                      date_case{"CDRA221105", 3, 1, false, true, false, 0, false},
                      date_case{"CDRA221106", 3, 2, false, true, false, 0, false},
                      date_case{"CDRA230209", 3, 2, false, true, false, 0, false},
                      date_case{"CDRA230210", 3, 3, true, true, false, 18, false},
                      date_case{"CDRA230210", 4, 3, true, true, false, 0, false},
                      date_case{"CDRA230723", 3, 3, true, true, false, 18, false},
                      date_case{"CDRA230724", 3, 3, true, true, true, 18, false},
                      // Updated at open: the features are not read.
                      date_case{"CDRA230303", 3, 1, false, false, false, 0, true}),
    [](const auto& info) {
      return std::string(info.param.firmware) + (info.param.group == 4 ? "_dulvar" : "");
    });

TEST_F(cindra_device, firmware_dated_230303_takes_the_update_beside_the_driver_at_open) {
  // 2.5 MiB: pieces of 1, 1 and 0.5 MiB, each behind the device's answer to the one before.
  write_update_file(2621440);
  ASSERT_TRUE(open({{"firmware", "CDRA230303"}, {"firmware_update", {{"busy_polls", 2}, {"result", 3}}}}));
  const auto announce = out_blocks(33);
  ASSERT_EQ(announce.size(), 1u);
  EXPECT_EQ(le32(announce[0].data() + 8), 2621440u);
  const auto headers = out_blocks(34);
  const auto answers = in_blocks_after(34);
  ASSERT_EQ(headers.size(), 3u);
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(le32(headers[0].data() + 4), 0u);
  EXPECT_EQ(le32(headers[0].data() + 8), 2621440u);
  EXPECT_EQ(headers[1], answers[0]);
  EXPECT_EQ(headers[2], answers[1]);
  std::vector<int> pieces;
  for (const auto& e : kxsim::trace(device_id))
    if (e.endpoint == 0x01 && e.length > 12) pieces.push_back(e.length);
  EXPECT_EQ(pieces, (std::vector<int>{1048576, 1048576, 524288}));
  const auto polls = out_blocks(81);
  const auto poll_answers = in_blocks_after(81);
  ASSERT_EQ(polls.size(), 3u);
  EXPECT_EQ(polls[1], poll_answers[0]);
  EXPECT_EQ(polls[2], poll_answers[1]);
  EXPECT_EQ(out_blocks(72).size(), 1u);
  expect_clean_wire();
}

TEST_F(cindra_device, without_update_file_the_object_is_still_built) {
  std::filesystem::remove(root_ + "/update.zip");
  kx_scanner_cindra* s = open({{"firmware", "CDRA230303"}});
  ASSERT_TRUE(s);
  EXPECT_TRUE(out_blocks(33).empty());
  EXPECT_EQ(s->update_firmware(root_ + "/missing.zip"), SCANNER_ERR_NO_DATA);
  // An empty file is no firmware: nothing is announced to the device.
  write_update_file(0);
  EXPECT_EQ(s->update_firmware(root_ + "/update.zip"), SCANNER_ERR_NO_DATA);
  std::filesystem::remove(root_ + "/update.zip");
  EXPECT_TRUE(out_blocks(33).empty());
  char buf[256] = {};
  int len = sizeof buf;
  EXPECT_EQ(kx_scanner_get_parameter(handle_, "resolution", buf, &len, nullptr), 0);
  expect_clean_wire();
}

class cindra_refused_piece : public cindra_device,
                             public ::testing::WithParamInterface<const char*> {};

// Refused with a stall of the piece, or taken without an answer: the update
// ends there, through the front end's control call.
TEST_P(cindra_refused_piece, fails_cleanly) {
  write_update_file(2621440);
  ASSERT_TRUE(open({{"firmware_update", {{"refuse_piece", 2}, {"refuse", GetParam()}}}}));
  std::string path = root_ + "/update.zip";
  unsigned len = unsigned(path.size());
  EXPECT_NE(kx_scanner_control(handle_, IO_CTRL_CODE_UPDATE_FIRMWARE, &path[0], &len), 0);
  EXPECT_EQ(out_blocks(34).size(), 2u);
  EXPECT_TRUE(out_blocks(72).empty());
  EXPECT_TRUE(out_blocks(81).empty());
}

INSTANTIATE_TEST_SUITE_P(ways, cindra_refused_piece, ::testing::Values("stall", "silent"));

// A fresh driver per case: reopening right after an unplug could find the
// departed device still listed.
TEST_F(cindra_device, a_device_that_never_finishes_times_out) {
  write_update_file(2621440);
  kx_scanner_cindra* s = open({{"firmware_update", {{"never_done", true}}}});
  ASSERT_TRUE(s);
  const auto t0 = kx::clock::now();
  EXPECT_EQ(s->update_firmware(root_ + "/update.zip"), SCANNER_ERR_TIMEOUT);
  EXPECT_GE(kx::clock::elapsed_since(t0).count(), 60000);
  // A poll a second at most; a loaded machine only makes them fewer.
  const auto polls = out_blocks(81);
  EXPECT_GE(polls.size(), 2u);
  EXPECT_LE(polls.size(), 60u);
  expect_clean_wire();
}

class cindra_update_end : public cindra_device,
                          public ::testing::WithParamInterface<std::pair<int, int>> {};

// Only the done state says the device took the firmware; the failed one is
// the device's refusal.
TEST_P(cindra_update_end, only_the_done_state_is_a_good_update) {
  write_update_file(4096);
  kx_scanner_cindra* s = open({{"firmware_update", {{"busy_polls", 1}, {"result", GetParam().first}}}});
  ASSERT_TRUE(s);
  EXPECT_EQ(s->update_firmware(root_ + "/update.zip"), GetParam().second);
  expect_clean_wire();
}

INSTANTIATE_TEST_SUITE_P(states, cindra_update_end,
                         ::testing::Values(std::make_pair(2, int(SCANNER_ERR_OK)), std::make_pair(3, 0xDE14)));

class cindra_without_identity : public cindra_device,
                                public ::testing::WithParamInterface<const char*> {};

// An empty firmware version or serial number: an object without options
// whose option calls fail cleanly.
TEST_P(cindra_without_identity, gives_an_object_without_options) {
  kx_scanner_cindra* s = open({{GetParam(), ""}});
  ASSERT_TRUE(s);
  char buf[256] = {};
  int len = sizeof buf;
  EXPECT_NE(kx_scanner_get_parameter(handle_, "resolution", buf, &len, nullptr), 0);
  len = sizeof buf;
  EXPECT_NE(kx_scanner_get_parameter(handle_, reinterpret_cast<const char*>(uintptr_t(1)), buf,
                                     &len, nullptr),
            0);
  // Setting goes to the handlers alone: nothing to record it in, nothing to crash on.
  int dpi = 300;
  len = sizeof dpi;
  kx_scanner_set_parameter(handle_, "resolution", &dpi, &len);
  set_text("paper", "A4");
  len = sizeof buf;
  EXPECT_NE(kx_scanner_get_parameter(handle_, "paper", buf, &len, nullptr), 0);
}

INSTANTIATE_TEST_SUITE_P(texts, cindra_without_identity, ::testing::Values("firmware", "serial"));

TEST_F(cindra_device, an_asleep_device_refreshes_its_features_at_start) {
  kx_scanner_cindra* s = open({{"asleep", true}, {"firmware", "CDRA230210"},
                               {"paper", {{"sheets", 1}, {"size", "A4"}}}});
  ASSERT_TRUE(s);
  EXPECT_EQ(kx_scanner_start(handle_), SCANNER_ERR_DEVICE_SLEEPING);
  kxsim::with_model(device_id, [](kxsim::model& m) {
    static_cast<kxsim::cindra::cindra_model&>(m).set_asleep(false);
  });
  bool on = true;
  EXPECT_EQ(s->on_paper_check_changed(on), SCANNER_ERR_DEVICE_NOT_SUPPORT);
  EXPECT_EQ(scan_to_end(), 0u);
  on = true;
  EXPECT_EQ(s->on_paper_check_changed(on), 0);
  expect_clean_wire();
}

TEST_F(cindra_device, an_unknown_sleep_answer_reads_no_features_at_open_but_lets_a_scan_start) {
  kx_scanner_cindra* s = open({{"sleep_answer", 5},
                               {"firmware", "CDRA230210"},
                               {"paper", {{"sheets", 1}, {"size", "A4"}}}});
  ASSERT_TRUE(s);
  bool on = true;
  EXPECT_EQ(s->on_paper_check_changed(on), SCANNER_ERR_DEVICE_NOT_SUPPORT);
  EXPECT_EQ(scan_to_end(), 0u);
  on = true;
  EXPECT_EQ(s->on_paper_check_changed(on), 0);
  expect_clean_wire();
}

TEST_F(cindra_device, leftovers_on_the_data_pipe_are_discarded) {
  kx_scanner_cindra* s = open({});
  ASSERT_TRUE(s);
  for (size_t size : {600000u, 300000u, 12u})
    ASSERT_TRUE(kxsim::send(device_id, 0x82, std::vector<uint8_t>(size, 0x5A)));
  EXPECT_EQ(s->discard_prev_scan_data(), 0);
  EXPECT_EQ(kxsim::pending(device_id, 0x82), 0u);
  EXPECT_EQ(s->get_firmware_version(), "CDRA230801");
  expect_clean_wire();
}

}  // namespace
}  // namespace cindra_host_test
