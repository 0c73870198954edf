// The device's configuration word: what each option puts into it and what
// the start sends with command 9.
#include "brelo_fixture.h"

#include <cstring>

#include "models/kx_scanner_brelo.h"
#include "sim.h"

namespace brelo_test {
namespace {

// The word of the last command 9 the host sent.
uint32_t last_config_word() {
  // Kept when no command 9 is found. Its resolution field then reads 3 instead of the expected 1,
  // so a missing command fails the test.
  uint32_t word = 0xFFFFFFFF;
  for (const auto& t : kxsim::trace("brelo1")) {
    // Keeps host-to-device bulk blocks of 12 bytes; bit 0x80 of the endpoint marks the other
    // direction. Bytes 0 to 3 hold the command and bytes 4 to 7 the word.
    if (t.kind != kxsim::transfer_kind::bulk || (t.endpoint & 0x80) || t.data.size() != 12) continue;
    uint32_t cmd;
    memcpy(&cmd, t.data.data(), 4);
    if (cmd == 9) memcpy(&word, t.data.data() + 4, 4);
  }
  return word;
}

// Shifts the field down and masks it to its width, which must be below 32. For the word 0x61, (5,
// 1) gives 1, (6, 2) gives 1 and (0, 5) gives 1.
unsigned field(uint32_t word, unsigned shift, unsigned width) {
  return (word >> shift) & ((1u << width) - 1);
}

// One scan setup with its expected colour and paper fields. The vectors keep their order, which is
// the order the options are set in.
struct config_case {
  const char* name;
  std::vector<std::pair<const char*, std::string>> texts;
  std::vector<std::pair<const char*, bool>> flags;
  int resolution;
  unsigned color;
  unsigned paper;
};

class brelo_config : public brelo_scan, public ::testing::WithParamInterface<config_case> {};

TEST_P(brelo_config, start_sends_the_options_word) {
  const config_case& c = GetParam();
  // A failed ASSERT inside plug_and_open returns only from that function, so the wrapper is needed
  // to stop the test here.
  ASSERT_NO_FATAL_FAILURE(plug_and_open({{"paper", {{"sheets", 1}, {"size", "A6"}}}}));
  // Flags go before texts, so is-multiout is already on when multiout-type is set.
  for (const auto& f : c.flags) {
    bool on = f.second;
    int len = sizeof(on);
    const int ret = kx_scanner_set_parameter(handle_, f.first, &on, &len);
    EXPECT_TRUE(ret == 0 || ret == SCANNER_ERR_RELOAD_OPT_PARAM || ret == SCANNER_ERR_RELOAD_IMAGE_PARAM)
        << f.first << " " << ret;
  }
  for (const auto& t : c.texts) {
    const int ret = set_text(t.first, t.second);
    EXPECT_TRUE(ret == 0 || ret == SCANNER_ERR_RELOAD_OPT_PARAM || ret == SCANNER_ERR_RELOAD_IMAGE_PARAM)
        << t.first << " " << ret;
  }
  int dpi = c.resolution;
  int len = sizeof(dpi);
  kx_scanner_set_parameter(handle_, "resolution", &dpi, &len);
  // Drops what opening and option setting sent, so the word found below comes from the scan.
  kxsim::clear_trace();
  EXPECT_EQ(scan(), SCANNER_ERR_OK);
  const uint32_t word = last_config_word();
  EXPECT_EQ(field(word, 5, 1), c.color);
  // The same value is expected at each resolution in the table, from 150 to 600.
  EXPECT_EQ(field(word, 6, 2), 1u);
  EXPECT_EQ(field(word, 0, 5), c.paper);
  expect_no_violations();
}

// The colour bit doesn't simply follow "mode": black and white with the filter 除红色 expects 1, and
// the multi-output type 彩色+灰度 expects 1 although the mode is grey. The multi-output cases set no
// paper and expect field 0.
const config_case config_cases[] = {
    {"colour_a4", {{"mode", "24位彩色"}, {"paper", "A4"}}, {}, 300, 1, 1},
    {"gray_letter", {{"mode", "256级灰度"}, {"paper", "Letter"}}, {}, 600, 0, 14},
    {"bw_without_red_needs_colour", {{"mode", "黑白"}, {"filter", "除红色"}, {"paper", "A5"}}, {}, 200, 1, 2},
    {"multiout_gray_bw", {{"multiout-type", "灰度+黑白"}}, {{"is-multiout", true}}, 200, 0, 0},
    {"multiout_colour_gray", {{"multiout-type", "彩色+灰度"}, {"mode", "256级灰度"}}, {{"is-multiout", true}}, 150, 1, 0},
};

// The case name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(config, brelo_config, ::testing::ValuesIn(config_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The option handlers' family operations, on an object without a device.
TEST(brelo_word, family_operations_set_their_fields) {
  kx_scanner_brelo s("no device", nullptr);

  // The level is passed by reference and comes back corrected: 9 becomes 7, the largest value
  // three bits hold, and -1 becomes 0. SCANNER_ERR_NOT_EXACT reports the correction.
  int level = 9;
  EXPECT_EQ(s.on_skew_check_level_changed(level), SCANNER_ERR_NOT_EXACT);
  EXPECT_EQ(level, 7);
  EXPECT_EQ(field(s.dsp_config(), 11, 3), 7u);
  level = -1;
  EXPECT_EQ(s.on_skew_check_level_changed(level), SCANNER_ERR_NOT_EXACT);
  EXPECT_EQ(level, 0);
  EXPECT_EQ(field(s.dsp_config(), 11, 3), 0u);
  level = 5;
  EXPECT_EQ(s.on_skew_check_level_changed(level), SCANNER_ERR_OK);
  EXPECT_EQ(field(s.dsp_config(), 11, 3), 5u);

  // An unknown code falls back to 0 and is reported as not exact, while code 18 below also maps to
  // 0 but is accepted as exact.
  int paper = 40;
  EXPECT_EQ(s.on_paper_changed(paper), SCANNER_ERR_NOT_EXACT);
  EXPECT_EQ(paper, 0);
  EXPECT_EQ(field(s.dsp_config(), 0, 5), 0u);
  const struct {
    int code;
    unsigned device;
  } papers[] = {{1, 1}, {10, 2}, {13, 1}, {9, 14}, {16, 1}, {21, 16}, {20, 16}, {22, 16}, {18, 0}};
  for (const auto& p : papers) {
    paper = p.code;
    EXPECT_EQ(s.on_paper_changed(paper), SCANNER_ERR_OK) << p.code;
    EXPECT_EQ(field(s.dsp_config(), 0, 5), p.device) << p.code;
  }

  const struct {
    unsigned shift;
    // The handlers take bool&, so the loop passes a variable rather than a literal.
    int (kx_scanner_brelo::*op)(bool&);
  } flags[] = {{8, &kx_scanner_brelo::on_ultrasonic_check_changed},
               {9, &kx_scanner_brelo::on_staple_check_changed},
               {10, &kx_scanner_brelo::on_skew_check_changed},
               {21, &kx_scanner_brelo::on_paper_check_changed}};
  for (const auto& f : flags) {
    bool on = true;
    EXPECT_EQ((s.*f.op)(on), SCANNER_ERR_OK);
    EXPECT_EQ(field(s.dsp_config(), f.shift, 1), 1u) << f.shift;
    on = false;
    (s.*f.op)(on);
    EXPECT_EQ(field(s.dsp_config(), f.shift, 1), 0u) << f.shift;
  }

  // The bit is inverted: turning the raw test off sets bit 14, and turning it on clears it.
  EXPECT_EQ(s.set_cis_raw_test(false), SCANNER_ERR_OK);
  EXPECT_EQ(field(s.dsp_config(), 14, 1), 1u);
  EXPECT_EQ(s.set_cis_raw_test(true), SCANNER_ERR_OK);
  EXPECT_EQ(field(s.dsp_config(), 14, 1), 0u);

  int mode = 3;
  s.on_color_mode_changed(mode);
  EXPECT_EQ(field(s.dsp_config(), 5, 1), 1u);
  mode = 1;
  s.on_color_mode_changed(mode);
  EXPECT_EQ(field(s.dsp_config(), 5, 1), 0u);
  int dpi = 600;
  s.on_resolution_changed(dpi);
  EXPECT_EQ(field(s.dsp_config(), 6, 2), 1u);
  EXPECT_EQ(s.get_roller_life(), 450000);
  EXPECT_EQ(s.get_ip(), "");
}

}  // namespace
}  // namespace brelo_test
