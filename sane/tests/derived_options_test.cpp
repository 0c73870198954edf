// The derived TWAIN options over the emulated Fremo device and the driver's
// real option lists: one table per slot for reading and one for writing,
// the io-code paths, and the refresh of the layer's values when an io code
// answers that other options changed.
#include <dlfcn.h>

#include <atomic>
#include <functional>

#include "option_test_device.h"

using namespace option_test;

namespace {

// Injection point: the next kx_scanner_control of this code changes "mode"
// inside the driver, behind the layer's back, and answers that the
// configuration changed.
std::atomic<unsigned> change_configuration_on{0};

}  // namespace

// Takes the place of the driver's function of the same name for calls that the dynamic linker
// resolves to the test program. Calls normally pass straight through to the real one; when the
// armed code arrives, the driver's mode is changed as well and the status replaced.
extern "C" int kx_scanner_control(kx_scanner* driver, unsigned code, void* data, unsigned* len) {
  using control_fn = int (*)(kx_scanner*, unsigned, void*, unsigned*);
  // RTLD_NEXT finds the next definition after this one; a plain call by name would come back here
  // without end. The lookup is done once, on the first call.
  static const auto real = reinterpret_cast<control_fn>(dlsym(RTLD_NEXT, "kx_scanner_control"));
  // The real request runs first, so data and len hold genuine results even when the status is
  // replaced below.
  const int status = real(driver, code, data, len);
  // compare_exchange_strong overwrites its first argument when the values differ, so it gets a
  // copy of code. On a match it stores 0 in the same step, which makes the injection fire for one
  // call only.
  unsigned armed = code;
  if (!change_configuration_on.compare_exchange_strong(armed, 0)) return status;
  char mode[64] = {};
  snprintf(mode, sizeof(mode), "%s", from_default_language("黑白", nullptr));
  int length = static_cast<int>(sizeof(mode));
  // Goes directly to the driver, so the layer above learns of the new mode only through the status
  // returned next.
  kx_scanner_set_parameter(driver, "mode", mode, &length);
  return SCANNER_ERR_CONFIGURATION_CHANGED;
}

namespace {

using getter = int (ISaneInvoker::*)();

// The tables keep pointers to the invoker's methods and not ids; the id is asked for when a case
// runs.
int id_of(getter slot) { return (device().invoker->*slot)(); }

// Captures the two pointers and not the characters, so callers must pass strings that live as long
// as the function, such as literals. A failed assertion leaves only the lambda, and the case goes
// on with its checks.
std::function<void()> set_text(const char* option, const char* text) {
  return [=] { ASSERT_EQ(set_driver_text(option, text), 0) << option << " " << text; };
}
std::function<void()> set_word(const char* option, SANE_Word word) {
  return [=] { ASSERT_EQ(set_driver_word(option, word), 0) << option; };
}
// Runs a and then b. The order counts where the second option depends on the first: the tables set
// mode before filter, and is-multiout before multiout-type.
std::function<void()> both(std::function<void()> a, std::function<void()> b) {
  return [=] {
    a();
    b();
  };
}

// Every test starts from the default options. The table tests restore them again before each row,
// because the rows change the driver's own state.
class DerivedOptions : public ::testing::Test {
 protected:
  void SetUp() override { restore_defaults(); }
};

// One read of a derived option: setup prepares the driver, answer is the result the read must
// report, and expected lists the values in the order they must arrive.
struct read_case {
  const char* what;
  getter slot;
  std::function<void()> setup;  // may be empty
  value_kind kind;
  bool answer;
  std::vector<seen> expected;
};

// Builds the expected list for options that deliver a set of values: the third field is 1 for each
// entry, where the single values written out in the table carry 0.
std::vector<seen> members(std::initializer_list<std::pair<const char*, unsigned>> values) {
  std::vector<seen> out;
  for (const auto& v : values) out.push_back({v.first, v.second, 1});
  return out;
}

TEST_F(DerivedOptions, ReadsReportTwainValuesFromTheDriverOptions) {
  // In the flags, 1 marks the default and 2 the current value, so 3 is both and 0 is a value that
  // is merely offered. Here "52" is default and current at once, as the paper option has not been
  // changed.
  const std::vector<seen> paper_list = members({{"11", 0}, {"1", 0}, {"5", 0}, {"13", 0}, {"6", 0}, {"29", 0},
                                                {"7", 0}, {"3", 0}, {"103", 0}, {"4", 0}, {"52", 3}, {"154", 0},
                                                {"54", 0}, {"111", 0}});
  // Choosing A4 moves the current mark to entry 1 (value "1") and leaves entry 10 (value "52")
  // with the default mark alone.
  std::vector<seen> paper_a4 = paper_list;
  paper_a4[1].flags = 2;
  paper_a4[10].flags = 1;
  // The leading number in a label names the option under test. Several options look at the same
  // driver text: with the filter on red enhancement, 110 marks no value as current, while 111
  // marks 1. Both deliver their values although the read answers false. A direction of -90° is
  // reported as 270.000, and 108 stays false when page holds the other kind of blank skipping.
  const read_case cases[] = {
      {"96 multi-output off", &ISaneInvoker::get_option_ex_multiout_type, nullptr, value_kind::integer, true,
       members({{"-1", 2}, {"0", 1}, {"1", 0}, {"2", 0}, {"3", 0}})},
      {"96 multi-output on", &ISaneInvoker::get_option_ex_multiout_type,
       both(set_word("is-multiout", 1), set_text("multiout-type", "彩色+灰度")), value_kind::integer, true,
       members({{"-1", 0}, {"0", 1}, {"1", 2}, {"2", 0}, {"3", 0}})},
      {"98 colour", &ISaneInvoker::get_option_ex_pixel_type, nullptr, value_kind::integer, true,
       members({{"2", 3}, {"1", 0}, {"0", 0}, {"2572", 0}})},
      {"98 automatic colour", &ISaneInvoker::get_option_ex_pixel_type, set_text("mode", "颜色自动识别"),
       value_kind::integer, true, members({{"2", 1}, {"1", 0}, {"0", 0}, {"2572", 2}})},
      {"97 colour", &ISaneInvoker::get_option_ex_auto_color, nullptr, value_kind::integer, true, {{"2", 3, 0}}},
      {"97 automatic colour", &ISaneInvoker::get_option_ex_auto_color, set_text("mode", "颜色自动识别"),
       value_kind::integer, true, {{"2572", 2, 0}, {"2", 1, 0}}},
      {"99 blur", &ISaneInvoker::get_option_ex_sharpen, set_text("sharpen", "模糊"), value_kind::integer, true,
       members({{"0", 1}, {"1", 0}, {"2", 0}, {"3", 2}, {"4", 0}})},
      {"100 original size", &ISaneInvoker::get_option_ex_paper, nullptr, value_kind::integer, true, paper_list},
      {"100 A4", &ISaneInvoker::get_option_ex_paper, set_text("paper", "A4"), value_kind::integer, true, paper_a4},
      {"101 original size", &ISaneInvoker::get_option_ex_paper_lateral, nullptr, value_kind::boolean, true,
       {{"false", 3, 0}}},
      {"101 A4", &ISaneInvoker::get_option_ex_paper_lateral, set_text("paper", "A4"), value_kind::boolean, true,
       {{"false", 3, 0}}},
      {"101 A4 landscape", &ISaneInvoker::get_option_ex_paper_lateral, set_text("paper", "A4横向"),
       value_kind::boolean, true, {{"true", 2, 0}, {"false", 1, 0}}},
      {"102 original size", &ISaneInvoker::get_option_ex_auto_paper_size, nullptr, value_kind::boolean, true,
       {{"true", 3, 0}}},
      {"102 A4", &ISaneInvoker::get_option_ex_auto_paper_size, set_text("paper", "A4"), value_kind::boolean, true,
       {{"false", 2, 0}, {"true", 1, 0}}},
      {"103 cropped", &ISaneInvoker::get_option_ex_max_size_crop, set_text("paper", "最大扫描尺寸自动裁切"),
       value_kind::boolean, true, {{"true", 2, 0}, {"false", 1, 0}}},
      {"104 list", &ISaneInvoker::get_option_ex_direction, nullptr, value_kind::real, true,
       members({{"0.000", 3}, {"90.000", 0}, {"180.000", 0}, {"270.000", 0}, {"123.456", 0}})},
      {"104 -90", &ISaneInvoker::get_option_ex_direction, set_text("direction", "-90°"), value_kind::real, true,
       members({{"0.000", 1}, {"90.000", 0}, {"180.000", 0}, {"270.000", 2}, {"123.456", 0}})},
      {"105 duplex", &ISaneInvoker::get_option_ex_duplex, nullptr, value_kind::boolean, true, {{"true", 3, 0}}},
      {"105 simplex", &ISaneInvoker::get_option_ex_duplex, set_text("page", "单面"), value_kind::boolean, true,
       {{"false", 2, 0}, {"true", 1, 0}}},
      {"106 concave", &ISaneInvoker::get_option_ex_fill_background, set_text("bkg-fill-mode", "凹多边形"),
       value_kind::boolean, true, {{"false", 2, 0}, {"true", 1, 0}}},
      {"107", &ISaneInvoker::get_option_ex_discard_blank_page, set_text("page", "跳过空白页（通用）"),
       value_kind::boolean, true, {{"true", 2, 0}, {"false", 1, 0}}},
      {"108", &ISaneInvoker::get_option_ex_discard_blank_receipt, set_text("page", "跳过空白页（发票纸）"),
       value_kind::boolean, true, {{"true", 2, 0}, {"false", 1, 0}}},
      {"108 other blank skip", &ISaneInvoker::get_option_ex_discard_blank_receipt,
       set_text("page", "跳过空白页（通用）"), value_kind::boolean, true, {{"false", 3, 0}}},
      {"109", &ISaneInvoker::get_option_ex_page_fold, set_text("page", "对折"), value_kind::boolean, true,
       {{"true", 2, 0}, {"false", 1, 0}}},
      {"110 none", &ISaneInvoker::get_option_ex_color_filter, nullptr, value_kind::integer, false,
       members({{"0", 3}, {"1", 0}, {"2", 0}, {"3", 0}})},
      {"110 green", &ISaneInvoker::get_option_ex_color_filter,
       both(set_text("mode", "黑白"), set_text("filter", "除绿色")), value_kind::integer, false,
       members({{"0", 1}, {"1", 0}, {"2", 2}, {"3", 0}})},
      {"110 enhance red", &ISaneInvoker::get_option_ex_color_filter,
       both(set_text("mode", "黑白"), set_text("filter", "红色增强")), value_kind::integer, false,
       members({{"0", 1}, {"1", 0}, {"2", 0}, {"3", 0}})},
      {"111 none", &ISaneInvoker::get_option_ex_color_enhance, nullptr, value_kind::integer, false,
       members({{"0", 3}, {"1", 0}, {"2", 0}, {"3", 0}})},
      {"111 enhance red", &ISaneInvoker::get_option_ex_color_enhance,
       both(set_text("mode", "黑白"), set_text("filter", "红色增强")), value_kind::integer, false,
       members({{"0", 1}, {"1", 2}, {"2", 0}, {"3", 0}})},
      {"112", &ISaneInvoker::get_option_ex_final_compression, nullptr, value_kind::integer, true,
       members({{"0", 3}, {"0", 0}, {"0", 0}, {"0", 0}, {"0", 0}, {"5", 0}})},
      {"113", &ISaneInvoker::get_option_ex_final_format, nullptr, value_kind::record, true,
       members({{"format 2", 3}, {"format 0", 0}, {"format 4", 0}})},
      {"114", &ISaneInvoker::get_option_ex_serial_number, nullptr, value_kind::text, true,
       {{"DN500SIM00000002", 2, 0}}},
      {"115", &ISaneInvoker::get_option_ex_wait_scan, nullptr, value_kind::boolean, true, {{"false", 3, 0}}},
      {"116 off", &ISaneInvoker::get_option_ex_rid_hole, nullptr, value_kind::boolean, true, {{"false", 3, 0}}},
      {"116 top hole", &ISaneInvoker::get_option_ex_rid_hole, set_word("is-rid-hole-t", 1), value_kind::boolean,
       true, {{"true", 2, 0}, {"false", 1, 0}}},
      {"117 unsupported", &ISaneInvoker::get_option_ex_8105, nullptr, value_kind::text, false, {}},
      {"118 eight indexes", &ISaneInvoker::get_option_ex_sleep_time, nullptr, value_kind::integer, true,
       members({{"0", 0}, {"1", 0}, {"2", 0}, {"3", 0}, {"4", 3}, {"5", 0}, {"6", 0}, {"7", 0}})},
      {"119", &ISaneInvoker::get_option_ex_firmware_version, nullptr, value_kind::text, true,
       {{"GT303C0601DN00000001", 2, 0}}},
      {"hole switch off", &ISaneInvoker::get_option_is_rid_hole, nullptr, value_kind::boolean, true,
       {{"false", 3, 0}}},
      {"hole switch right", &ISaneInvoker::get_option_is_rid_hole, set_word("is-rid-hole-r", 1),
       value_kind::boolean, true, {{"true", 2, 0}, {"false", 1, 0}}},
      // This model lists the ratios (0.5, 0.05, 0) rather than giving a range.
      {"hole range", &ISaneInvoker::get_option_search_hole_range, nullptr, value_kind::real, true,
       {{"0.100", 3, 0}}},
  };
  // Rows are independent: defaults are restored first, so a setup has no effect on the rows after
  // it.
  for (const auto& c : cases) {
    restore_defaults();
    if (c.setup) c.setup();
    // Starts as the opposite of the expected answer, so a read that leaves ok unwritten fails the
    // row.
    bool ok = !c.answer;
    EXPECT_EQ(read(id_of(c.slot), c.kind, &ok), c.expected) << c.what;
    EXPECT_EQ(ok, c.answer) << c.what;
  }
  // A collector that stops gets nothing more.
  EXPECT_EQ(read(id_of(&ISaneInvoker::get_option_ex_sleep_time), value_kind::integer, nullptr, 2).size(), 2u);
  // The last argument is the number of values after which the collector stops: 1 of the 14 paper
  // values here, 2 of the 8 sleep times above.
  EXPECT_EQ(read(id_of(&ISaneInvoker::get_option_ex_paper), value_kind::integer, nullptr, 1).size(), 1u);
}

// One write of a derived option, judged by the driver option behind it and not by reading the
// derived one back. When text is null, word is compared instead.
struct write_case {
  const char* what;
  getter slot;
  std::function<void()> setup;
  std::function<int(int id)> write;
  int status;
  const char* option;  // the driver option that shows the effect
  const char* text;    // its text afterwards (default language), or null for a word
  SANE_Word word;
};

// Makes a writer for options that take an integer. set_value gets only an address, so the variable
// behind it must have the type the option expects; flag and number do the same for bool and float.
// The local copy is there because the captured value is const inside the lambda.
std::function<int(int)> code(int32_t value) {
  return [=](int id) {
    int32_t v = value;
    return device().invoker->set_value(id, &v);
  };
}
std::function<int(int)> flag(bool value) {
  return [=](int id) {
    bool v = value;
    return device().invoker->set_value(id, &v);
  };
}
std::function<int(int)> number(float value) {
  return [=](int id) {
    float v = value;
    return device().invoker->set_value(id, &v);
  };
}

TEST_F(DerivedOptions, WritesSetTheDriverOptions) {
  // Switches on both sides for the two hole range rows; each then checks that one write of 0.5
  // reached its own side.
  const auto sides_on = both(set_word("is-rid-hole-l", 1), set_word("is-rid-hole-r", 1));
  // Unknown codes differ by option: 96 and 100 refuse them and leave the driver's text alone,
  // while 99 and 110 answer 0 and fall back to the "none" text. Code 7 means automatic colour for
  // 98 but 24-bit colour for 97. Angles for 104 are taken modulo 360 and drawn to a near right
  // angle: 380 becomes 20 and gives 0°, 200 gives 180°, but 40 and 45 are too far off and select
  // automatic detection. Turning 107 off from single-sided yields the default, double-sided.
  const write_case cases[] = {
      {"96 code", &ISaneInvoker::get_option_ex_multiout_type, nullptr, code(1), 0, "multiout-type", "彩色+灰度", 0},
      {"96 leaves the switch", &ISaneInvoker::get_option_ex_multiout_type, nullptr, code(1), 0, "is-multiout",
       nullptr, 0},
      {"96 unknown code", &ISaneInvoker::get_option_ex_multiout_type, nullptr, code(9),
       SCANNER_ERR_INVALID_PARAMETER, "multiout-type", "彩色+灰度+黑白", 0},
      {"98 black and white", &ISaneInvoker::get_option_ex_pixel_type, nullptr, code(0), 0, "mode", "黑白", 0},
      {"98 code 7", &ISaneInvoker::get_option_ex_pixel_type, nullptr, code(7), 0, "mode", "颜色自动识别", 0},
      {"97 grey", &ISaneInvoker::get_option_ex_auto_color, nullptr, code(1), 0, "mode", "256级灰度", 0},
      {"97 code 7", &ISaneInvoker::get_option_ex_auto_color, set_text("mode", "黑白"), code(7), 0, "mode",
       "24位彩色", 0},
      {"99 more", &ISaneInvoker::get_option_ex_sharpen, nullptr, code(2), 0, "sharpen", "进一步锐化", 0},
      {"99 unknown code", &ISaneInvoker::get_option_ex_sharpen, set_text("sharpen", "模糊"), code(9), 0,
       "sharpen", "无", 0},
      {"100 A4", &ISaneInvoker::get_option_ex_paper, nullptr, code(1), 0, "paper", "A4", 0},
      {"100 code 0", &ISaneInvoker::get_option_ex_paper, set_text("paper", "A4"), code(0), 0, "paper",
       "匹配原始尺寸", 0},
      {"100 code 2", &ISaneInvoker::get_option_ex_paper, set_text("paper", "A4"), code(2),
       SCANNER_ERR_INVALID_PARAMETER, "paper", "A4", 0},
      {"101 A4 on", &ISaneInvoker::get_option_ex_paper_lateral, set_text("paper", "A4"), flag(true), 0, "paper",
       "A4横向", 0},
      {"101 B5 landscape off", &ISaneInvoker::get_option_ex_paper_lateral, set_text("paper", "B5横向"),
       flag(false), 0, "paper", "B5", 0},
      {"101 A4 landscape on", &ISaneInvoker::get_option_ex_paper_lateral, set_text("paper", "A4横向"),
       flag(true), 0, "paper", "A4横向", 0},
      {"101 A3 on", &ISaneInvoker::get_option_ex_paper_lateral, set_text("paper", "A3"), flag(true), 0, "paper",
       "A4横向", 0},
      {"101 A3 off", &ISaneInvoker::get_option_ex_paper_lateral, set_text("paper", "A3"), flag(false), 0,
       "paper", "A3", 0},
      {"102 on", &ISaneInvoker::get_option_ex_auto_paper_size, set_text("paper", "A3"), flag(true), 0, "paper",
       "匹配原始尺寸", 0},
      {"102 off", &ISaneInvoker::get_option_ex_auto_paper_size, nullptr, flag(false), 0, "paper", "A4", 0},
      {"103 on", &ISaneInvoker::get_option_ex_max_size_crop, nullptr, flag(true), 0, "paper",
       "最大扫描尺寸自动裁切", 0},
      {"103 off", &ISaneInvoker::get_option_ex_max_size_crop, nullptr, flag(false), 0, "paper", "最大扫描尺寸", 0},
      {"104 -90", &ISaneInvoker::get_option_ex_direction, nullptr, number(-90.0f), 0, "direction", "-90°", 0},
      {"104 45", &ISaneInvoker::get_option_ex_direction, nullptr, number(45.0f), 0, "direction",
       "自动文本方向识别°", 0},
      {"104 400 is 40", &ISaneInvoker::get_option_ex_direction, nullptr, number(400.0f), 0, "direction",
       "自动文本方向识别°", 0},
      {"104 380 is 20", &ISaneInvoker::get_option_ex_direction, nullptr, number(380.0f), 0, "direction", "0°", 0},
      {"104 200", &ISaneInvoker::get_option_ex_direction, nullptr, number(200.0f), 0, "direction", "180°", 0},
      {"104 -270", &ISaneInvoker::get_option_ex_direction, nullptr, number(-270.0f), 0, "direction", "90°", 0},
      {"105 off", &ISaneInvoker::get_option_ex_duplex, nullptr, flag(false), 0, "page", "单面", 0},
      {"105 on", &ISaneInvoker::get_option_ex_duplex, set_text("page", "单面"), flag(true), 0, "page", "双面", 0},
      {"106 off", &ISaneInvoker::get_option_ex_fill_background, nullptr, flag(false), 0, "bkg-fill-mode",
       "凹多边形", 0},
      {"107 on", &ISaneInvoker::get_option_ex_discard_blank_page, nullptr, flag(true), 0, "page",
       "跳过空白页（通用）", 0},
      {"107 off restores the default", &ISaneInvoker::get_option_ex_discard_blank_page,
       set_text("page", "单面"), flag(false), 0, "page", "双面", 0},
      {"108 on", &ISaneInvoker::get_option_ex_discard_blank_receipt, nullptr, flag(true), 0, "page",
       "跳过空白页（发票纸）", 0},
      {"109 on", &ISaneInvoker::get_option_ex_page_fold, nullptr, flag(true), 0, "page", "对折", 0},
      {"110 red", &ISaneInvoker::get_option_ex_color_filter, set_text("mode", "黑白"), code(1), 0, "filter",
       "除红色", 0},
      {"110 unknown code", &ISaneInvoker::get_option_ex_color_filter,
       both(set_text("mode", "黑白"), set_text("filter", "除绿色")), code(9), 0, "filter", "不除色", 0},
      {"111 green", &ISaneInvoker::get_option_ex_color_enhance, set_text("mode", "黑白"), code(2), 0, "filter",
       "绿色增强", 0},
      {"hole switch on", &ISaneInvoker::get_option_is_rid_hole, nullptr, flag(true), 0, "is-rid-hole-l", nullptr, 1},
      {"hole switch on, right side", &ISaneInvoker::get_option_is_rid_hole, nullptr, flag(true), 0,
       "is-rid-hole-r", nullptr, 1},
      // The driver takes the ratios only while their side's switch is on.
      {"hole range", &ISaneInvoker::get_option_search_hole_range, sides_on, number(0.5f), 0,
       "search-hole-range-l", nullptr, SANE_FIX(0.5)},
      {"hole range, right side", &ISaneInvoker::get_option_search_hole_range, sides_on, number(0.5f), 0,
       "search-hole-range-r", nullptr, SANE_FIX(0.5)},
  };
  for (const auto& c : cases) {
    restore_defaults();
    if (c.setup) c.setup();
    // The effect is checked after a refused write too, which shows that the driver option kept its
    // earlier value.
    EXPECT_EQ(c.write(id_of(c.slot)), c.status) << c.what;
    // Chooses the comparison by the kind of driver option: text, or a word for switches and
    // ratios. The row that expects "is-multiout" to stay 0 relies on the word branch.
    if (c.text)
      EXPECT_EQ(driver_text(c.option), c.text) << c.what;
    else
      EXPECT_EQ(driver_word(c.option), c.word) << c.what;
  }
}

// Covers options that are reached through io codes, checking most writes by reading the same
// option back.
TEST_F(DerivedOptions, IoCodeOptionsWriteThroughTheDriver) {
  ISaneInvoker& dev = *device().invoker;
  // Device texts are read only.
  for (getter slot : {&ISaneInvoker::get_option_ex_serial_number, &ISaneInvoker::get_option_ex_8105,
                      &ISaneInvoker::get_option_ex_firmware_version, &ISaneInvoker::get_option_ex_device_ip}) {
    std::string text = "x";
    // The text is well formed, so the refusal comes from the option and not from the argument.
    EXPECT_EQ(dev.set_value(id_of(slot), &text), SCANNER_ERR_INVALID_PARAMETER);
  }
  // The driver keeps no final compression of its own.
  EXPECT_EQ(code(5)(dev.get_option_ex_final_compression()), SCANNER_ERR_DEVICE_NOT_SUPPORT);

  // The final format is a whole record.
  final_image_format jpeg{};
  // Format 13 is accepted but is not among the listed formats 2, 0 and 4. The read therefore marks
  // no entry as current, and format 2 keeps only its default mark.
  jpeg.format = 13;
  EXPECT_EQ(dev.set_value(dev.get_option_ex_final_format(), &jpeg), 0);
  EXPECT_EQ(read(dev.get_option_ex_final_format(), value_kind::record),
            members({{"format 2", 1}, {"format 0", 0}, {"format 4", 0}}));
  final_image_format bmp{};
  bmp.format = 2;
  // Puts a listed format back, so the option does not stay on a value outside its own list.
  EXPECT_EQ(dev.set_value(dev.get_option_ex_final_format(), &bmp), 0);

  // Turning hole removal on must make true current while false remains the default; turning it off
  // joins both marks on false again, leaving a single entry.
  EXPECT_EQ(flag(true)(dev.get_option_ex_rid_hole()), 0);
  EXPECT_EQ(read(dev.get_option_ex_rid_hole(), value_kind::boolean),
            (std::vector<seen>{{"true", 2, 0}, {"false", 1, 0}}));
  EXPECT_EQ(flag(false)(dev.get_option_ex_rid_hole()), 0);
  EXPECT_EQ(read(dev.get_option_ex_rid_hole(), value_kind::boolean), (std::vector<seen>{{"false", 3, 0}}));

  // Switching wait-scan on needs the device's support; off always works.
  const int on = flag(true)(dev.get_option_ex_wait_scan());
  // Either status is accepted here, but the read below must agree with it: true is current after
  // 0, and false stays both current and default after a refusal.
  EXPECT_TRUE(on == 0 || on == SCANNER_ERR_DEVICE_NOT_SUPPORT) << on;
  const std::vector<seen> switched_on = {{"true", 2, 0}, {"false", 1, 0}};
  const std::vector<seen> stayed_off = {{"false", 3, 0}};
  EXPECT_EQ(read(dev.get_option_ex_wait_scan(), value_kind::boolean), on == 0 ? switched_on : stayed_off);
  EXPECT_EQ(flag(false)(dev.get_option_ex_wait_scan()), 0);

  EXPECT_EQ(code(2)(dev.get_option_ex_sleep_time()), 0);
  // Only the length of the list is compared: a write must not change the eight values on offer.
  EXPECT_EQ(read(dev.get_option_ex_sleep_time(), value_kind::integer).size(), 8u);
}

// One operation that should send a given io code. An empty write selects a read, and read_as
// matters only then, so the write rows leave it at its default.
struct refresh_case {
  const char* what;
  getter slot;
  unsigned code;
  std::function<int(int)> write;  // empty: a read
  value_kind read_as = value_kind::integer;
};

TEST_F(DerivedOptions, ConfigurationChangedOnAnIoCodeRefreshesTheValues) {
  // "is-err-extension" is active only while "mode" is black and white.
  const SANE_Option_Descriptor* dependent = descriptor("is-err-extension");
  ASSERT_NE(dependent, nullptr);
  // The "113 write" row captures this record by reference; it lives until the end of the test,
  // longer than the table.
  final_image_format bmp{};
  bmp.format = 2;
  // Each code must be the one the operation really sends, for reads and writes separately. With a
  // wrong code the injection stays armed and the row fails on the load check in the loop.
  const refresh_case cases[] = {
      {"112 read", &ISaneInvoker::get_option_ex_final_compression, 0xC0DE117, nullptr},
      {"112 write", &ISaneInvoker::get_option_ex_final_compression, 0xC0DE118, code(0)},
      {"113 read", &ISaneInvoker::get_option_ex_final_format, IO_CTRL_CODE_GET_FINAL_IMAGE_FORMAT, nullptr},
      {"113 write", &ISaneInvoker::get_option_ex_final_format, IO_CTRL_CODE_SET_FINAL_IMAGE_FORMAT,
       [&](int id) { return device().invoker->set_value(id, &bmp); }},
      {"115 read", &ISaneInvoker::get_option_ex_wait_scan, IO_CTRL_CODE_GET_WAIT_SCAN, nullptr, value_kind::boolean},
      {"115 write", &ISaneInvoker::get_option_ex_wait_scan, IO_CTRL_CODE_SET_WAIT_SCAN, flag(false)},
      {"116 read", &ISaneInvoker::get_option_ex_rid_hole, IO_CTRL_CODE_GET_HOLE_REMOVAL, nullptr, value_kind::boolean},
      {"116 write", &ISaneInvoker::get_option_ex_rid_hole, IO_CTRL_CODE_SET_HOLE_REMOVAL, flag(false)},
      {"118 read", &ISaneInvoker::get_option_ex_sleep_time, IO_CTRL_CODE_GET_SLEEP_TIME, nullptr},
      {"118 write", &ISaneInvoker::get_option_ex_sleep_time, IO_CTRL_CODE_SET_SLEEP_TIME, code(0)},
  };
  for (const auto& c : cases) {
    restore_defaults();
    // The starting state has to be inactive; otherwise the last check of the row would pass
    // without any refresh.
    ASSERT_TRUE(dependent->cap & SANE_CAP_INACTIVE) << c.what;
    // Armed only after the defaults are restored, so that a call made while restoring them cannot
    // use up the injection.
    change_configuration_on = c.code;
    if (c.write) {
      // The driver's answer was SCANNER_ERR_CONFIGURATION_CHANGED, yet the caller must see 0: the
      // layer takes that status as a success that calls for a refresh.
      EXPECT_EQ(c.write(id_of(c.slot)), 0) << c.what;
    } else {
      bool ok = false;
      // A changed configuration must not cost the read its values: the list still arrives and the
      // answer is still true.
      EXPECT_FALSE(read(id_of(c.slot), c.read_as, &ok).empty()) << c.what;
      EXPECT_TRUE(ok) << c.what;
    }
    // The injection resets the variable to 0 when it fires, so a value left here means that the
    // operation did not send the code.
    EXPECT_EQ(change_configuration_on.load(), 0u) << c.what << ": the code was never sent";
    // The injected black and white mode makes the dependent option active. The bit clears only if
    // the layer evaluated its options again after the status.
    EXPECT_FALSE(dependent->cap & SANE_CAP_INACTIVE) << c.what << ": values not refreshed";
  }
  // Disarms a code that a failed row may have left behind, so that it cannot fire in a later test.
  change_configuration_on = 0;
}

}  // namespace
