/*
 * Drives option values through set_setting on a fake scanner family and checks the status, the
 * value handed back and the state behind the option. set() packs a value into a raw buffer and
 * reads the answer back into the same object, and same() and show() compare and print it. One
 * table of cases runs in order against a single scanner, so a row can rest on the rows before it.
 * The other tests build their own scanners and look at links between options, injected family
 * answers, device features, restore, the text-direction engine and the help document.
 */
#include <gtest/gtest.h>
#include <lang.h>

#include "engine/tests/stage_free_processor.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "edition.h"
#include "engine/tests/fake_family.h"

namespace {

namespace model_code = kx::edition::model_code;

// One value of any option form.
struct value {
  // Only the member that k selects carries meaning; the others keep their defaults. The kind also
  // decides the raw size set() passes: 1 byte for a flag, 4 for an integer, 8 for a real.
  enum kind { none, flag, integer, real, text } k = none;
  bool b = false;
  int i = 0;
  double d = 0;
  std::string s;
};

value B(bool b) {
  value v;
  v.k = value::flag;
  v.b = b;
  return v;
}
value I(int i) {
  value v;
  v.k = value::integer;
  v.i = i;
  return v;
}
value D(double d) {
  value v;
  v.k = value::real;
  v.d = d;
  return v;
}
value S(const char* s) {
  value v;
  v.k = value::text;
  v.s = s;
  return v;
}
// The kind none makes set() pass a null buffer with length 0, which is how the rows for "help" and
// "restore" call their handlers.
value N() { return value(); }

// Sets an option from a value and answers the status and the value the
// handler left in the buffer.
int set(kx_scanner& s, const char* name, value& v) {
  // The same buffer carries the input and the answer, so its 256 bytes have to hold the longer of
  // the two texts.
  char buf[256] = {};
  int len = 0;
  switch (v.k) {
    case value::flag:
      buf[0] = v.b ? 1 : 0;
      len = 1;
      break;
    case value::integer:
      memcpy(buf, &v.i, 4);
      len = 4;
      break;
    case value::real:
      memcpy(buf, &v.d, 8);
      len = 8;
      break;
    case value::text:
      strcpy(buf, v.s.c_str());
      // The length is a fixed 200 instead of the length of the text, because the answer can be
      // longer than the input: "紫色" goes in and "24位彩色" comes back.
      len = 200;
      break;
    case value::none:
      break;
  }
  // For the kind none the buffer stays unused and the handler sees a null pointer.
  const int status = s.set_setting(name, v.k == value::none ? nullptr : buf, &len);
  // The answer is read back whatever the status says, so a test also sees what a refusing handler
  // put in the buffer, such as the false that "is-wait-scan" answers when it is not supported.
  switch (v.k) {
    case value::flag: v.b = buf[0] != 0; break;
    case value::integer: memcpy(&v.i, buf, 4); break;
    case value::real: memcpy(&v.d, buf, 8); break;
    case value::text: v.s = buf; break;
    case value::none: break;
  }
  return status;
}

bool same(const value& a, const value& b) {
  // Values of different kinds are unequal even if their contents would agree, so I(1) does not
  // match D(1).
  if (a.k != b.k) return false;
  switch (a.k) {
    case value::flag: return a.b == b.b;
    case value::integer: return a.i == b.i;
    // Reals get a tolerance of 1e-9, because a handler may compute its answer and miss the literal
    // in the table by a rounding error.
    case value::real: return std::abs(a.d - b.d) < 1e-9;
    case value::text: return a.s == b.s;
    case value::none: return true;
  }
  return false;
}

std::string show(const value& v) {
  switch (v.k) {
    case value::flag: return v.b ? "true" : "false";
    case value::integer: return std::to_string(v.i);
    // std::to_string prints six decimals, so two reals that differ by less can look alike in a
    // failure message although same() rejects them.
    case value::real: return std::to_string(v.d);
    case value::text: return '"' + v.s + '"';
    case value::none: return "-";
  }
  return "";
}

// One call of a handler with its expected results. The same name may stand in several rows, each
// seeing the state that the earlier rows left.
struct handler_case {
  const char* name;
  value in;
  // A replaced value is not always reported as SCANNER_ERR_NOT_EXACT: "resolution" turns 50 into
  // 100 and "mode" turns "紫色" into "24位彩色", both with SCANNER_ERR_RELOAD_OPT_PARAM. The expected
  // out value is what proves the replacement.
  int status;
  value out;
  // A null function means that the row checks only the status and the value handed back.
  std::function<bool(fake_family&)> state;  // what the option changed
};

// Tests one bit of the packed word that also holds the multi-bit fields read by prc_field_value.
// With shift 4, for example, it tells whether "is-exchange" is on.
bool bit(fake_family& s, unsigned shift) { return (s.prc() >> shift) & 1; }

// The order of the rows is part of the test. The "filter" rows expect "mode 2" as the last call
// because "紫色" has just fallen back to code 2. Likewise "scan-count" 12 leaves scan_count() at -1
// because the row before it fell back to "连续扫描", while 10 was taken after "扫描指定张数". "restore"
// resets the options and so stands last. A new row must fit the state at its place and must not
// upset the rows below.
const std::vector<handler_case>& handler_cases() {
  static const std::vector<handler_case> cases = {
      {"mode", S("黑白"), SCANNER_ERR_RELOAD_OPT_PARAM, S("黑白"),
       [](fake_family& s) { return s.prc_field_value(prc::mode) == 0 && s.calls.back() == "mode 0"; }},
      {"mode", S("颜色自动识别"), SCANNER_ERR_RELOAD_OPT_PARAM, S("颜色自动识别"),
       [](fake_family& s) { return s.prc_field_value(prc::mode) == 3 && s.auto_color(); }},
      {"mode", S("紫色"), SCANNER_ERR_RELOAD_OPT_PARAM, S("24位彩色"),
       [](fake_family& s) { return s.prc_field_value(prc::mode) == 2 && !s.auto_color(); }},
      {"is-multiout", B(true), SCANNER_ERR_RELOAD_OPT_PARAM, B(true), nullptr},
      {"multiout-type", S("彩色+黑白"), SCANNER_ERR_RELOAD_OPT_PARAM, S("彩色+黑白"),
       [](fake_family& s) { return s.prc_field_value(prc::multi_out) == 2; }},
      {"multiout-type", S("全部"), SCANNER_ERR_RELOAD_OPT_PARAM, S("彩色+灰度+黑白"),
       [](fake_family& s) { return s.prc_field_value(prc::multi_out) == 0; }},
      {"filter", S("除蓝色"), 0, S("除蓝色"),
       [](fake_family& s) { return s.prc_field_value(prc::filter) == 3 && s.calls.back() == "mode 2"; }},
      {"filter", S("除黄色"), SCANNER_ERR_NOT_EXACT, S("不除色"),
       [](fake_family& s) { return s.prc_field_value(prc::filter) == 0; }},
      {"is-rid-multiout-red", B(true), 0, B(true),
       [](fake_family& s) { return bit(s, 0) && s.calls.back() == "mode 2"; }},
      {"is-rid-answer-sheet-red", B(true), 0, B(true), [](fake_family& s) { return bit(s, 1); }},
      {"is-erase-bkg", B(true), 0, B(true), [](fake_family& s) { return bit(s, 2); }},
      {"is-noise-optimize", B(true), 0, B(true), [](fake_family& s) { return bit(s, 3); }},
      {"is-exchange", B(true), 0, B(true), [](fake_family& s) { return bit(s, 4); }},
      {"is-split", B(true), 0, B(true), [](fake_family& s) { return bit(s, 5); }},
      {"is-rid-hole", B(true), 0, B(true), [](fake_family& s) { return bit(s, 6); }},
      {"is-dark-sample", B(true), 0, B(true), [](fake_family& s) { return bit(s, 7); }},
      {"is-rotate-bkg-180", B(true), 0, B(true), [](fake_family& s) { return bit(s, 8); }},
      {"is-check-dog-ear", B(true), 0, B(true), [](fake_family& s) { return bit(s, 9); }},
      {"is-anti-permeate", B(true), 0, B(true), [](fake_family& s) { return bit(s, 10); }},
      {"is-err-extension", B(true), 0, B(true), [](fake_family& s) { return bit(s, 12); }},
      {"is-erase-black-frame", B(false), 0, B(false), [](fake_family& s) { return !bit(s, 22); }},
      {"is-anti-skew", B(false), 0, B(false), [](fake_family& s) { return !bit(s, 23); }},
      {"bkg-color-range", I(200), SCANNER_ERR_NOT_EXACT, I(128), nullptr},
      {"noise-size", I(0), SCANNER_ERR_NOT_EXACT, I(1), nullptr},
      {"blank-sensitivity", I(55), 0, I(55), nullptr},
      {"threshold", I(29), SCANNER_ERR_NOT_EXACT, I(30), nullptr},
      {"anti-noise-level", I(21), SCANNER_ERR_NOT_EXACT, I(20), nullptr},
      {"margin", I(30), 0, I(30), nullptr},
      {"dog-ear-size", I(400), SCANNER_ERR_NOT_EXACT, I(300), nullptr},
      {"brightness", I(256), SCANNER_ERR_NOT_EXACT, I(255), [](fake_family& s) { return s.bright() == 255; }},
      {"contrast", I(7), 0, I(7), nullptr},
      {"gamma", D(0.5), 0, D(0.5), [](fake_family& s) { return s.gamma() == 0.5; }},
      {"search-hole-range", D(0.3), 0, D(0.3), [](fake_family& s) { return std::abs(s.hole_range() - 30) < 1e-9; }},
      {"paper", S("A5横向"), SCANNER_ERR_RELOAD_OPT_PARAM, S("A5横向"),
       [](fake_family& s) {
         // Paper sizes are width first, so landscape A5 gives 210 by 148 mm.
         return s.prc_field_value(prc::paper) == 11 && s.paper_mm()[0] == 210 && s.paper_mm()[1] == 148;
       }},
      {"paper", S("A2"), SCANNER_ERR_RELOAD_OPT_PARAM, S("匹配原始尺寸"),
       [](fake_family& s) { return s.prc_field_value(prc::paper) == 19; }},
      {"is-size-check", B(true), 0, B(true), [](fake_family& s) { return s.size_check(); }},
      {"page", S("对折"), 0, S("对折"), [](fake_family& s) { return s.prc_field_value(prc::page) == 4; }},
      {"page", S("三面"), SCANNER_ERR_NOT_EXACT, S("双面"), [](fake_family& s) { return s.prc_field_value(prc::page) == 1; }},
      {"resolution", I(300), SCANNER_ERR_RELOAD_OPT_PARAM, I(300), [](fake_family& s) { return s.calls.back() == "resolution 300"; }},
      {"resolution", I(50), SCANNER_ERR_RELOAD_OPT_PARAM, I(100), [](fake_family& s) { return s.resolution() == 100; }},
      {"sharpen", S("模糊"), 0, S("模糊"), [](fake_family& s) { return s.prc_field_value(prc::sharpen) == 3; }},
      {"bkg-fill-mode", S("凹多边形"), 0, S("凹多边形"),
       [](fake_family& s) { return s.prc_field_value(prc::bkg_fill_mode) == 1; }},
      {"permeate-level", S("较强"), 0, S("较强"),
       [](fake_family& s) { return s.prc_field_value(prc::permeate_level) == 4; }},
      {"is-rid-morr", B(true), 0, B(true), [](fake_family& s) { return bit(s, 11); }},
      {"is-rid-grid", B(true), 0, B(true), [](fake_family& s) { return bit(s, 13); }},
      {"is-ultrosonic", B(false), 0, B(false), [](fake_family& s) { return s.calls.back() == "ultrasonic 0"; }},
      {"is-staple", B(true), 0, B(true), [](fake_family& s) { return s.calls.back() == "staple 1"; }},
      {"is-check-askew", B(false), 0, B(false), [](fake_family& s) { return s.calls.back() == "skew 0"; }},
      {"askew-range", I(9), SCANNER_ERR_NOT_EXACT, I(5), [](fake_family& s) { return s.calls.back() == "skew-level 5"; }},
      {"double-feed", S("上传图像并停止扫描"), SCANNER_ERR_DEVICE_NOT_SUPPORT, S("上传图像并停止扫描"),
       [](fake_family& s) { return s.double_feed() == 0; }},
      {"double-feed", S("丢弃图像并停止扫描"), 0, S("丢弃图像并停止扫描"),
       [](fake_family& s) { return s.double_feed() == 0; }},
      {"scan-mode", S("扫描指定张数"), 0, S("扫描指定张数"), [](fake_family& s) { return s.scan_count() == -1; }},
      {"scan-count", I(10), 0, I(10), [](fake_family& s) { return s.scan_count() == 10; }},
      {"scan-mode", S("扫描一半"), SCANNER_ERR_NOT_EXACT, S("连续扫描"), [](fake_family& s) { return s.scan_count() == -1; }},
      {"scan-count", I(12), 0, I(12), [](fake_family& s) { return s.scan_count() == -1; }},
      {"direction", S("180°"), 0, S("180°"), [](fake_family& s) { return s.prc_field_value(prc::direction) == 2; }},
      {"is-custom-gamma", B(true), 0, B(true), nullptr},
      {"is-custom-area", B(true), 0, B(true), nullptr},
      {"is-fill-color", B(true), 0, B(true), nullptr},
      {"is-rid-hole-l", B(true), 0, B(true), nullptr},
      {"is-rid-hole-r", B(true), 0, B(true), nullptr},
      {"is-rid-hole-t", B(true), 0, B(true), nullptr},
      {"is-rid-hole-b", B(true), 0, B(true), nullptr},
      {"reverse-bw", B(false), 0, B(false), nullptr},
      {"discardblank", B(true), 0, B(true), nullptr},
      {"tl-x", D(10), 0, D(10), [](fake_family& s) { return s.area()[0] == 10; }},
      {"tl-y", D(20), 0, D(20), [](fake_family& s) { return s.area()[1] == 20; }},
      {"br-x", D(500), SCANNER_ERR_NOT_EXACT, D(210), [](fake_family& s) { return s.area()[2] == 210; }},
      {"br-y", D(200), 0, D(200), [](fake_family& s) { return s.area()[3] == 200; }},
      {"search-hole-range-l", D(0.7), SCANNER_ERR_NOT_EXACT, D(0.5),
       [](fake_family& s) { return s.hole_range_l() == 0.5; }},
      {"search-hole-range-r", D(0.2), 0, D(0.2), nullptr},
      {"search-hole-range-t", D(0.3), 0, D(0.3), nullptr},
      {"search-hole-range-b", D(-1), SCANNER_ERR_NOT_EXACT, D(0.0), nullptr},
      {"image-quality", S("速度优先"), 0, S("速度优先"), [](fake_family& s) { return s.quality() == 0; }},
      {"image-quality", S("最快"), SCANNER_ERR_NOT_EXACT, S("画质优先"), [](fake_family& s) { return s.quality() == 1; }},
      {"is-photo-mode", B(true), 0, B(true), [](fake_family& s) { return s.calls.back() == "photo 1"; }},
      {"binary-threshold", I(300), SCANNER_ERR_NOT_EXACT, I(255), [](fake_family& s) { return s.threshold() == 255; }},
      {"binary-threshold", I(44), 0, I(44), [](fake_family& s) { return s.threshold() == 44; }},
      {"feed-strength", S("强"), 0, S("强"), [](fake_family& s) { return s.feed_strength() == 2; }},
      {"time-to-sleep", S("半小时"), 0, S("半小时"),
       [](fake_family& s) { return s.sleep_minutes() == 30 && s.calls.back() == "sleep 1800"; }},
      {"time-to-sleep", S("不休眠"), 0, S("不休眠"),
       [](fake_family& s) { return s.sleep_minutes() == -1 && s.calls.back() == "sleep -1"; }},
      {"is-auto-strength", B(true), 0, B(true), [](fake_family& s) { return s.calls.back() == "auto-strength 1"; }},
      {"feed-strength-value", D(0.5), 0, D(0.5), [](fake_family& s) { return s.calls.back() == "feed-value 0.500000"; }},
      {"is-wait-scan", B(true), SCANNER_ERR_DEVICE_NOT_SUPPORT, B(false), [](fake_family& s) { return !s.wait_scan(); }},
      {"is-wait-scan", B(false), 0, B(false), [](fake_family& s) { return s.calls.back() == "wait-scan 0"; }},
      {"fold-type", S("上下对折"), 0, S("上下对折"), [](fake_family& s) { return s.fold() == 1; }},
      {"color-correction", B(true), SCANNER_ERR_DEVICE_NOT_SUPPORT, B(false),
       [](fake_family& s) { return !s.color_correction(); }},
      {"wait-scan-exit", S("2min"), 0, S("2min"), [](fake_family& s) { return s.wait_exit() == 120; }},
      // Erased without the wait-paper feature: no list to check against.
      {"wait-scan-exit", S("5min"), 0, S("5min"), [](fake_family& s) { return s.wait_exit() == 60; }},
      {"language", S("火星文"), SCANNER_ERR_INVALID_PARAMETER, S("中文（简体）"), nullptr},
      {"language", S("中文（简体）"), 0, S("中文（简体）"), nullptr},
      {"dev-vid", I(0), SCANNER_ERR_NOT_OPEN, I(0), nullptr},
      {"dev-pid", I(0), SCANNER_ERR_NOT_OPEN, I(0), nullptr},
      {"dev-name", S(""), 0, S("fake"), nullptr},
      {"dev-model", S(""), 0, S(""), nullptr},
      {"dev-sn", S(""), SCANNER_ERR_NOT_OPEN, S(""), nullptr},
      {"fmw-ver", S(""), SCANNER_ERR_NOT_OPEN, S(""), nullptr},
      {"ip-addr", S(""), SCANNER_ERR_NOT_OPEN, S(""), nullptr},
      {"roll-cnt", I(0), SCANNER_ERR_NOT_OPEN, I(0), nullptr},
      {"total-cnt", I(0), SCANNER_ERR_NOT_OPEN, I(0), nullptr},
      {"devs-log", S(""), SCANNER_ERR_NOT_OPEN, S(""), nullptr},
      {"motor-ver", S(""), SCANNER_ERR_NOT_OPEN, S(""), nullptr},
      {"initial-boot-time", S(""), SCANNER_ERR_NOT_OPEN, S(""), nullptr},
      {"help", N(), SCANNER_ERR_OPEN_FILE_FAILED, N(), nullptr},
      {"restore", N(), SCANNER_ERR_CONFIGURATION_CHANGED, N(), nullptr},
  };
  return cases;
}

// Every option the Fremo set offers once the device grants all features,
// with the moire removal that only its flag brings.
fake_features all_but_support() {
  fake_features f;
  // The members wait_paper, color_corr and double_img are left alone here. The table counts on
  // that where it expects SCANNER_ERR_DEVICE_NOT_SUPPORT from "is-wait-scan", "color-correction"
  // and the first "double-feed" row.
  f.morr = true;
  f.pick_strength = true;
  f.color_fill = true;
  return f;
}

// Ties three things together: the handler map, the built-in option texts and the table above. A
// new handler needs the count raised and a row in the table, and a new option in one of the five
// sets needs a handler.
TEST(OptionHandlers, TheMapHoldsTheNamesOfEveryOption) {
  fake_family s(model_code::fremo, option_set::eskel_fremo);
  EXPECT_EQ(s.handlers().size(), 89u);
  for (option_set set : {option_set::tovan_brelo, option_set::eskel_fremo, option_set::galtu, option_set::cindra,
                         option_set::dulvar}) {
    const nlohmann::json text = nlohmann::json::parse(builtin_option_text(set));
    for (auto& [name, option] : text.items()) {
      // The "global" entry and the groups are not settings of their own, so no handler is asked
      // for them.
      if (name == "global" || option["type"] == "group") continue;
      EXPECT_EQ(s.handlers().count(name), 1u) << name;
    }
  }
  // This is the opposite direction: each registered handler must be named by at least one row. The
  // set folds the repeated names, since "mode" alone has three rows.
  std::set<std::string> tested;
  for (const handler_case& c : handler_cases()) tested.insert(c.name);
  for (auto& [name, handler] : s.handlers()) EXPECT_EQ(tested.count(name), 1u) << name << " has no case";
}

// Runs the whole table on one scanner without resetting it between rows. When several rows fail,
// look at the first one, as the later ones may only suffer from the state it left.
TEST(OptionHandlers, ValuesInStatusOutValueBackAndState) {
  fake_family s(model_code::fremo, option_set::eskel_fremo, all_but_support());
  for (const handler_case& c : handler_cases()) {
    // set() overwrites its argument with the answer, so it gets a copy and the shared table stays
    // intact for the messages and for the other test that reads it.
    value v = c.in;
    const int status = set(s, c.name, v);
    EXPECT_EQ(status, c.status) << c.name << " " << show(c.in);
    EXPECT_TRUE(same(v, c.out)) << c.name << " " << show(c.in) << " gave " << show(v);
    if (c.state) {
      EXPECT_TRUE(c.state(s)) << c.name << " " << show(c.in);
    }
    // What stands in "cur" is what the handler left in the buffer.
    const bool taken = status == 0 || status == SCANNER_ERR_NOT_EXACT || status == SCANNER_ERR_RELOAD_OPT_PARAM ||
                       status == SCANNER_ERR_CONFIGURATION_CHANGED;
    // Only text rows are compared, and only if the value was taken and the option survived
    // pruning. An erased option still has a working handler but no "cur" to look at. The document
    // can hold a numeric text id, so the value is fetched as text through get_setting_text.
    if (taken && c.out.k == value::text && s.document().contains(c.name) && std::string(c.name) != "language") {
      EXPECT_EQ(s.get_setting_text(c.name, "cur"), v.s) << c.name;
    }
  }
  // Only the 49 defined bits are ever used.
  EXPECT_EQ(s.prc() >> 49, 0u);
}

// Covers the link between paper and resolution from both sides: Cindra turns down the paper once
// the resolution is high, while Fremo lowers the resolution limit once the paper is long.
TEST(OptionHandlers, PaperAndResolutionRefuseEachOther) {
  fake_family cindra(model_code::cindra, option_set::cindra);
  value dpi = I(600);
  // Cindra answers 0 here, where Fremo answers SCANNER_ERR_RELOAD_OPT_PARAM to the same option.
  ASSERT_EQ(set(cindra, "resolution", dpi), 0);
  value paper = S("最大扫描尺寸");
  // Although refused, the call still leaves a definite paper: the buffer, "cur" and the packed
  // field all say "匹配原始尺寸", which is code 19.
  EXPECT_EQ(set(cindra, "paper", paper), SCANNER_ERR_DEVICE_NOT_SUPPORT);
  EXPECT_EQ(paper.s, "匹配原始尺寸");
  EXPECT_EQ(cindra.get_setting_text("paper", "cur"), "匹配原始尺寸");
  EXPECT_EQ(cindra.prc_field_value(prc::paper), 19u);

  fake_family s(model_code::fremo, option_set::eskel_fremo);
  paper = S("三联试卷");
  EXPECT_EQ(set(s, "paper", paper), SCANNER_ERR_RELOAD_OPT_PARAM);
  // The limit sits in the document itself, so a front end that reloads the options after this
  // status sees the new maximum.
  EXPECT_EQ(s.document()["resolution"]["range"]["max"], 499);
  dpi = I(600);
  // 600 is cut to the maximum of 499 that the paper has just set. The status remains the reload
  // one and does not show the cut; only the value does.
  EXPECT_EQ(set(s, "resolution", dpi), SCANNER_ERR_RELOAD_OPT_PARAM);
  EXPECT_EQ(dpi.i, 499);
  EXPECT_EQ(s.document()["resolution"]["cur"], 499);
  // Going back to an ordinary paper lifts the limit again, so the 499 must not stick.
  paper = S("A4");
  EXPECT_EQ(set(s, "paper", paper), SCANNER_ERR_RELOAD_OPT_PARAM);
  EXPECT_EQ(s.document()["resolution"]["range"]["max"], 600);
}

// Reaches the handler's own check behind the range check. The document is edited by hand, since
// the paper handler would otherwise have lowered the maximum already.
TEST(OptionHandlers, ResolutionSixHundredWithAMaxSizePaperKeepsTheOldValue) {
  fake_family s(model_code::fremo, option_set::eskel_fremo);
  value paper = S("最大扫描尺寸");
  ASSERT_EQ(set(s, "paper", paper), SCANNER_ERR_RELOAD_OPT_PARAM);
  // The range maximum would stop 600 already; widen it to reach the check.
  s.document()["resolution"]["range"]["max"] = 600;
  value dpi = I(600);
  // Here the value is not cut to the nearest allowed one. The resolution that stood before the
  // call, 200, comes back with SCANNER_ERR_NOT_EXACT and without a reload request.
  EXPECT_EQ(set(s, "resolution", dpi), SCANNER_ERR_NOT_EXACT);
  EXPECT_EQ(dpi.i, 200);
  EXPECT_EQ(s.resolution(), 200);
}

// Finds the border at which the largest papers leave the list: on Fremo they are gone at 500 dpi,
// and at 499 the first of them is back. Cindra keeps its entry at 500.
TEST(OptionHandlers, PaperListFollowsTheResolution) {
  const int max_ids[] = {50773, 14340, 25248};
  // The paper list holds numeric text ids, so items are compared with numbers and the result does
  // not depend on the language.
  auto has = [](fake_family& s, int id) {
    for (const auto& item : s.document()["paper"]["range"]) {
      if (item == id) return true;
    }
    return false;
  };
  for (int model : {model_code::fremo, model_code::cindra}) {
    fake_family s(model, model == model_code::cindra ? option_set::cindra : option_set::eskel_fremo);
    EXPECT_TRUE(s.max_size_paper());
    value dpi = I(500);
    EXPECT_EQ(set(s, "resolution", dpi), model == model_code::cindra ? 0 : SCANNER_ERR_RELOAD_OPT_PARAM);
    for (int id : max_ids) {
      // For Cindra only the first id is looked up; the other two are checked on Fremo alone.
      if (model == model_code::cindra && id != 50773) continue;
      // The expected result flips with the model: present on Cindra, absent on Fremo.
      EXPECT_EQ(has(s, id), model == model_code::cindra) << id;
    }
    dpi = I(499);
    set(s, "resolution", dpi);
    EXPECT_TRUE(has(s, 50773));
  }
  fake_family dulvar(model_code::dulvar, option_set::dulvar);
  EXPECT_TRUE(dulvar.max_size_paper());
  fake_family brelo(model_code::brelo, option_set::tovan_brelo);
  // 550 is well above the border, so the paper with this id must have left the list for this model
  // too.
  value dpi = I(550);
  EXPECT_EQ(set(brelo, "resolution", dpi), SCANNER_ERR_RELOAD_OPT_PARAM);
  EXPECT_FALSE(has(brelo, 25248));
}

TEST(OptionHandlers, CustomAreaFollowsThePaper) {
  fake_family s(model_code::fremo, option_set::eskel_fremo);
  value v = D(150);
  ASSERT_EQ(set(s, "tl-x", v), 0);
  v = D(100);
  // The right edge of 100 lies left of the left edge of 150 and is still accepted. The two are not
  // weighed against each other here; the paper change below puts them in order.
  ASSERT_EQ(set(s, "br-x", v), 0);
  value paper = S("A5横向");
  ASSERT_EQ(set(s, "paper", paper), SCANNER_ERR_RELOAD_OPT_PARAM);
  // This is a reference into the live document, so the checks below see what the paper handler
  // wrote.
  auto& doc = s.document();
  // A5 landscape is 210 by 148 mm, so the horizontal maximum becomes 210 and the vertical ones
  // 148.
  EXPECT_EQ(doc["tl-x"]["range"]["max"], 210.0);
  EXPECT_EQ(doc["tl-y"]["range"]["max"], 148.0);
  EXPECT_EQ(doc["br-y"]["range"]["max"], 148.0);
  EXPECT_EQ(doc["br-x"]["cur"], 150.0);  // raised to tl-x
  EXPECT_EQ(doc["br-y"]["cur"], 148.0);
  // The default moves along with the value. Otherwise a later restore would set a bottom edge
  // beyond the end of the paper.
  EXPECT_EQ(doc["br-y"]["default"], 148.0);
  EXPECT_EQ(s.area()[3], 148.0);
}

// Injects answers of the family below the handler. All five calls return
// SCANNER_ERR_RELOAD_OPT_PARAM whatever the family said, so the outcome can only be read from the
// text in the buffer and from "cur".
TEST(OptionHandlers, FamilyAnswersOfModeAndPaper) {
  fake_family s(model_code::fremo, option_set::eskel_fremo);
  s.answers["mode"] = SCANNER_ERR_NOT_EXACT;
  value mode = S("黑白");
  EXPECT_EQ(set(s, "mode", mode), SCANNER_ERR_RELOAD_OPT_PARAM);
  EXPECT_EQ(mode.s, "24位彩色");
  EXPECT_EQ(s.prc_field_value(prc::mode), 2u);
  EXPECT_EQ(s.get_setting_text("mode", "cur"), "24位彩色");

  // An I/O failure does not reach the caller either. The mode stays at colour, and the automatic
  // detection that was asked for must not be left switched on.
  s.answers["mode"] = SCANNER_ERR_IO;
  mode = S("颜色自动识别");
  EXPECT_EQ(set(s, "mode", mode), SCANNER_ERR_RELOAD_OPT_PARAM);
  EXPECT_EQ(mode.s, "24位彩色");
  EXPECT_FALSE(s.auto_color());

  s.answers["mode"] = 0;
  // The family reports success but settles on another mode. The handler has to report the mode in
  // force, here code 1 or "256级灰度", and not the text it was given.
  s.mode_substitute = 1;
  mode = S("黑白");
  EXPECT_EQ(set(s, "mode", mode), SCANNER_ERR_RELOAD_OPT_PARAM);
  EXPECT_EQ(mode.s, "256级灰度");
  EXPECT_EQ(s.get_setting_text("mode", "cur"), "256级灰度");

  s.answers["paper"] = SCANNER_ERR_NOT_EXACT;
  // With "not exact" the family's own choice counts: A3 was asked for, code 1 is set and its text
  // "A4" is handed back.
  s.paper_substitute = 1;
  value paper = S("A3");
  EXPECT_EQ(set(s, "paper", paper), SCANNER_ERR_RELOAD_OPT_PARAM);
  EXPECT_EQ(paper.s, "A4");
  EXPECT_EQ(s.prc_field_value(prc::paper), 1u);

  s.answers["paper"] = SCANNER_ERR_IO;
  paper = S("B5");
  EXPECT_EQ(set(s, "paper", paper), SCANNER_ERR_RELOAD_OPT_PARAM);
  EXPECT_EQ(paper.s, "A4");
  EXPECT_EQ(s.get_setting_text("paper", "cur"), "A4");
}

// The counterpart to the refusals in the table: with the features granted, the same handlers
// accept the values, and "wait-scan-exit" gains a list to check against.
TEST(OptionHandlers, DeviceFeaturesDecide) {
  fake_features f;
  f.double_img = true;
  f.wait_paper = true;
  f.color_corr = true;
  f.pick_strength = true;
  fake_family s(model_code::fremo, option_set::eskel_fremo, f, 1);
  // The codes combine two choices: 2 stands for uploading the image and 1 for going on with the
  // scan. Uploading and going on is thus 3, and discarding and stopping is 0, which is also where
  // an unknown text ends up.
  const struct {
    const char* text;
    int code;
    int status;
  } feeds[] = {{"上传图像并继续扫描", 3, 0}, {"上传图像并停止扫描", 2, 0}, {"丢弃图像并继续扫描", 1, 0},
               {"丢弃图像并停止扫描", 0, 0}, {"吃掉", 0, SCANNER_ERR_NOT_EXACT}};
  for (const auto& c : feeds) {
    value v = S(c.text);
    EXPECT_EQ(set(s, "double-feed", v), c.status) << c.text;
    EXPECT_EQ(s.double_feed(), c.code) << c.text;
  }
  value on = B(true);
  EXPECT_EQ(set(s, "is-wait-scan", on), 0);
  EXPECT_TRUE(s.wait_scan());
  on = B(true);
  EXPECT_EQ(set(s, "color-correction", on), 0);
  EXPECT_TRUE(s.color_correction());
  // With wait_paper set the option stays in the document, so "5min" is checked, found missing from
  // the list and replaced by "60s". In the table the same text passes unchanged because the option
  // was erased there.
  value exit = S("5min");
  EXPECT_EQ(set(s, "wait-scan-exit", exit), SCANNER_ERR_NOT_EXACT);
  EXPECT_EQ(exit.s, "60s");
  EXPECT_EQ(s.wait_exit(), 60);

  // Without moire support, and above 300 dpi.
  s.set_resolution_member(400);
  on = B(true);
  // The refusal also switches the flag in the buffer back to false, so the caller cannot take it
  // as set.
  EXPECT_EQ(set(s, "is-rid-grid", on), SCANNER_ERR_DEVICE_NOT_SUPPORT);
  EXPECT_FALSE(on.b);

  // Feed strength is left to the device while automatic.
  s.set_auto_strength_member(true);
  value weak = S("弱");
  // The call succeeds but has no effect on the stored strength, which stays at 1.
  EXPECT_EQ(set(s, "feed-strength", weak), 0);
  EXPECT_EQ(s.feed_strength(), 1);
  s.set_auto_strength_member(false);
  // Unlike "mode" and "paper", this handler passes the family's failure on to the caller, and the
  // stored strength remains as it was.
  s.answers["feed-strength"] = SCANNER_ERR_IO;
  EXPECT_EQ(set(s, "feed-strength", weak), SCANNER_ERR_IO);
  EXPECT_EQ(s.feed_strength(), 1);
}

// Checks which options are erased from the document when a scanner is built. Erasing concerns the
// document only: the table still sets "is-rid-grid" and "permeate-level" through their handlers.
TEST(OptionHandlers, PruningFollowsModelAndFlags) {
  const char* fremo_gone[] = {"is-wait-scan", "wait-scan-exit", "is-auto-strength", "feed-strength-value",
                              "feed-strength", "is-fill-color", "color-correction", "permeate-level"};
  fake_family bare(model_code::fremo, option_set::eskel_fremo);
  for (const char* name : fremo_gone) EXPECT_FALSE(bare.document().contains(name)) << name;
  // The scan-mode condition on is-wait-scan is gone with it.
  EXPECT_TRUE(bare.document()["scan-mode"]["depend_or"].empty());

  fake_features all;
  // These are all the features that the names above depend on, apart from "permeate-level", which
  // stays erased on this model even with morr granted.
  all.wait_paper = all.pick_strength = all.color_fill = all.color_corr = all.morr = true;
  fake_family full(model_code::fremo, option_set::eskel_fremo, all);
  for (const char* name : fremo_gone) {
    // The comparison is expected to be true for each name but "permeate-level", so both outcomes
    // are covered by one loop.
    EXPECT_EQ(full.document().contains(name), std::string(name) != "permeate-level") << name;
  }
  EXPECT_TRUE(full.document().contains("is-rid-morr"));
  EXPECT_FALSE(full.document().contains("is-rid-grid"));

  // The Galtu code keeps its feeder options without the flags.
  fake_family galtu(model_code::galtu, option_set::galtu);
  EXPECT_TRUE(galtu.document().contains("is-wait-scan"));
  EXPECT_FALSE(galtu.document().contains("is-fill-color"));
}

// Moves three options away from their defaults, restores, and then checks the document, the packed
// word and the order of the calls.
TEST(OptionHandlers, RestoreSetsEveryDefaultInNameOrder) {
  fake_family s(model_code::fremo, option_set::eskel_fremo, all_but_support());
  value v = I(9);
  set(s, "contrast", v);
  v = S("黑白");
  set(s, "mode", v);
  v = B(true);
  set(s, "is-exchange", v);
  // Drops the calls made by the preparations, so the log holds only what "restore" triggers.
  s.calls.clear();
  value none = N();
  EXPECT_EQ(set(s, "restore", none), SCANNER_ERR_CONFIGURATION_CHANGED);
  for (auto& [name, option] : s.document().items()) {
    // Entries without a default and buttons have nothing to restore, and "language" is exempt from
    // the comparison.
    if (!option.contains("default") || option["type"] == "button" || name == "language") continue;
    EXPECT_EQ(option["cur"], option["default"]) << name;
  }
  EXPECT_EQ(s.prc_field_value(prc::mode), 2u);
  EXPECT_FALSE(bit(s, 4));
  // Handlers ran in name order: "is-check-askew" (skew) before "is-ultrosonic"
  // before "mode" (twice through filter) and "resolution".
  std::vector<std::string> order;
  for (const std::string& c : s.calls) {
    // Cuts the argument off, so "mode 2" counts as "mode". "askew-range" logs "skew-level", which
    // remains a word of its own and does not blur the position of "skew".
    const std::string what = c.substr(0, c.find(' '));
    // Runs of the same call shrink to one entry; a call that returns later is listed again, and
    // pos() finds its first place.
    if (order.empty() || order.back() != what) order.push_back(what);
  }
  ASSERT_FALSE(order.empty());
  auto pos = [&](const std::string& what) {
    // A name that was not logged gets the position order.size(), behind all the logged ones.
    return std::find(order.begin(), order.end(), what) - order.begin();
  };
  // The log shows call names, but the order comes from the option names: "is-auto-strength",
  // "is-check-askew", "is-ultrosonic", "resolution".
  EXPECT_LT(pos("auto-strength"), pos("skew"));
  EXPECT_LT(pos("skew"), pos("ultrasonic"));
  EXPECT_LT(pos("ultrasonic"), pos("resolution"));
}

// Loads a text with a single option and its own range, which shows that the limits come from the
// document in force.
TEST(OptionHandlers, HoleRangeOfAnOverrideTextIsCheckedAndScaled) {
  fake_family s(model_code::fremo, option_set::eskel_fremo);
  ASSERT_EQ(s.init_settings(R"({"global":{},"search-hole-range":{"title":"t","type":"float","cur":0.1,)"
                            R"("default":0.1,"size":4,"range":{"min":0.0,"max":0.5,"step":0.05}}})"),
            SCANNER_ERR_OK);
  // The option's 0.1 is stored as 10, a hundredfold. "search-hole-range-l" in the table is stored
  // unscaled, so the two must not be mixed up.
  EXPECT_NEAR(s.hole_range(), 10, 1e-9);
  value v = D(0.7);
  EXPECT_EQ(set(s, "search-hole-range", v), SCANNER_ERR_NOT_EXACT);
  EXPECT_EQ(v.d, 0.5);
  // The cut comes before the scaling: 0.7 becomes 0.5 and then 50, while the document keeps 0.5.
  EXPECT_NEAR(s.hole_range(), 50, 1e-9);
  EXPECT_EQ(s.document()["search-hole-range"]["cur"], 0.5);
}

// Counts what the direction handler asks of the text-direction engine.
std::atomic<int> ocr_loads{0};
std::atomic<int> ocr_frees{0};
// The three counters are never reset. The exact figures below rely on one test using the counting
// factory and running once in the process.
std::atomic<int> processors_made{0};

// Stands in for a real image processor. It decodes nothing and only counts how often the
// text-direction engine is loaded and freed.
class counting_processor : public stage_free_processor {
 public:
  using stage_free_processor::stage_free_processor;
  int decode(int, const image_process_param&, const decode_hints&) override { return 0; }
  // The comma operator counts the load and then returns 0, which the direction handler takes as
  // success.
  int load_text_direction_ocr() override { return ++ocr_loads, 0; }
  void free_text_direction_ocr() override { ++ocr_frees; }
};

std::unique_ptr<image_processor> make_counting_processor(int model, bool advanced) {
  ++processors_made;
  return std::make_unique<counting_processor>(model, advanced);
}

TEST(OptionHandlers, DirectionLoadsTheTextDirectionEngine) {
  // The factory is cleared before the scanner is built and installed afterwards, so the processor
  // can only come from the direction handler itself.
  set_image_processor_factory(nullptr);
  fake_family s(model_code::fremo, option_set::eskel_fremo);  // made without a processor
  ASSERT_FALSE(s.has_processor());
  set_image_processor_factory(make_counting_processor);
  value v = S("自动文本方向识别°");
  EXPECT_EQ(set(s, "direction", v), 0);
  EXPECT_EQ(s.prc_field_value(prc::direction), 4u);
  EXPECT_TRUE(s.has_processor());
  EXPECT_EQ(processors_made, 1);
  EXPECT_EQ(ocr_loads, 1);
  // Leaving automatic direction frees the engine but keeps the processor, which is why the next
  // switch loads again without making a second one.
  v = S("0°");
  EXPECT_EQ(set(s, "direction", v), 0);
  EXPECT_EQ(s.prc_field_value(prc::direction), 0u);
  EXPECT_EQ(ocr_frees, 1);
  v = S("自动文本方向识别°");
  EXPECT_EQ(set(s, "direction", v), 0);
  EXPECT_EQ(processors_made, 1);  // the existing one is used
  EXPECT_EQ(ocr_loads, 2);
  // The factory is shared by the whole process; left in place, it would hand counting processors
  // to scanners built later.
  set_image_processor_factory(nullptr);
}

std::vector<std::string> launched;
// Records the path instead of opening a viewer. The returned 0 lets the handler succeed.
int record_launch(const std::string& path) {
  launched.push_back(path);
  return 0;
}

// The handler checks for the file before it launches anything: the first call fails, and the
// single recorded launch belongs to the second. An empty file is enough.
TEST(OptionHandlers, HelpOpensTheDocumentBesideTheProgram) {
  fake_family s(model_code::fremo, option_set::eskel_fremo);
  kx_scanner::set_help_launcher(record_launch);
  const std::string path = s.help_file_path();
  value none = N();
  EXPECT_EQ(set(s, "help", none), SCANNER_ERR_OPEN_FILE_FAILED);
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_EQ(set(s, "help", none), 0);
  // The file and the launcher are removed before the checks, so a failed check does not leave them
  // behind. The "help" row of the table expects the file to be absent.
  remove(path.c_str());
  kx_scanner::set_help_launcher(nullptr);
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0], path);
  EXPECT_NE(path.find("/DornellScan_scanSettings_Help_manual.pdf"), std::string::npos);
}

}  // namespace
