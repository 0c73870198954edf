// The emulated Brelo device beyond single exchanges: strict mode, timed
// feeding of many sheets, short reads of large records, unplug and replug.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "brelo/brelo_device.h"
#include "brelo/page_image.h"
#include "brelo_host.h"
#include "sim_watch.h"
#include "usb_codes.h"

namespace {

using brelo_test::answer;
using brelo_test::command;
using kxsim::brelo::brelo_device;

// The simulator's state outlives a test, so it is reset on both sides of each one: a device left
// plugged under "brelo1" must not meet the next test's plug().
class brelo_device_test : public ::testing::Test {
 protected:
  void SetUp() override { kxsim::reset(); }
  void TearDown() override { kxsim::reset(); }

  std::unique_ptr<usbscan::device_handle> plug_and_open(const nlohmann::json& fields) {
    std::string error;
    EXPECT_TRUE(brelo_test::plug(fields, &error)) << error;
    return brelo_test::open_device();
  }

  // Hands the test the live model to inspect what the wire doesn't show. The cast is to a
  // reference, so a model of another type throws std::bad_cast instead of giving a null pointer.
  template <typename Fn>
  void look(Fn fn) {
    kxsim::with_model("brelo1", [&](kxsim::model& m) { fn(dynamic_cast<brelo_device&>(m)); });
  }

  // For commands that answer with one value. A failed exchange is recorded as a test failure but
  // doesn't stop the test; the caller then compares against what answer() left, 0 if nothing
  // arrived.
  uint32_t ask(usbscan::device_handle& h, uint32_t cmd) {
    uint32_t value = 0, length = 0;
    EXPECT_TRUE(command(h, cmd));
    EXPECT_TRUE(answer(h, value, length));
    return value;
  }

  // Polls like the host until the device announces an image or another
  // state than 0; fails the test after the limit.
  uint32_t poll(usbscan::device_handle& h, uint32_t& length) {
    // The deadline keeps a device that never leaves state 0 from hanging the test run. The loop
    // polls without a pause, so feed delays of a few milliseconds are seen promptly.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    uint32_t state = 0;
    while (std::chrono::steady_clock::now() < limit) {
      // A broken exchange gives 0xFFFFFFFF, which is neither 71 nor 70, so a caller that loops
      // while it sees 71 stops and its check of the end state fails.
      if (!command(h, 1) || !answer(h, state, length)) return 0xFFFFFFFF;
      if (state != 0) return state;
    }
    ADD_FAILURE() << "the device stayed idle";
    return 0xFFFFFFFF;
  }

  // The order matters: command 2 requests the announced number of bytes, the reads drain them, and
  // only then does command 3 take the image over. The length must be the one poll() returned for
  // this image.
  std::vector<uint8_t> take_image(usbscan::device_handle& h, uint32_t length) {
    EXPECT_TRUE(command(h, 2, 0, length));
    auto record = brelo_test::read_bytes(h, length);
    EXPECT_EQ(record.size(), length);
    EXPECT_TRUE(command(h, 3));
    return record;
  }

  // For two-sided records only, as the back must carry a marker too. side starts at -1, a value no
  // page has. A failed ASSERT leaves just this helper, so the calling test goes on.
  void expect_sheet(const std::vector<uint8_t>& record, int sheet) {
    auto s = brelo_test::split_record(record);
    ASSERT_TRUE(s.blocks_ok);
    int n = 0, side = -1;
    ASSERT_TRUE(kxsim::brelo::read_page_marker(s.front, n, side));
    EXPECT_EQ(n, sheet);
    EXPECT_EQ(side, 0);
    ASSERT_TRUE(kxsim::brelo::read_page_marker(s.back, n, side));
    EXPECT_EQ(n, sheet);
    EXPECT_EQ(side, 1);
  }
};

TEST_F(brelo_device_test, strict_mode_counts_protocol_violations) {
  struct exchange {
    const char* what;
    std::vector<std::vector<uint8_t>> out;
    const char* violation;
  };
  auto blk = [](uint32_t c, uint32_t d, uint32_t l) { return kxsim::brelo::block(c, d, l); };
  // Each case lists its OUT transfers in order and a part of the expected violation text. Where
  // two transfers are listed, the first is the command block and the second its payload.
  const exchange cases[] = {
      {"short block", {{1, 0, 0, 0, 0, 0, 0, 0}}, "OUT transfer of 8 bytes"},
      {"unknown command", {blk(99, 0, 0)}, "unknown command 99"},
      {"firmware without its size", {blk(7, 0, 0)}, "command 7 with u32_Data 0"},
      {"roller reset without length 4", {blk(31, 0, 0)}, "command 31 with length 0"},
      {"roller reset with a payload", {blk(31, 0, 4), {0, 0, 0, 0}}, "OUT transfer of 4 bytes"},
      {"image read, nothing waiting", {blk(2, 0, 1024)}, "image read with no image waiting"},
      {"image taken, nothing waiting", {blk(3, 0, 0)}, "image taken with no image waiting"},
      {"reserved configuration bits", {blk(9, 1u << 15, 0)}, "reserved bits"},
      {"scan count over 16 bits", {blk(4, 0x10000, 0)}, "command 4 with u32_Data 65536"},
      {"serial text too long", {blk(28, 0, 14), std::vector<uint8_t>(15, 'A')}, "serial number text of 15"},
      {"serial write announced with 12", {blk(28, 0, 12), {'A'}}, "command 28 with length 12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kxsim::reset();
    auto h = plug_and_open({{"feed_ms", 0}});
    ASSERT_TRUE(h);
    // bytes is a copy because the same bulk() call also serves reads and so takes a writable
    // buffer, while the cases are const.
    for (auto bytes : c.out) {
      int moved = 0;
      // The transfer itself has to succeed: a violation is put on record and doesn't show as an
      // error on the bulk pipe.
      ASSERT_EQ(h->bulk(0x02, bytes.data(), int(bytes.size()), &moved, 1000), 0);
    }
    auto v = kxsim::violations("brelo1");
    ASSERT_FALSE(v.empty());
    EXPECT_NE(v.front().find(c.violation), std::string::npos) << v.front();
  }
  kxsim::reset();
  auto h = plug_and_open({});
  uint8_t setup[8] = {};
  // Control requests differ from the bulk cases: the call must fail and also be recorded.
  EXPECT_LT(h->control(0xC0, 1, 0, 0, setup, 8, 1000), 0);
  ASSERT_FALSE(kxsim::violations("brelo1").empty());
  EXPECT_NE(kxsim::violations("brelo1").front().find("control request"), std::string::npos);
}

TEST_F(brelo_device_test, timed_duplex_scan_of_fifty_sheets_in_short_reads) {
  auto h = plug_and_open({{"feed_ms", 2},
                          {"total_count", 100},
                          {"roller_count", 10},
                          {"paper", {{"sheets", 50}, {"size", "A6"}, {"duplex", true}}}});
  ASSERT_TRUE(h);
  kxsim::fault f;
  f.kind = kxsim::fault_kind::short_read;
  f.endpoint = 0x81;
  // 3000 is no multiple of 1024, so a read cut there ends inside a block and read_bytes() has to
  // join the pieces. The 12-byte answers are below the limit.
  f.bytes = 3000;
  f.count = -1;
  ASSERT_TRUE(kxsim::inject("brelo1", f));
  ASSERT_TRUE(command(*h, 9, 0x4061));
  ASSERT_EQ(ask(*h, 13), 1u);
  // The count exceeds the 50 sheets in the stack, so it is the paper running out that ends the
  // scan, and that must come as the normal end state 70.
  ASSERT_TRUE(command(*h, 4, 0xFFFF));
  std::vector<std::vector<uint8_t>> got;
  for (;;) {
    uint32_t length = 0;
    const uint32_t state = poll(*h, length);
    if (state != 71) {
      EXPECT_EQ(state, 70u);
      break;
    }
    got.push_back(take_image(*h, length));
  }
  ASSERT_EQ(got.size(), 50u);
  for (size_t i = 0; i < got.size(); ++i) expect_sheet(got[i], int(i + 1));
  look([&](brelo_device& d) {
    EXPECT_EQ(d.records(), got);
    // Both counters go up by sheets, not by sides: 100 + 50 = 150 and 10 + 50 = 60, although the
    // duplex scan delivers 100 pages.
    EXPECT_EQ(d.total_count(), 150u);
    EXPECT_EQ(d.roller_count(), 60u);
    EXPECT_TRUE(d.configuration().color);
  });
  // The same question gave 1 before the scan; with the 50 sheets gone it gives 0.
  EXPECT_EQ(ask(*h, 13), 0u);
  EXPECT_EQ(kxsim::pending("brelo1", 0x81), 0u);
  EXPECT_TRUE(kxsim::violations("brelo1").empty());
}

TEST_F(brelo_device_test, a_record_over_512_kib_in_short_reads) {
  auto h = plug_and_open({{"feed_ms", 0},
                          {"texture", true},
                          {"jpeg_quality", 95},
                          {"paper", {{"sheets", 1}, {"size", "A4"}}}});
  ASSERT_TRUE(h);
  kxsim::fault f;
  f.kind = kxsim::fault_kind::short_read;
  f.endpoint = 0x81;
  f.bytes = 100000;
  f.count = -1;
  ASSERT_TRUE(kxsim::inject("brelo1", f));
  ASSERT_TRUE(command(*h, 9, 0x4061));
  ASSERT_TRUE(command(*h, 4, 1));
  uint32_t length = 0;
  ASSERT_EQ(poll(*h, length), 71u);
  // 0x80000 is 524288 bytes, so with reads cut at 100000 bytes the record takes at least six
  // transfers. Grain and the high JPEG quality are there to make the page this large.
  EXPECT_GT(length, 0x80000u);
  auto record = take_image(*h, length);
  expect_sheet(record, 1);
  look([&](brelo_device& d) { EXPECT_EQ(d.records().back(), record); });
  EXPECT_TRUE(kxsim::violations("brelo1").empty());
}

TEST_F(brelo_device_test, unplug_after_a_sheet_and_replug_keep_memory_and_paper) {
  // The watch has to exist before the plug, so that plugging is event 0 and the unplug is event 1,
  // the one checked below.
  sim_watch watch;
  auto h = plug_and_open({{"feed_ms", 0},
                          {"total_count", 10},
                          {"paper", {{"sheets", 4}, {"size", "A6"},
                                     {"conditions", {{{"sheet", 2}, {"event", "unplug"}}}}}}});
  ASSERT_TRUE(h);
  // The announced length is 14 while the text has 5 bytes: the length in the block is fixed, and
  // the text may be shorter.
  ASSERT_TRUE(command(*h, 28, 0, 14));
  std::vector<uint8_t> serial{'N', 'E', 'W', '-', '1'};
  int moved = 0;
  ASSERT_EQ(h->bulk(0x02, serial.data(), 5, &moved, 1000), 0);
  ASSERT_TRUE(command(*h, 4, 0xFFFF));
  for (int sheet = 1; sheet <= 2; ++sheet) {
    uint32_t length = 0;
    ASSERT_EQ(poll(*h, length), 71u);
    expect_sheet(take_image(*h, length), sheet);
  }
  // Taking sheet 2's image made the device leave.
  ASSERT_TRUE(watch.wait_for(2));
  EXPECT_FALSE(watch.events()[1].second);
  uint8_t b[12] = {1};
  EXPECT_EQ(h->bulk(0x02, b, 12, &moved, 1000), usbscan::LIBUSB_ERROR_NO_DEVICE);
  // The old handle belongs to the device that left, so it is released before the device is plugged
  // again and opened anew.
  h.reset();
  ASSERT_TRUE(kxsim::plug_again("brelo1"));
  h = brelo_test::open_device();
  ASSERT_TRUE(h);
  // The counter went from 10 to 12 with the two sheets and kept its value over the replug; two of
  // the four sheets are still in the stack, hence the 1 from command 13.
  EXPECT_EQ(ask(*h, 12), 12u);
  EXPECT_EQ(ask(*h, 13), 1u);
  ASSERT_TRUE(command(*h, 29, 12));
  EXPECT_EQ(brelo_test::read_bytes(*h, 12),
            (std::vector<uint8_t>{'N', 'E', 'W', '-', '1', 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(command(*h, 4, 1));
  uint32_t length = 0;
  ASSERT_EQ(poll(*h, length), 71u);
  // Sheet 3, not 1: the stack goes on where the unplug interrupted it.
  expect_sheet(take_image(*h, length), 3);
  look([&](brelo_device& d) {
    ASSERT_EQ(d.serial_writes().size(), 1u);
    EXPECT_EQ(d.serial_writes()[0], serial);
  });
  EXPECT_TRUE(kxsim::violations("brelo1").empty());
}

TEST_F(brelo_device_test, configuration_fields_and_gray_png_pages) {
  auto h = plug_and_open({{"feed_ms", 0}, {"gray_format", "png"}, {"paper", {{"sheets", 1}, {"size", "A6"}}}});
  ASSERT_TRUE(h);
  // paper 14, gray, dpi 1, double feed, skew check level 5, not a raw test, size check
  const uint32_t word = 14 | 1u << 6 | 1u << 8 | 1u << 10 | 5u << 11 | 1u << 14 | 1u << 21;
  ASSERT_TRUE(command(*h, 9, word));
  ASSERT_TRUE(command(*h, 4, 1));
  uint32_t length = 0;
  ASSERT_EQ(poll(*h, length), 71u);
  auto sides = brelo_test::split_record(take_image(*h, length));
  // The size check comes first because begin() + 4 is valid only with at least four bytes.
  ASSERT_GE(sides.front.size(), 4u);
  EXPECT_EQ(std::vector<uint8_t>(sides.front.begin(), sides.front.begin() + 4),
            (std::vector<uint8_t>{0x89, 'P', 'N', 'G'}));
  look([&](brelo_device& d) {
    auto p = d.configuration();
    EXPECT_EQ(p.paper, 14u);
    EXPECT_FALSE(p.color);
    EXPECT_EQ(p.dpi, 1u);
    EXPECT_TRUE(p.double_feed);
    EXPECT_FALSE(p.staple);
    EXPECT_TRUE(p.skew_detect);
    EXPECT_EQ(p.skew_level, 5u);
    EXPECT_TRUE(p.bit14);
    EXPECT_TRUE(p.size_check);
    EXPECT_EQ(d.last_scan_count(), 1u);
  });
  EXPECT_TRUE(kxsim::violations("brelo1").empty());
}

TEST_F(brelo_device_test, scenario_examples_plug_and_bad_fields_are_refused) {
  for (const auto& e : std::filesystem::directory_iterator(BRELO_SCENARIO_DIR)) {
    SCOPED_TRACE(e.path().string());
    std::ifstream in(e.path());
    auto doc = nlohmann::json::parse(in);
    for (const auto& entry : doc.at("devices")) {
      std::string error;
      EXPECT_TRUE(kxsim::plug(entry, &error)) << error;
    }
    // Devices of one scenario file must not stay plugged while the next file's are added.
    kxsim::reset();
  }
  // Each entry must make plug() return false with an error that names the model, so the author of
  // a scenario can tell which device was refused.
  const nlohmann::json bad[] = {
      {{"conditions", "sometimes"}},
      {{"jpeg_quality", 0}},
      {{"paper", {{"sheets", 1}, {"conditions", {{{"sheet", 1}, {"event", "meteor"}}}}}}},
      {{"paper", {{"sheets", 1}, {"conditions", {{{"sheet", 1}, {"event", "state"}}}}}}},
  };
  for (const auto& fields : bad) {
    std::string error;
    EXPECT_FALSE(brelo_test::plug(fields, &error)) << fields.dump();
    EXPECT_NE(error.find("brelo"), std::string::npos) << error;
  }
}

}  // namespace
