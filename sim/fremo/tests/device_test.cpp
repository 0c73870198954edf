// The emulated Fremo device through its wire: scans, conditions, registers
// with their side effects, strict mode, device files and firmware.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <dirent.h>
#include <opencv2/imgcodecs.hpp>

#include "sanitizer_timing.h"
#include "scan_host.h"

namespace {

using namespace fremo_test;
using kxsim::fremo::fremo_model;

// Each test starts and ends with a reset simulator and talks to the device through one host at a
// time. plug() replaces that host, so one test can go through several device configurations; a
// host reference from an earlier plug() is dead after the next one.
class fremo_device : public ::testing::Test {
 protected:
  void SetUp() override { kxsim::reset(); }
  void TearDown() override {
    // The host goes first, while the simulated device it is connected to still exists; plug()
    // keeps the same order.
    h_.reset();
    kxsim::reset();
  }
  // Returns a reference, so only EXPECT can be used here: the ASSERT macros need a function
  // returning void. A device that fails to plug marks the test as failed but does not end it.
  host& plug(nlohmann::json fields) {
    h_.reset();
    kxsim::reset();
    h_ = std::make_unique<host>();
    EXPECT_TRUE(h_->plug(fields));
    return *h_;
  }
  // Tests that expect this to be empty stream violations().front() into the message. gtest
  // evaluates the streamed part only on failure, so front() is not called on an empty list.
  std::vector<std::string> violations() { return kxsim::violations(device_id); }

  std::unique_ptr<host> h_;
};

// A6 sides are small, 827 x 1165 pixels at 200 dpi, which keeps rendering cheap. Each condition is
// an object naming the sheet it strikes and the event.
nlohmann::json paper(int sheets, nlohmann::json conditions = nlohmann::json::array()) {
  return {{"sheets", sheets}, {"size", "A6"}, {"conditions", conditions}};
}

TEST_F(fremo_device, duplex_and_simplex_scans_deliver_every_side_in_order) {
  struct sides_case {
    const char* name;
    bool duplex;
    // Single bytes of the settings block to override, by their offset in the block.
    std::map<size_t, uint8_t> bytes;
    nlohmann::json conditions;
    // Expected pages as (sheet, side) in order of arrival, side 0 being the front.
    std::vector<std::pair<int, int>> pages;
  };
  // Byte 57 swaps the sides within each sheet but leaves the sheets in order. With byte 50 set,
  // the blank back {2, 1} is dropped, so five pages remain of six.
  const std::vector<sides_case> cases = {
      {"duplex", true, {}, nlohmann::json::array(), {{1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1}}},
      {"simplex", false, {}, nlohmann::json::array(), {{1, 0}, {2, 0}, {3, 0}}},
      {"back first", true, {{57, 1}}, nlohmann::json::array(), {{1, 1}, {1, 0}, {2, 1}, {2, 0}, {3, 1}, {3, 0}}},
      {"blank back dropped", true, {{50, 1}}, {{{"sheet", 2}, {"event", "blank_back"}}},
       {{1, 0}, {1, 1}, {2, 0}, {3, 0}, {3, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host& h = plug({{"paper", paper(3, c.conditions)}, {"total_count", 10}, {"roller_count", 4}});
    block_fields f;
    f.duplex = c.duplex;
    f.bytes = c.bytes;
    auto r = scan(h, default_word, f);
    EXPECT_EQ(r.pages, c.pages);
    EXPECT_TRUE(r.events.empty());
    // Both counters count sheets, not sides or delivered images: 10 + 3 and 4 + 3 hold for
    // simplex, for duplex and with a dropped blank back.
    EXPECT_EQ(h.read(83), 13u);
    EXPECT_EQ(h.read(85), 7u);
    EXPECT_EQ(h.read(1) & 3, 0u);
    EXPECT_TRUE(violations().empty()) << violations().front();
  }
}

TEST_F(fremo_device, images_have_the_block_s_size_and_format) {
  struct format_case {
    uint8_t pixtype;
    float dpi;
    // The first two bytes of the delivered file: FF D8 opens a JPEG, 89 'P' a PNG. Pixtype 0 is
    // the one that gives a PNG here.
    uint8_t magic0, magic1;
  };
  for (const auto& c : {format_case{2, 200, 0xFF, 0xD8}, format_case{1, 300, 0xFF, 0xD8},
                        format_case{0, 200, 0x89, 'P'}}) {
    SCOPED_TRACE(int(c.pixtype));
    host& h = plug({{"paper", paper(1)}});
    block_fields f;
    f.pixtype = c.pixtype;
    f.dpi = c.dpi;
    f.duplex = false;
    send_settings(h, default_word, make_block(f));
    ASSERT_EQ(h.write(0, 0), 4);
    ASSERT_EQ(word_at(h.packet(), 0), 4u);
    h.with([&](fremo_model& m) {
      ASSERT_EQ(m.images_waiting(), 1u);
    });
    // The order for one image: register 9 tells its size, writing 8 sends it, the bulk read
    // fetches it, and writing 12 drops it so that the next can come forward.
    const uint32_t size = h.read(9);
    ASSERT_EQ(h.write(8, 1), 4);
    auto bytes = h.bulk_read(size);
    ASSERT_EQ(bytes.size(), size);
    EXPECT_EQ(bytes[0], c.magic0);
    EXPECT_EQ(bytes[1], c.magic1);
    int sheet = 0, side = 0;
    // The marker must be readable from the black and white page too, where its gray levels were
    // cut to 0 and 255.
    EXPECT_TRUE(kxsim::fremo::read_page_marker(bytes, sheet, side));
    EXPECT_EQ(sheet, 1);
    ASSERT_EQ(h.write(12, 1), 4);
  }
}

// The custom area of the block, in pixels at the capture resolution, is cut
// out of each side and clipped to it; an area off the page leaves no image.
TEST_F(fremo_device, custom_area_is_cut_by_the_device) {
  // The expected sizes follow from clipping to 827 x 1165: from (700, 1000) there are 127 x 165
  // pixels left, and from (-50, -20) a 100 x 100 area keeps 50 x 80. At x = 900 it lies wholly to
  // the right of the page. With enable 0 the other values are ignored and the whole page comes.
  struct area_case {
    int enable, x, y, width, height;
    int expect_width, expect_height;  // 0: no image
  };
  // An A6 side at 200 dpi is 827 x 1165.
  const area_case cases[] = {{1, 100, 200, 300, 400, 300, 400},
                             {1, 700, 1000, 400, 400, 127, 165},
                             {1, -50, -20, 100, 100, 50, 80},
                             {1, 900, 0, 100, 100, 0, 0},
                             {0, 100, 200, 300, 400, 827, 1165}};
  for (const area_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " enable " + std::to_string(c.enable));
    host& h = plug({{"paper", paper(1)}});
    block_fields f;
    f.duplex = false;
    const int32_t area[5] = {c.enable, c.x, c.y, c.width, c.height};
    // The area is five little-endian 32-bit fields from offset 140 to 159, the enable flag first.
    // Going through uint32_t keeps the shifts well defined for negative values: -50 becomes
    // 0xFFFFFFCE and is stored as CE FF FF FF.
    for (int i = 0; i < 5; ++i)
      for (int b = 0; b < 4; ++b) f.bytes[140 + 4 * i + b] = uint8_t(uint32_t(area[i]) >> (8 * b));
    send_settings(h, default_word, make_block(f));
    ASSERT_EQ(h.write(0, 0), 4);
    std::vector<cv::Size> sizes;
    // Reads up to the packet whose first word is 6, the end of the scan, since an area off the
    // page gives no image to wait for.
    for (;;) {
      const auto p = h.packet();
      // packet() gives an empty vector when nothing arrives, so this also ends the loop if the
      // device falls silent.
      ASSERT_EQ(p.size(), 64u);
      if (word_at(p, 0) == 6) break;
      // Register 7 holds the number of waiting images. It falls only when an image is dropped
      // through register 12, so the loop depends on that last write.
      while (h.read(7) > 0) {
        const uint32_t size = h.read(9);
        ASSERT_EQ(h.write(8, 1), 4);
        const auto bytes = h.bulk_read(size);
        sizes.push_back(cv::imdecode(bytes, cv::IMREAD_UNCHANGED).size());
        ASSERT_EQ(h.write(12, 1), 4);
      }
    }
    if (c.expect_width == 0) {
      EXPECT_TRUE(sizes.empty());
    } else {
      ASSERT_EQ(sizes.size(), 1u);
      EXPECT_EQ(sizes[0], cv::Size(c.expect_width, c.expect_height));
    }
    EXPECT_TRUE(violations().empty()) << violations().front();
  }
}

TEST_F(fremo_device, conditions_end_the_scan_after_the_pages_before_them) {
  struct condition_case {
    const char* event;
    int sheet;
    uint32_t word;
    std::map<size_t, uint8_t> bytes;
    // Expected event packets as (code, value), in order.
    std::vector<std::pair<uint32_t, uint32_t>> events;
    size_t pages;
  };
  // Staple detection has to be switched on by bit 9 of the configuration word. The table runs the
  // same staple with and without it, and without it all six pages arrive.
  const uint32_t staple = default_word | 1u << 9;
  // Three duplex sheets make six pages. A condition that stops the feeder at sheet 2 leaves the
  // two sides of sheet 1. dog_ear and size_check still deliver sheet 2 itself, hence four pages,
  // while code6 and nothing are reported without ending the scan, hence six.
  const std::vector<condition_case> cases = {
      {"jam", 1, default_word, {}, {{1, 16}}, 0},
      {"jam", 2, default_word, {}, {{1, 16}}, 2},
      {"double_feed", 1, default_word, {}, {{1, 32}}, 0},
      {"double_feed", 2, default_word, {}, {{1, 32}}, 2},
      {"double_feed", 2, 0x61, {}, {}, 6},  // no ultrasonic check: a plain sheet
      {"no_paper", 2, default_word, {}, {{1, 2}}, 2},
      {"cover_open", 1, default_word, {}, {{1, 4}}, 0},
      {"cover_open", 2, default_word, {}, {{1, 4}}, 2},
      {"staple", 2, staple, {}, {{1, 64}}, 2},
      {"staple", 2, default_word, {}, {}, 6},
      {"dog_ear", 2, default_word, {{83, 1}}, {{4, 1}}, 4},
      {"size_check", 2, default_word | 1u << 21, {}, {{4, 2}}, 4},
      {"capture_failure", 2, default_word, {}, {{3, 0}}, 2},
      {"no_image", 1, default_word, {}, {{3, 1}}, 0},
      {"skew", 1, default_word | 1u << 10, {}, {{1, 128}}, 0},
      {"feeding", 2, default_word, {}, {{1, 8}}, 2},
      {"device_timeout", 2, default_word, {}, {{1, 0x10000}}, 2},
      {"device_timeout2", 1, default_word, {}, {{1, 0x80000}}, 0},
      {"size", 2, default_word, {}, {{1, 0x20000}}, 2},
      {"code6", 2, default_word, {}, {{1, 6}}, 6},
      {"nothing", 1, default_word, {}, {{2, 0}}, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.event) + " at sheet " + std::to_string(c.sheet));
    host& h = plug({{"paper", paper(3, {{{"sheet", c.sheet}, {"event", c.event}}})},
                    {"timing", {{"feed_ms", 2}, {"process_ms", 1}, {"stopscan_ms", 1}}}});
    block_fields f;
    f.bytes = c.bytes;
    auto r = scan(h, c.word, f);
    EXPECT_FALSE(r.lost);
    EXPECT_EQ(r.events, c.events);
    EXPECT_EQ(r.pages.size(), c.pages);
    // Pages come in pairs: indexes 0 and 1 belong to sheet 1, 2 and 3 to sheet 2. A page from the
    // sheet with the condition in place of an earlier one would show here.
    for (size_t i = 0; i < r.pages.size(); ++i) EXPECT_EQ(r.pages[i].first, int(i / 2) + 1);
    // The device must be idle again however the scan ended, by a condition or by running out of
    // paper.
    EXPECT_EQ(h.read(1) & 3, 0u);
    EXPECT_TRUE(violations().empty()) << violations().front();
  }
}

// Neither event ends the scan: all six pages still arrive, and the short packet is counted instead
// of being taken for a lost device.
TEST_F(fremo_device, short_packet_and_text_message_during_a_scan) {
  host& h = plug({{"paper", paper(3, {{{"sheet", 2}, {"event", "short_packet"}},
                                      {{"sheet", 3}, {"event", "message"}}})}});
  auto r = scan(h);
  EXPECT_EQ(r.short_packets, 1);
  EXPECT_EQ(r.pages.size(), 6u);
  ASSERT_EQ(r.texts.size(), 1u);
  EXPECT_EQ(r.texts[0], "message at sheet 3");
  EXPECT_TRUE(violations().empty()) << violations().front();
}

TEST_F(fremo_device, bad_device_values_for_the_host_to_check) {
  // Images counted whose size register answers -1.
  host& h = plug({{"paper", paper(1, {{{"sheet", 1}, {"event", "size_unknown"}}})},
                  {"timing", {{"stop_wait_ms", 100}}}});
  send_settings(h, default_word, make_block({}));
  ASSERT_EQ(h.write(0, 0), 4);
  ASSERT_EQ(word_at(h.packet(), 0), 4u);
  // Both sides are counted as waiting although neither has a usable size, so the count alone does
  // not tell the host that an image can be read.
  EXPECT_EQ(h.read(7), 2u);
  EXPECT_EQ(h.read(9), 0xFFFFFFFFu);
  // STOPSCAN comes although the images stay.
  EXPECT_EQ(word_at(h.packet(), 0), 6u);
  EXPECT_TRUE(violations().empty()) << violations().front();

  // A text length far beyond the text.
  host& m = plug({{"paper", paper(1, {{{"sheet", 1}, {"event", "long_message"}}})}});
  send_settings(m, default_word, make_block({}));
  ASSERT_EQ(m.write(0, 0), 4);
  auto p = m.packet();
  // The images of the sheet are taken on the way to the text packet, whose first word is 5. An
  // empty packet ends the loop as well, so a missing text fails the assertion below instead of
  // looping on.
  while (!p.empty() && word_at(p, 0) != 5) {
    scan_result ignored;
    take_images(m, ignored);
    p = m.packet();
  }
  ASSERT_FALSE(p.empty());
  // The word at byte 8 is the text's length. The test stops there and does not try to read that
  // many bytes.
  EXPECT_EQ(word_at(p, 8), 0x7FFFFFFFu);

  // A file size register answering 4 GiB - 1.
  host& f = plug({{"reported_sizes", {{"/var/log/syslog", 0xFFFFFFFFu}}}});
  const std::string path = "/var/log/syslog";
  // A device file is chosen by writing the length of its path to register 43 and then sending the
  // path itself over bulk; register 41 then answers its size.
  ASSERT_EQ(f.write(43, uint32_t(path.size())), 4);
  ASSERT_EQ(f.bulk_write(std::vector<uint8_t>(path.begin(), path.end())), int(path.size()));
  EXPECT_EQ(f.read(41), 0xFFFFFFFFu);
}

TEST_F(fremo_device, failed_image_read_leaves_the_image_to_be_sent_again) {
  host& h = plug({{"paper", paper(1)}});
  block_fields b;
  b.duplex = false;
  send_settings(h, default_word, make_block(b));
  ASSERT_EQ(h.write(0, 0), 4);
  ASSERT_EQ(word_at(h.packet(), 0), 4u);
  const uint32_t size = h.read(9);
  // The fault lets 100 bytes of the next bulk read on this endpoint through and then times out, as
  // a transfer broken off midway would.
  kxsim::fault cut;
  cut.kind = kxsim::fault_kind::partial_timeout;
  cut.endpoint = 0x86;
  cut.bytes = 100;
  ASSERT_TRUE(kxsim::inject(device_id, cut));
  ASSERT_EQ(h.write(8, 1), 4);
  std::vector<uint8_t> buf(size);
  int moved = 0;
  // Read with the plain bulk call, because both the error code and the number of bytes moved
  // matter here.
  EXPECT_EQ(h.h().bulk(0x86, buf.data(), int(size), &moved, 1000), usbscan::LIBUSB_ERROR_TIMEOUT);
  EXPECT_EQ(moved, 100);
  EXPECT_EQ(h.read(7), 1u);  // not popped: still there
  // Sending an image does not remove it, only writing register 12 does. The host can therefore ask
  // for the same image again and gets it whole.
  scan_result r;
  take_images(h, r);
  EXPECT_EQ(r.pages, (std::vector<std::pair<int, int>>{{1, 0}}));
  EXPECT_EQ(word_at(h.packet(), 0), 6u);
  EXPECT_TRUE(violations().empty()) << violations().front();
}

TEST_F(fremo_device, empty_feeder_reports_no_paper_then_stops) {
  host& h = plug({{"paper", paper(0)}});
  EXPECT_EQ(h.read(38), 0u);
  auto r = scan(h);
  // The same event as a feeder that runs out at a no_paper condition, so a host needs no separate
  // handling for a scan that never had a sheet.
  EXPECT_EQ(r.events, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 2}}));
  EXPECT_TRUE(r.pages.empty());
  EXPECT_EQ(r.stopscans, 1);
}

TEST_F(fremo_device, double_fed_image_appears_after_processing_when_kept) {
  host& h = plug({{"paper", paper(3, {{{"sheet", 2}, {"event", "double_feed"}}})},
                  {"timing", {{"double_feed_image_ms", 500}}}});
  block_fields f;
  // Byte 180 makes the device keep the image of a double-fed sheet. Without it the same condition
  // at sheet 2 leaves two pages instead of four.
  f.bytes = {{180, 1}};
  send_settings(h, default_word, make_block(f));
  ASSERT_EQ(h.write(0, 0), 4);
  bool checked = false;
  auto r = read_scan(h, 1, [&](scan_result& so_far) {
    // The callback may run again after the event, but the checks hold only right after it, so they
    // are done once.
    if (checked || so_far.events.empty()) return;
    checked = true;
    // Processing goes on and no image is there yet; then it comes.
    EXPECT_EQ(h.read(36), 0u);
    EXPECT_EQ(h.read(7), 0u);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls until register 36 reports that processing has ended. The limit turns a device that
    // never finishes into a failed check on register 7 instead of an endless loop.
    while (h.read(36) == 0 && std::chrono::steady_clock::now() < limit) {
    }
    EXPECT_EQ(h.read(7), 2u);
  });
  EXPECT_TRUE(checked);
  // Sheet 1 and the double-fed sheet 2 give two sides each; sheet 3 is not fed.
  EXPECT_EQ(r.pages.size(), 4u);
  EXPECT_TRUE(violations().empty()) << violations().front();
}

TEST_F(fremo_device, scannum_counts_images_and_leaves_the_rest_in_the_feeder) {
  host& h = plug({{"paper", paper(5)}});
  block_fields f;
  // The limit counts images, not sheets: four images in duplex are two sheets. The total count
  // therefore goes from its starting 1000 to 1002, and three sheets stay in the feeder.
  f.scannum = 4;
  auto r = scan(h, default_word, f);
  EXPECT_EQ(r.pages.size(), 4u);
  EXPECT_EQ(h.read(38), 0x10u);  // paper left (poisoned "yes")
  h.with([](fremo_model& m) { EXPECT_EQ(m.total_count(), 1002u); });
}

// A host that takes no image holds the feeder back once the waiting images
// fill the device's buffer; when it takes enough to fall below it, one more
// sheet comes, and every page still arrives in order.
TEST_F(fremo_device, full_image_buffer_holds_the_feeder_until_the_host_takes_an_image) {
  struct buffer_case {
    bool duplex;
    size_t held;   // images waiting once the feeder stops
    size_t drops;  // images dropped before the next sheet comes; 0: a stop instead
  };
  // A buffer of one byte is full with any image in it: the sheet's sides wait.
  const buffer_case cases[] = {{true, 2, 2}, {false, 1, 1}, {true, 2, 0}};
  for (const buffer_case& c : cases) {
    SCOPED_TRACE(std::string(c.duplex ? "duplex" : "simplex") + ", drops " + std::to_string(c.drops));
    host& h = plug({{"paper", paper(8)},
                    {"buffer_bytes", 1},
                    {"timing", {{"feed_ms", 1}, {"process_ms", 1}, {"stopscan_ms", 1}}}});
    block_fields f;
    f.duplex = c.duplex;
    send_settings(h, default_word, make_block(f));
    ASSERT_EQ(h.write(0, 0), 4);
    const size_t per_sheet = c.duplex ? 2 : 1;
    // One image packet comes per sheet, not per side, so a held count of 2 in duplex means a
    // single packet.
    for (size_t sheet = 0; sheet < c.held / per_sheet; ++sheet) {
      const auto p = h.packet();
      ASSERT_EQ(p.size(), 64u);
      EXPECT_EQ(word_at(p, 0), 4u);
    }
    // Silence with seven sheets still in the feeder shows that it is being held back and is not
    // empty.
    EXPECT_TRUE(h.packet(300).empty());
    EXPECT_EQ(h.read(7), c.held);
    // The count starts at 1000, so one sheet fed gives 1001 in every case.
    EXPECT_EQ(h.read(83), 1000 + c.held / per_sheet);

    scan_result r;
    if (c.drops == 0) {
      // A stop while the feeder waits ends the scan there.
      ASSERT_EQ(h.write(0, 1), 4);
      // Images already captured outlive the stop and can still be taken; read_scan() then finds no
      // further page.
      take_images(h, r);
      EXPECT_EQ(r.pages.size(), c.held);
      const scan_result end = read_scan(h);
      EXPECT_TRUE(end.pages.empty());
      EXPECT_EQ(h.read(83), 1000 + c.held / per_sheet);
    } else {
      // Drops the images without reading them, which frees the buffer just as well.
      for (size_t i = 0; i < c.drops; ++i) ASSERT_EQ(h.write(12, 1), 4);
      const auto p = h.packet();
      ASSERT_EQ(p.size(), 64u);
      EXPECT_EQ(word_at(p, 0), 4u);
      // One new sheet has come in for the dropped images: 2 - 2 + 2 = 2 in duplex, 1 - 1 + 1 = 1
      // in simplex.
      EXPECT_EQ(h.read(7), c.held - c.drops + per_sheet);
      take_images(h, r);
      const scan_result rest = read_scan(h);
      r.pages.insert(r.pages.end(), rest.pages.begin(), rest.pages.end());
      // The dropped images are missing from the total: 16 - 2 = 14 pages in duplex, 8 - 1 = 7 in
      // simplex.
      EXPECT_EQ(r.pages.size(), 8 * per_sheet - c.drops);
    }
    // Pairs compare by sheet and then by side, so a strict rise rules out duplicates as well as a
    // wrong order.
    for (size_t i = 1; i < r.pages.size(); ++i) EXPECT_LT(r.pages[i - 1], r.pages[i]);
    h.with([&](fremo_model& m) { EXPECT_FALSE(m.scanning()); });
    EXPECT_TRUE(violations().empty()) << violations().front();
  }
}

TEST_F(fremo_device, stop_ends_after_the_current_sheet_and_the_next_scan_goes_on) {
  // Sheets come slowly enough that a loaded machine (or a sanitizer build)
  // still stops the scan before the feeder is empty.
  host& h = plug({{"paper", paper(10)}, {"timing", {{"feed_ms", limit_ms(150).count()}}}});
  send_settings(h, default_word, make_block({}));
  ASSERT_EQ(h.write(0, 0), 4);
  bool stopped = false;
  uint32_t fed_at_stop = 0;
  auto r = read_scan(h, 1, [&](scan_result& so_far) {
    // Stops once, after the first page has arrived, so that the scan is surely under way.
    if (!stopped && !so_far.pages.empty()) {
      stopped = true;
      // The total count starts at 1000, so the difference is the number of sheets fed in this
      // scan.
      fed_at_stop = h.read(83) - 1000;
      ASSERT_EQ(h.write(0, 1), 4);
    }
  });
  // At most the sheet in the feeder when the stop came follows.
  EXPECT_LE(r.pages.size(), 2 * (fed_at_stop + 1));
  EXPECT_GE(r.pages.size(), 2u);
  // If all 20 pages had come before the stop, the second scan would have nothing left to prove.
  ASSERT_LT(r.pages.size(), 20u);
  // A stop does not split a sheet, so half the pages is the number of sheets gone. After four
  // pages the next scan must begin with sheet 3.
  const size_t first = r.pages.size() / 2;
  auto rest = scan(h);
  EXPECT_EQ(rest.pages.size() + r.pages.size(), 20u);
  ASSERT_FALSE(rest.pages.empty());
  EXPECT_EQ(rest.pages.front().first, int(first) + 1);
  h.with([](fremo_model& m) { EXPECT_EQ(m.stops(), 1); });
  EXPECT_TRUE(violations().empty()) << violations().front();
}

TEST_F(fremo_device, wait_for_paper_mode_ends_batches_and_stops_on_request) {
  host& h = plug({{"paper", paper(2)}});
  // Bit 15 keeps the scan open when the feeder runs empty.
  const uint32_t wait = default_word | 1u << 15;
  send_settings(h, wait, make_block({}));
  ASSERT_EQ(h.write(0, 0), 4);
  auto first = read_scan(h);
  EXPECT_EQ(first.pages.size(), 4u);
  // The batch has ended for the host, but the scan itself goes on and needs no new start when
  // paper is loaded.
  h.with([](fremo_model& m) { EXPECT_TRUE(m.scanning()); });
  EXPECT_EQ(h.read(1) & 3, 0u);  // idle while waiting for paper
  kxsim::sheet s;
  // A number outside the first batch's 1 and 2 shows that these pages come from the newly loaded
  // sheet.
  s.number = 7;
  h.with([&](fremo_model& m) { m.load_paper({s}); });
  auto second = read_scan(h);
  EXPECT_EQ(second.pages, (std::vector<std::pair<int, int>>{{7, 0}, {7, 1}}));
  // In this mode running out of paper does not end the scan, so only a stop does. It is confirmed
  // by one more STOPSCAN.
  ASSERT_EQ(h.write(0, 1), 4);
  auto last = read_scan(h);
  EXPECT_EQ(last.stopscans, 1);
  h.with([](fremo_model& m) { EXPECT_FALSE(m.scanning()); });
  EXPECT_TRUE(violations().empty()) << violations().front();
}

TEST_F(fremo_device, unplug_after_a_sheet_and_replug_keeps_the_device_storage) {
  host& h = plug({{"paper", paper(4, {{{"sheet", 2}, {"event", "unplug"}}})}, {"total_count", 50}});
  auto r = scan(h);
  EXPECT_TRUE(r.lost);
  uint8_t d[4];
  // A plain control request, so that the error code of the missing device can be seen.
  EXPECT_EQ(h.h().control(0xC0, 99, 83, 0, d, 4, 100), usbscan::LIBUSB_ERROR_NO_DEVICE);
  ASSERT_TRUE(kxsim::replug(device_id));
  // The connection does not survive the unplugging; the host must open the device anew.
  ASSERT_TRUE(h.open());
  // 50 + 2: sheet 2 was fed and counted before the unplugging, so the count survives it and the
  // next scan goes on with sheet 3.
  EXPECT_EQ(h.read(83), 52u);
  auto rest = scan(h);
  EXPECT_EQ(rest.pages, (std::vector<std::pair<int, int>>{{3, 0}, {3, 1}, {4, 0}, {4, 1}}));
  EXPECT_TRUE(violations().empty()) << violations().front();
}

TEST_F(fremo_device, busy_bits_clear_a_while_after_stopscan) {
  host& h = plug({{"paper", paper(1)}, {"timing", {{"busy_after_stop_ms", 800}}}});
  auto r = scan(h);
  ASSERT_EQ(r.stopscans, 1);
  // Read straight after STOPSCAN, while the 800 ms still run: that packet alone does not mean that
  // the device is idle.
  EXPECT_EQ(h.read(1) & 3, 1u);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Each read is a request to the device, and the time limit keeps a device that stays busy from
  // blocking the test.
  while ((h.read(1) & 3) != 0 && std::chrono::steady_clock::now() < limit) {
  }
  EXPECT_EQ(h.read(1) & 3, 0u);
}

TEST_F(fremo_device, hung_device_stays_busy_and_silent) {
  host& h = plug({{"paper", paper(3, {{{"sheet", 2}, {"event", "hang"}}})}});
  send_settings(h, default_word, make_block({}));
  ASSERT_EQ(h.write(0, 0), 4);
  ASSERT_EQ(word_at(h.packet(), 0), 4u);
  scan_result r;
  // Takes sheet 1's images first, so that the silence that follows cannot come from a full buffer.
  take_images(h, r);
  EXPECT_TRUE(h.packet(300).empty());
  // No STOPSCAN comes and bit 0 stays set, so a host can notice the hang only by its own time
  // limit.
  EXPECT_EQ(h.read(1) & 1, 1u);
}

TEST_F(fremo_device, leftovers_of_an_earlier_connection_wait_at_every_plug) {
  host& h = plug({{"leftover", {{"packets", 2}, {"images", 3}}}});
  // The second round shows that the leftovers are there again after a replug, although the first
  // round cleared them all.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(word_at(h.packet(), 0), 4u);
    EXPECT_EQ(word_at(h.packet(), 0), 4u);
    EXPECT_TRUE(h.packet(50).empty());
    // The number of waiting images need not match the packets: two packets were read, yet three
    // images wait.
    EXPECT_EQ(h.read(7), 3u);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(h.write(12, 1), 4);
    // With no image waiting, the size register answers all ones, the same value as for an image of
    // unknown size.
    EXPECT_EQ(h.read(9), 0xFFFFFFFFu);
    ASSERT_TRUE(kxsim::replug(device_id));
    ASSERT_TRUE(h.open());
  }
  EXPECT_TRUE(violations().empty()) << violations().front();
}

TEST_F(fremo_device, registers_with_side_effects) {
  host& h = plug({{"total_count", 1234}, {"roller_count", 77}, {"sleep_time", 300}});
  EXPECT_EQ(h.read(83), 1234u);
  EXPECT_EQ(h.read(85), 77u);
  // Reads that reset: the request is a read (0xC0), the value is noise.
  EXPECT_EQ(h.read(84), 0xDEADBEEFu);
  EXPECT_EQ(h.read(85), 0u);
  EXPECT_EQ(h.read(83), 1234u);
  EXPECT_EQ(h.read(86), 0xDEADBEEFu);
  EXPECT_EQ(h.read(83), 0u);
  // Sleep time, serial, words, feed strength, distortion values.
  EXPECT_EQ(h.read(34), 300u);
  ASSERT_EQ(h.write(33, uint32_t(-1)), 4);
  EXPECT_EQ(h.read(34), 0xFFFFFFFFu);
  // Register 19 announces the length of a new serial number and the text follows over bulk.
  // Register 28 then gives the length and 18 the text.
  ASSERT_EQ(h.write(19, 5), 4);
  ASSERT_EQ(h.bulk_write({'A', 'B', 'C', 'D', 'E'}), 5);
  EXPECT_EQ(h.read(28), 5u);
  EXPECT_EQ(h.fetch(18, 5), "ABCDE");
  ASSERT_EQ(h.write(518, 0x1234), 4);
  EXPECT_EQ(h.read(517), 0x1234u);
  ASSERT_EQ(h.write(39, 0x55), 4);
  EXPECT_EQ(h.read(40), 0x55u);
  // These three writes are not read back through a register; their effect is checked on the model
  // at the end.
  ASSERT_EQ(h.write(262, 9), 4);
  ASSERT_EQ(h.write(261, 0), 4);
  ASSERT_EQ(h.write(62, 0), 4);
  ASSERT_EQ(h.write(49, 2), 4);
  EXPECT_EQ(h.read(48), 2u);
  // Register 50 may be read only after 51 was written; strict mode records the read otherwise.
  ASSERT_EQ(h.write(51, 0x101), 4);
  EXPECT_EQ(h.read(50), 0xDEADBEEFu);
  const float strength = 2.5f;
  uint32_t bits;
  // A float travels as its bit pattern in the 32-bit register value, and memcpy takes it over
  // without a numeric conversion.
  std::memcpy(&bits, &strength, 4);
  ASSERT_EQ(h.write(53, bits), 4);
  h.read(52);
  // Each of these registers is read back through the one just below it. Adding the register number
  // gives every pair its own value, so two pairs sharing storage would not go unnoticed.
  for (uint16_t w : {27, 90, 94, 98}) {
    ASSERT_EQ(h.write(w, bits + w), 4);
    EXPECT_EQ(h.read(uint16_t(w - 1)), bits + w);
  }
  h.with([&](fremo_model& m) {
    EXPECT_EQ(m.word(3), 9u);
    EXPECT_EQ(m.actions1(), 1);
    EXPECT_EQ(m.actions2(), 1);
    EXPECT_EQ(m.auto_strength(), 1u);
    EXPECT_EQ(m.strength_value(), 2.5f);
  });
  EXPECT_TRUE(violations().empty()) << violations().front();
}

TEST_F(fremo_device, sleeping_device_wakes_on_register_47_only) {
  host& h = plug({{"sleeping", true}, {"paper", paper(1)}});
  EXPECT_EQ(h.read(35), 0u);
  // The settings are accepted even while the device sleeps. They are not sent again after the
  // wake-up, and the scan still delivers both sides.
  send_settings(h, default_word, make_block({}));
  ASSERT_EQ(h.write(0, 0), 4);  // ignored: asleep
  // The request itself succeeds on the wire; only the strict-mode record tells that the start was
  // out of place.
  EXPECT_EQ(violations().size(), 1u);
  EXPECT_TRUE(h.packet(100).empty());
  ASSERT_EQ(h.write(47, 0), 4);
  EXPECT_EQ(h.read(35), 1u);
  ASSERT_EQ(h.write(0, 0), 4);
  EXPECT_EQ(read_scan(h).pages.size(), 2u);
}

TEST_F(fremo_device, counting_mode_is_register_3) {
  host& h = plug({{"counting_mode", true}});
  EXPECT_EQ(h.read(3), 1u);
}

TEST_F(fremo_device, fetched_texts_are_exact_unless_asked_otherwise) {
  struct text_case {
    nlohmann::json fields;
    std::string firmware;
  };
  // Exactly 20 characters, the length that the fetches of register 16 ask for.
  const std::string v = "GT303C0601DN00000001";
  for (const auto& c : {text_case{nlohmann::json::object(), v},
                        text_case{{{"text_nul", true}}, v + std::string(1, '\0')},
                        text_case{{{"text_trailing", "XYZ"}}, v + "X"}}) {
    host& h = plug(c.fields);
    // fetch() leaves room for one byte beyond the given length, so an overlong text shows: of the
    // trailing "XYZ" just the X arrives, and of 40 serial characters asked for as 30 there are 31.
    EXPECT_EQ(h.fetch(16, 20), c.firmware);
    // Compared only up to the text's own length, since the extra bytes may follow this text too.
    EXPECT_EQ(h.fetch(514, 20).substr(0, 14), "192.168.10.200");
    EXPECT_EQ(h.read(515), 8u);
    EXPECT_EQ(h.fetch(516, 8).substr(0, 8), "M1.02.07");
  }
  // A serial longer than the host reads: the rest is dropped at the next request.
  host& h = plug({{"device_serial", std::string(40, 'S')}});
  EXPECT_EQ(h.read(28), 40u);
  EXPECT_EQ(h.fetch(18, 30), std::string(31, 'S'));
  // The nine characters of the serial that were not read must not turn up in front of the next
  // text.
  EXPECT_EQ(h.fetch(16, 20), v);
  EXPECT_TRUE(violations().empty()) << violations().front();
}

TEST_F(fremo_device, strict_mode_records_protocol_violations) {
  struct violation_case {
    const char* name;
    std::function<int(host&)> act;
    // What the host sees. A refused request stalls with LIBUSB_ERROR_PIPE, while a request that is
    // well formed but out of place is answered with 4 bytes as usual and only recorded.
    int rc;
  };
  // Shared by the actions that capture it by reference, so it must outlive the table.
  uint8_t d[4] = {};
  const std::vector<violation_case> cases = {
      {"index 1", [&](host& h) { return h.h().control(0x40, 100, 15, 1, d, 4, 100); }, usbscan::LIBUSB_ERROR_PIPE},
      {"length 2", [&](host& h) { return h.h().control(0xC0, 99, 7, 0, d, 2, 100); }, usbscan::LIBUSB_ERROR_PIPE},
      {"request 1", [&](host& h) { return h.h().control(0xC0, 1, 7, 0, d, 4, 100); }, usbscan::LIBUSB_ERROR_PIPE},
      {"class type", [&](host& h) { return h.h().control(0xA1, 99, 7, 0, d, 4, 100); }, usbscan::LIBUSB_ERROR_PIPE},
      {"write of 83", [](host& h) { return h.write(83, 0); }, usbscan::LIBUSB_ERROR_PIPE},
      {"read of 0", [&](host& h) { return h.h().control(0xC0, 99, 0, 0, d, 4, 100); }, usbscan::LIBUSB_ERROR_PIPE},
      {"unknown 1000", [&](host& h) { return h.h().control(0xC0, 99, 1000, 0, d, 4, 100); }, usbscan::LIBUSB_ERROR_PIPE},
      {"send without image", [](host& h) { return h.write(8, 1); }, 4},
      {"pop without image", [](host& h) { return h.write(12, 1); }, 4},
      {"block of 100", [](host& h) { return h.write(20, 100); }, 4},
      {"stop value 5", [](host& h) { return h.write(0, 5); }, 4},
      {"unknown configuration bit", [](host& h) { return h.write(15, 1u << 30); }, 4},
      {"50 without 51", [&](host& h) { return h.h().control(0xC0, 99, 50, 0, d, 4, 100); }, 4},
      {"257 without update", [&](host& h) { return h.h().control(0xC0, 99, 257, 0, d, 4, 100); }, 4},
      {"file size without path", [&](host& h) { return h.h().control(0xC0, 99, 41, 0, d, 4, 100); }, 4},
      {"bulk OUT unannounced", [](host& h) { return h.bulk_write({1, 2, 3}); }, usbscan::LIBUSB_ERROR_PIPE},
      {"bulk IN nothing prepared",
       [](host& h) {
         uint8_t b[8];
         int moved = 0;
         return h.h().bulk(0x86, b, 8, &moved, 50);
       },
       usbscan::LIBUSB_ERROR_TIMEOUT},
      {"start without block", [](host& h) { return h.write(0, 0); }, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new device for each case, so that the record holds just the one violation that this case
    // causes.
    host& h = plug({{"paper", paper(0)}});
    EXPECT_EQ(c.act(h), c.rc);
    EXPECT_EQ(violations().size(), 1u);
  }
  // Off: nothing is recorded.
  host& h = plug({{"strict", false}});
  // The same request as in the "send without image" case, answered the same way but without a
  // record.
  EXPECT_EQ(h.write(8, 1), 4);
  EXPECT_TRUE(violations().empty());
}

TEST_F(fremo_device, firmware_update_in_pieces_with_states) {
  host& h = plug({{"firmware_update", {{"states", {1, 1, 3}}}}});
  std::vector<uint8_t> file(1 << 20);
  for (size_t i = 0; i < file.size(); ++i) file[i] = uint8_t(i * 7 + (i >> 11));
  // The whole size is announced once; the pieces then follow without any further register write.
  ASSERT_EQ(h.write(256, uint32_t(file.size())), 4);
  const size_t piece = 524288;
  // The file is exactly two pieces of 512 KiB, so no shorter last piece is needed.
  for (size_t at = 0; at < file.size(); at += piece)
    ASSERT_EQ(h.bulk_write(std::vector<uint8_t>(file.begin() + long(at), file.begin() + long(at + piece))),
              int(piece));
  EXPECT_EQ(h.read(257), 0x11u);
  EXPECT_EQ(h.read(258), 1u);
  EXPECT_EQ(h.read(258), 1u);
  EXPECT_EQ(h.read(258), 3u);
  // The listed states are used up after three reads, and from then on the last one repeats.
  EXPECT_EQ(h.read(258), 3u);
  EXPECT_EQ(h.read(259), 0xDEADBEEFu);
  h.with([&](fremo_model& m) {
    EXPECT_EQ(m.firmware_pieces(), 2);
    EXPECT_EQ(m.firmware_received(), file);
  });
  EXPECT_TRUE(violations().empty()) << violations().front();
  h.read(259);
  EXPECT_EQ(violations().size(), 1u);  // read once only
}

TEST_F(fremo_device, refused_firmware_piece_stalls_and_257_answers_0) {
  host& h = plug({{"firmware_update", {{"refuse_piece", 2}}}});
  ASSERT_EQ(h.write(256, 30), 4);
  EXPECT_EQ(h.bulk_write(std::vector<uint8_t>(10, 1)), 10);
  // The second of the three announced pieces is refused. The stall is the device's own answer and
  // not a mistake of the host, so nothing is recorded for it.
  EXPECT_EQ(h.bulk_write(std::vector<uint8_t>(10, 2)), usbscan::LIBUSB_ERROR_PIPE);
  EXPECT_EQ(h.read(257), 0u);
  EXPECT_TRUE(violations().empty()) << violations().front();
  // The update is dropped: a further piece is not expected.
  EXPECT_EQ(h.bulk_write(std::vector<uint8_t>(10, 3)), usbscan::LIBUSB_ERROR_PIPE);
  // This one is recorded, because with the update gone the piece is an unannounced bulk write.
  EXPECT_EQ(violations().size(), 1u);
}

TEST_F(fremo_device, device_files_are_read_and_written_through_the_registers) {
  host& h = plug({{"syslog_bytes", 0},
                  {"files", {{"/usr/local/tavrin/scannerinfo.json", R"({"TotalScanned":1234,"x":1})"}}}});
  // An ASSERT inside these helpers leaves only the helper; the test itself goes on.
  auto name = [&](const std::string& path) {
    ASSERT_EQ(h.write(43, uint32_t(path.size())), 4);
    ASSERT_EQ(h.bulk_write(std::vector<uint8_t>(path.begin(), path.end())), int(path.size()));
  };
  // The path comes first, then the content's length through register 44, then the content.
  auto put = [&](const std::string& path, const std::string& content) {
    name(path);
    ASSERT_EQ(h.write(44, uint32_t(content.size())), 4);
    ASSERT_EQ(h.bulk_write(std::vector<uint8_t>(content.begin(), content.end())), int(content.size()));
  };
  // Returns a string, so it has to use EXPECT in place of ASSERT. Register 41 gives the size, and
  // writing that size to 42 makes the content ready for the bulk read.
  auto get = [&](const std::string& path) {
    name(path);
    const uint32_t size = h.read(41);
    EXPECT_EQ(h.write(42, size), 4);
    auto b = h.bulk_read(size);
    return std::string(b.begin(), b.end());
  };
  // A new device has no first-use time; the host stamps it.
  name("/usr/local/tavrin/PC_TIMES.txt");
  // A file that does not exist answers size 0, just like the empty log below, so the size cannot
  // tell the two apart.
  EXPECT_EQ(h.read(41), 0u);
  put("/usr/local/tavrin/PC_TIMES.txt", "2026-12-16 22:00:00--->");
  EXPECT_EQ(get("/usr/local/tavrin/PC_TIMES.txt"), "2026-12-16 22:00:00--->");
  // An empty log.
  name("/var/log/syslog");
  EXPECT_EQ(h.read(41), 0u);
  // The total count follows the written scannerinfo.json.
  EXPECT_EQ(get("/usr/local/tavrin/scannerinfo.json"), R"({"TotalScanned":1234,"x":1})");
  put("/usr/local/tavrin/scannerinfo.json", R"({"TotalScanned":0,"x":1})");
  // Writing the file changes the counter register too: it falls from 1234 to 0 without a read of
  // register 86.
  EXPECT_EQ(h.read(83), 0u);
  EXPECT_TRUE(violations().empty()) << violations().front();

  // A log of 1 MiB + 10 read in pieces of 512 KiB.
  host& big = plug({{"syslog_bytes", (1 << 20) + 10}});
  // The path is sent by hand here because the helpers above still refer to the earlier host, which
  // plug() has destroyed.
  const std::string path = "/var/log/syslog";
  ASSERT_EQ(big.write(43, uint32_t(path.size())), 4);
  ASSERT_EQ(big.bulk_write(std::vector<uint8_t>(path.begin(), path.end())), int(path.size()));
  const uint32_t size = big.read(41);
  EXPECT_EQ(size, (1u << 20) + 10);
  ASSERT_EQ(big.write(42, size), 4);
  EXPECT_EQ(big.bulk_read(size).size(), size);
  EXPECT_TRUE(violations().empty()) << violations().front();
}

TEST_F(fremo_device, calibration_sends_its_texts_the_last_with_code_4) {
  host& h = plug({{"calibration", {"step one", "step two", "done"}}});
  ASSERT_EQ(h.write(21, 1), 4);
  std::vector<std::pair<uint32_t, std::string>> got;
  // Ends at code 4 and not after a fixed number of texts. In each packet the word at 4 is the code
  // and the word at 8 the length of the text to read.
  while (got.empty() || got.back().first != 4) {
    auto p = h.packet();
    ASSERT_EQ(p.size(), 64u);
    ASSERT_EQ(word_at(p, 0), 5u);
    auto t = h.bulk_read(word_at(p, 8));
    got.emplace_back(word_at(p, 4), std::string(t.begin(), t.end()));
  }
  EXPECT_EQ(got, (std::vector<std::pair<uint32_t, std::string>>{{0, "step one"}, {0, "step two"}, {4, "done"}}));
  EXPECT_TRUE(violations().empty()) << violations().front();
}

TEST_F(fremo_device, fifty_sheet_duplex_scan_with_full_size_pages) {
  // long_stack() decides the real count, so everything below works with `sheets` and not with 50.
  const int sheets = long_stack(50);
  host& h = plug({{"paper", {{"sheets", sheets}, {"size", "A4"}}}, {"timing", {{"feed_ms", 1}, {"process_ms", 1}}}});
  const auto t0 = std::chrono::steady_clock::now();
  auto r = scan(h);
  // The time is only printed, not checked, so a slow machine does not fail the test.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  ASSERT_EQ(r.pages.size(), size_t(2 * sheets));
  // The index gives the page: number 5 must be sheet 5 / 2 + 1 = 3, side 1.
  for (size_t i = 0; i < r.pages.size(); ++i)
    EXPECT_EQ(r.pages[i], std::make_pair(int(i / 2) + 1, int(i % 2)));
  std::printf("fremo emulator: %d A4 colour pages at 200 dpi in %.2f s\n", 2 * sheets, seconds);
  h.with([](fremo_model& m) {
    // Colour A4 at 200 dpi goes past 512 KiB: the host reads it in pieces.
    size_t largest = 0;
    for (const auto& d : m.delivered()) largest = std::max(largest, d.size);
    EXPECT_GT(largest, 524288u);
  });
  EXPECT_TRUE(violations().empty()) << violations().front();
}

TEST_F(fremo_device, example_scenarios_load) {
  DIR* dir = opendir(FREMO_SCENARIO_DIR);
  ASSERT_NE(dir, nullptr);
  int files = 0;
  while (dirent* e = readdir(dir)) {
    const std::string n = e->d_name;
    // The directory also lists entries such as "." and "..". The length is tested first because
    // n.size() - 5 would wrap around for a shorter name.
    if (n.size() < 5 || n.substr(n.size() - 5) != ".json") continue;
    ++files;
    kxsim::reset();
    std::string error;
    // EXPECT lets the remaining files be tried after a bad one, and closedir() is still reached.
    EXPECT_TRUE(kxsim::load_scenario(std::string(FREMO_SCENARIO_DIR) + "/" + n, &error)) << n << ": " << error;
  }
  closedir(dir);
  // Without this an empty or wrong directory would pass, since the loop would have nothing to
  // check.
  EXPECT_GE(files, 3);
}

}  // namespace
