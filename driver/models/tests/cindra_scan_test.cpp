// Scans through the driver's exports over the emulated Cindra device: every
// page in order with its sheet's marker, and the end the device reports.
#include "cindra_fixture.h"
#include "cindra_model.h"
#include "sanitizer_timing.h"

namespace cindra_host_test {
namespace {

// Keeps the driver's waits short on a loaded machine and stays far from the
// transfer time-outs.
const int scale_set = setenv("KX_TIME_SCALE", "0.25", 1);

struct scan_case {
  int sheets;
  bool duplex;
  int group = 3;  // 3: Cindra code, 4: Dulvar code
};

class cindra_scan : public cindra_fixture, public ::testing::WithParamInterface<scan_case> {};

TEST_P(cindra_scan, delivers_every_page_in_order_with_its_marker) {
  const scan_case c = GetParam();
  ASSERT_TRUE(
      open({{"paper", {{"sheets", c.sheets}, {"size", "A4"}, {"duplex", c.duplex}}}}, c.group));
  if (!c.duplex) {
    ASSERT_EQ(set_text("page", "单面"), 0);
  }
  EXPECT_EQ(scan_to_end(), 0u);

  const auto pages = events::instance().pages();
  const size_t per_sheet = c.duplex ? 2 : 1;
  ASSERT_EQ(pages.size(), size_t(c.sheets) * per_sheet);
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i));
    EXPECT_EQ(pages[i].sheet, int(i / per_sheet) + 1);
    EXPECT_EQ(pages[i].side, int(i % per_sheet));
    EXPECT_EQ(pages[i].width, 1654);
    EXPECT_EQ(pages[i].height, 2339);
  }
  expect_clean_wire();
}

INSTANTIATE_TEST_SUITE_P(sheets, cindra_scan,
                         ::testing::Values(scan_case{1, false}, scan_case{2, false},
                                           scan_case{long_stack(50), false}, scan_case{1, true},
                                           scan_case{2, true}, scan_case{long_stack(50), true},
                                           scan_case{2, true, 4}),
                         [](const auto& info) {
                           return std::to_string(info.param.sheets) +
                                  (info.param.duplex ? "_duplex" : "_simplex") +
                                  (info.param.group == 4 ? "_dulvar" : "");
                         });

class cindra_scan_wire : public cindra_fixture {};

TEST_F(cindra_scan_wire, a_device_word_read_during_a_scan_gets_its_own_answer) {
  kx_scanner_cindra* s =
      open({{"feed_ms", 40}, {"paper", {{"sheets", 20}, {"size", "A6"}, {"duplex", false}}}});
  ASSERT_TRUE(s);
  ASSERT_EQ(set_text("page", "单面"), 0);
  ASSERT_EQ(s->set_device_word2(0x5A17), 0);
  ASSERT_EQ(kx_scanner_start(handle_), 0);
  // Reads race the reading loop's status polls for the whole scan.
  int reads = 0;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (events::instance().finished().empty() && std::chrono::steady_clock::now() < limit) {
    int value = -1;
    ASSERT_EQ(s->get_device_word2(value), 0);
    ASSERT_EQ(value, 0x5A17);
    ++reads;
  }
  ASSERT_TRUE(events::instance().wait_finished());
  EXPECT_EQ(events::instance().finished().back(), 0u);
  EXPECT_GT(reads, 0);
  const auto pages = events::instance().pages();
  ASSERT_EQ(pages.size(), 20u);
  for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(pages[i].sheet, int(i) + 1);
  expect_clean_wire();
}

// The height the device expects goes out one configuration late: the first
// word carries 0, and a landscape paper reaches the word two scans after it
// was chosen (its orientation is kept at the start that follows the word).
TEST_F(cindra_scan_wire, the_expected_height_follows_the_previous_configuration) {
  ASSERT_TRUE(
      open({{"feed_ms", 0}, {"paper", {{"sheets", 5}, {"size", "A6"}, {"duplex", false}}}}));
  ASSERT_EQ(set_text("page", "单面"), 0);
  set_text("scan-mode", "扫描指定张数");
  int one = 1;
  int len = sizeof one;
  kx_scanner_set_parameter(handle_, "scan-count", &one, &len);
  set_text("paper", "A4");
  for (int scan = 1; scan <= 5; ++scan) {
    SCOPED_TRACE("scan " + std::to_string(scan));
    if (scan == 3) set_text("paper", "A5横向");
    EXPECT_EQ(scan_to_end(), 0u);
  }
  std::vector<uint32_t> heights;
  kxsim::with_model(device_id, [&](kxsim::model& m) {
    for (uint32_t w : static_cast<kxsim::cindra::cindra_model&>(m).config_words())
      heights.push_back(kxsim::cindra::params_3288::from_word(w).dst_height);
  });
  EXPECT_EQ(heights, (std::vector<uint32_t>{0, 25, 25, 25, 18}));
  EXPECT_EQ(events::instance().pages().size(), 5u);
  expect_clean_wire();
}

}  // namespace
}  // namespace cindra_host_test
