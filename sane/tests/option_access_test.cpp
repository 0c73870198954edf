// Option access of the driver object over the emulated Fremo device and its
// real option descriptions: the id map, option information, value reports
// by type and constraint, the continuous-scan and language ids, logs, the
// over-long text, image conversion and the own scheme store.
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>

#include "fixed_ids.h"
#include "option_value_text.h"
#include "option_test_device.h"
#include "test_support.h"

using namespace option_test;

namespace {

// Drives one driver object through its ISaneInvoker interface and compares the answers with what
// the driver manager reports for the same handle. Options are reached by three kinds of number:
// the driver's own option numbers counted from 1, fixed ids such as 0x8818, and pseudo ids from
// 768 up for options derived from a driver option or an io code. Tests usually write through one
// side and read back through the other, with read() gathering value reports as text, flags and
// constraint kind. Option values, language and login are state that outlives a single call, so the
// fixture resets the options before a test body runs.
class OptionAccess : public ::testing::Test {
 protected:
  void SetUp() override { restore_defaults(); }
  ISaneInvoker& dev() { return *device().invoker; }
};

// Returning true asks enum_options for the next id; param is the vector that the caller handed to
// enum_options.
bool collect_id(unsigned id, void* param) {
  static_cast<std::vector<unsigned>*>(param)->push_back(id);
  return true;
}

// The id is stored before the count is tested, so the call that stores the third id returns false
// and the vector ends up with exactly three entries.
bool collect_three_ids(unsigned id, void* param) {
  auto* ids = static_cast<std::vector<unsigned>*>(param);
  ids->push_back(id);
  return ids->size() < 3;
}

// The driver's options in its order, by name.
std::vector<std::string> driver_option_names() {
  std::vector<std::string> names;
  // Numbering starts at 1 because SANE reserves option 0 for the option count. The first null
  // descriptor ends the list.
  for (uintptr_t n = 1; const SANE_Option_Descriptor* d = manager().get_descriptor(handle(), n); ++n)
    names.push_back(d->name);
  return names;
}

// The list starts with option 1, so a name at index 2 is option 3. A name the driver lacks gives
// -1, the same answer the getters give for a missing option.
int number_of(const std::string& name) {
  const auto names = driver_option_names();
  const auto at = std::find(names.begin(), names.end(), name);
  return at == names.end() ? -1 : static_cast<int>(at - names.begin()) + 1;
}

TEST_F(OptionAccess, IdMapHoldsDeviceInformationAndFixedIdsInAscendingOrder) {
  std::vector<unsigned> ids;
  EXPECT_EQ(dev().enum_options(&collect_id, &ids), 0);
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  // is_sorted accepts equal neighbours, so comparing the size of the set with that of the vector
  // is what rules out an id reported twice.
  EXPECT_EQ(std::set<unsigned>(ids.begin(), ids.end()).size(), ids.size());

  std::set<unsigned> expected = {0x8849, 0x884A, 0x884B, 0x884C, 0x884D, 0x884E, 0x884F, 0x8850,
                                 0x8851, 0x8852, 0x8853, 0x8854, 0x8855, 0x9900, 0x9901, 0x9902,
                                 0x9903, 0x9904, 0x885B, 0x8859, 0x885A, 0x885D, 0x8866};
  // The rest of the expected ids follows from the driver's own list. A name for which
  // fixed_id_of_name answers 0 adds nothing.
  for (const std::string& name : driver_option_names()) {
    const int id = fixed_id_of_name(name);
    if (id && id != 0x8866) expected.insert(static_cast<unsigned>(id));
  }
  EXPECT_EQ(std::set<unsigned>(ids.begin(), ids.end()), expected);
  // Pseudo ids are not enumerated; device information not listed stays out.
  for (unsigned id : ids) EXPECT_GE(id, 0x8801u);
  // These ids are looked up in the expected set. Their absence from the map follows from the set
  // comparison above.
  for (unsigned id : {0x8856u, 0x8857u, 0x8858u, 0x885Eu, 0x885Fu}) EXPECT_EQ(expected.count(id), 0u);

  std::vector<unsigned> first;
  dev().enum_options(&collect_three_ids, &first);
  EXPECT_EQ(first, std::vector<unsigned>(ids.begin(), ids.begin() + 3));
}

TEST_F(OptionAccess, GettersAnswerOptionNumbersAndPseudoIdsInRegistrationOrder) {
  EXPECT_EQ(dev().get_option_mode(), number_of("mode"));
  EXPECT_EQ(dev().get_option_resolution(), number_of("resolution"));
  EXPECT_EQ(dev().get_option_color_correction(), number_of("color-correction"));
  EXPECT_EQ(dev().get_option_discardblank(), number_of("discardblank"));
  EXPECT_EQ(dev().get_option_binary_threshold(), number_of("binary-threshold"));
  EXPECT_EQ(dev().get_option_none(), -1);
  EXPECT_EQ(dev().get_option_is_photo_mode(), -1);  // the Fremo set lacks it

  // Derived options in the driver's order of their options, then the nine on
  // io codes, then the hole stand-ins (the device has per-side holes only).
  std::vector<int> expected_slots;
  for (const std::string& name : driver_option_names()) {
    if (name == "multiout-type") expected_slots.insert(expected_slots.end(), {96});
    if (name == "mode") expected_slots.insert(expected_slots.end(), {98, 97});
    if (name == "sharpen") expected_slots.insert(expected_slots.end(), {99});
    if (name == "paper") expected_slots.insert(expected_slots.end(), {100, 101, 102, 103});
    if (name == "page") expected_slots.insert(expected_slots.end(), {105, 107, 108, 109});
    if (name == "bkg-fill-mode") expected_slots.insert(expected_slots.end(), {106});
    if (name == "direction") expected_slots.insert(expected_slots.end(), {104});
    if (name == "filter") expected_slots.insert(expected_slots.end(), {110, 111});
  }
  for (int slot = 112; slot <= 120; ++slot) expected_slots.push_back(slot);
  expected_slots.insert(expected_slots.end(), {64, 65});

  ISaneInvoker& d = dev();
  // Keyed by slot, so that the loop below can walk the slots in registration order and look up
  // what each getter answered.
  const std::map<int, int> by_slot = {
      {64, d.get_option_is_rid_hole()},          {65, d.get_option_search_hole_range()},
      {96, d.get_option_ex_multiout_type()},     {97, d.get_option_ex_auto_color()},
      {98, d.get_option_ex_pixel_type()},        {99, d.get_option_ex_sharpen()},
      {100, d.get_option_ex_paper()},            {101, d.get_option_ex_paper_lateral()},
      {102, d.get_option_ex_auto_paper_size()},  {103, d.get_option_ex_max_size_crop()},
      {104, d.get_option_ex_direction()},        {105, d.get_option_ex_duplex()},
      {106, d.get_option_ex_fill_background()},  {107, d.get_option_ex_discard_blank_page()},
      {108, d.get_option_ex_discard_blank_receipt()}, {109, d.get_option_ex_page_fold()},
      {110, d.get_option_ex_color_filter()},     {111, d.get_option_ex_color_enhance()},
      {112, d.get_option_ex_final_compression()}, {113, d.get_option_ex_final_format()},
      {114, d.get_option_ex_serial_number()},    {115, d.get_option_ex_wait_scan()},
      {116, d.get_option_ex_rid_hole()},         {117, d.get_option_ex_8105()},
      {118, d.get_option_ex_sleep_time()},       {119, d.get_option_ex_firmware_version()},
      {120, d.get_option_ex_device_ip()}};
  ASSERT_EQ(expected_slots.front(), 96) << "multiout-type is the first derived option of the Fremo set";
  // Pseudo ids are handed out without gaps from 768 in registration order, whatever the slot
  // number. Slot 96 comes first and gets 768; a list of 27 slots ends at 794.
  for (size_t i = 0; i < expected_slots.size(); ++i)
    EXPECT_EQ(by_slot.at(expected_slots[i]), 768 + static_cast<int>(i)) << "slot " << expected_slots[i];
}

// One expected answer of get_option_info. For an id that is not known the last three numbers are
// fillers, which the loop skips.
struct info_case {
  int id;
  bool known;
  int type, constraint, size;
};

TEST_F(OptionAccess, OptionInfoByIdTypeConstraintAndSize) {
  // Among these cases type 1 is a switch, 2 an integer, 3 a fixed-point number and 4 a text;
  // constraint 1 is a list and 2 a range. The switch 0x881D has constraint 0 here, although its
  // value report presents false and true as a list of kind 1.
  const info_case cases[] = {
      {0x9903, true, 4, 0, 255},   {0x9900, true, 4, 0, 255},   {0x8849, true, 2, 256, 4},
      {0x885B, true, 2, 256, 4},   {0x884A, true, 4, 256, 255}, {0x8866, true, 4, 256, 255},
      {0x8851, true, 2, 0, 4},     {0x9902, true, 2, 0, 4},     {0x8803, true, 4, 1, 32},   // mode
      {0x8818, true, 2, 2, 4},     {0x8820, true, 3, 2, 4},     {0x881D, true, 1, 0, 4},    // resolution, gamma, is-custom-gamma
      {0x882F, true, 2, 2, 4},     {0x8856, false, 0, 0, 0},    {0x8829, false, 0, 0, 0},   // scan-count, dev-sn, is-rid-hole
      {0x9999, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    int type = -1, constraint = -1, size = -1;
    EXPECT_EQ(dev().get_option_info(c.id, &type, &constraint, &size), c.known) << std::hex << c.id;
    if (!c.known) continue;
    EXPECT_EQ(type, c.type) << std::hex << c.id;
    EXPECT_EQ(constraint, c.constraint) << std::hex << c.id;
    EXPECT_EQ(size, c.size) << std::hex << c.id;
  }
  // A derived option answers for its driver option; one on an io code for none.
  int type = 0, constraint = 0, size = 0;
  // The pixel type is derived from "mode", so it answers with that option's type 4 and constraint
  // 1, as the row for 0x8803 does.
  EXPECT_TRUE(dev().get_option_info(dev().get_option_ex_pixel_type(), &type, &constraint, &size));
  EXPECT_EQ(type, 4);
  EXPECT_EQ(constraint, 1);
  EXPECT_FALSE(dev().get_option_info(dev().get_option_ex_final_format(), &type, nullptr, nullptr));
  // A caller that only asks whether an id is known may pass null for all three results.
  EXPECT_TRUE(dev().get_option_info(0x885C, nullptr, nullptr, nullptr));
}

TEST_F(OptionAccess, ValueReportsFollowTypeAndConstraint) {
  // An expected entry is value, flags and constraint kind. Flag 1 marks the default and 2 the
  // current value, so 3 is both in one entry. A range reports current and default separately even
  // when they are equal, then its lower end under 4, its upper end under 8 and a last entry under
  // 16.
  const report_case cases[] = {
      {"bool", 0x881D, value_kind::boolean, -1, {{"false", 3, 1}, {"true", 0, 1}}},
      {"bool, both members even after a stop", 0x881D, value_kind::boolean, 1, {{"false", 3, 1}, {"true", 0, 1}}},
      {"int range", 0x8818, value_kind::integer, -1,
       {{"200", 2, 2}, {"200", 1, 2}, {"100", 4, 2}, {"600", 8, 2}, {"1", 16, 2}}},
      {"int range stopped", 0x8818, value_kind::integer, 2, {{"200", 2, 2}, {"200", 1, 2}}},
      {"fixed range", 0x8820, value_kind::real, -1,
       {{"1.000", 2, 2}, {"1.000", 1, 2}, {"0.010", 4, 2}, {"5.000", 8, 2}, {"0.499", 16, 2}}},
      {"string list", 0x8816, value_kind::text, -1,
       {{"单面", 0, 1}, {"双面", 3, 1}, {"跳过空白页（通用）", 0, 1}, {"跳过空白页（发票纸）", 0, 1}, {"对折", 0, 1}}},
      {"string list stopped", 0x8816, value_kind::text, 2, {{"单面", 0, 1}, {"双面", 3, 1}}},
      {"language as TWAIN codes", 4140, value_kind::integer, -1, {{"41", 3, 1}, {"2", 0, 1}}},
      {"device information", 0x8852, value_kind::integer, -1, {{"12345", 2, 0}}},
      {"device text", 0x8854, value_kind::text, -1, {{"<name>", 2, 0}}},
  };
  for (const auto& c : cases) {
    bool ok = false;
    std::vector<seen> got = read(c.id, c.kind, &ok, c.stop_after);
    // A receiver that stops the report early does not turn it into a failure: the stopped cases
    // expect true as well.
    EXPECT_TRUE(ok) << c.what;
    std::vector<seen> expected = c.expected;
    // The vendor id depends on the edition being built, so the number in the table is replaced
    // before the comparison.
    if (c.id == 0x8852) expected[0].value = std::to_string(kx::edition::brand_vendor_id);
    // The device's name is not fixed by the test. Any non-empty text is accepted and copied into
    // the expectation, which leaves the flags and the kind to be compared.
    if (c.id == 0x8854 && !got.empty()) {
      EXPECT_FALSE(got[0].value.empty());
      expected[0].value = got[0].value;
    }
    EXPECT_EQ(got, expected) << c.what;
  }
  // A fixed-point list: this model lists the hole search ratios.
  ASSERT_EQ(set_driver_word("is-rid-hole-l", 1), 0);
  // SANE_FIX(0.5) is the word 32768, which the report turns back into "0.500".
  ASSERT_EQ(set_driver_word("search-hole-range-l", SANE_FIX(0.5)), 0);
  EXPECT_EQ(read(SANE_OPT_ID_SEARCH_HOLE_RANGE_L, value_kind::real),
            (std::vector<seen>{{"0.500", 2, 1}, {"0.050", 0, 1}, {"0.000", 0, 1}}));
  // The current value of a bool comes from the driver.
  ASSERT_EQ(set_driver_word("is-custom-gamma", 1), 0);
  // With the switch on, the two flags part: false keeps the default flag 1 and true carries the
  // current flag 2.
  EXPECT_EQ(read(0x881D, value_kind::boolean), (std::vector<seen>{{"false", 1, 1}, {"true", 2, 1}}));
  // Unknown ids and numbers answer false and report nothing.
  bool ok = true;
  EXPECT_TRUE(read(0x9999, value_kind::integer, &ok).empty());
  EXPECT_FALSE(ok);
  EXPECT_TRUE(read(5000, value_kind::integer, &ok).empty());
  EXPECT_FALSE(ok);
  // -1 is what a getter returns for a missing option, so a caller may well pass it on unchecked.
  EXPECT_TRUE(read(-1, value_kind::integer, &ok).empty());
  EXPECT_FALSE(ok);
}

// The driver keeps two options, "scan-mode" and "scan-count", where the caller sees only one
// number. While the mode is continuous the count is reported as a lone -1 without a constraint,
// and as a range otherwise.
TEST_F(OptionAccess, ScanCountMinusOneIsContinuousScanning) {
  const int scan_count = SANE_OPT_ID_SCAN_COUNT;
  ASSERT_EQ(driver_text("scan-mode"), "连续扫描");
  bool ok = false;
  EXPECT_EQ(read(scan_count, value_kind::integer, &ok), (std::vector<seen>{{"-1", 3, 0}}));
  EXPECT_TRUE(ok);

  // Writing a positive count has to switch "scan-mode" too, which the test confirms on the
  // driver's side. The default -1 then lies outside the reported range of 1 to 32767.
  int count = 5;
  EXPECT_EQ(dev().set_value(scan_count, &count), 0);
  EXPECT_EQ(driver_text("scan-mode"), "扫描指定张数");
  EXPECT_EQ(driver_word("scan-count"), 5);
  // A count within what the devices take; -1 (continuous) stays the default.
  EXPECT_EQ(read(scan_count, value_kind::integer),
            (std::vector<seen>{{"5", 2, 2}, {"-1", 1, 2}, {"1", 4, 2}, {"32767", 8, 2}, {"1", 16, 2}}));

  count = -1;
  EXPECT_EQ(dev().set_value(scan_count, &count), 0);
  EXPECT_EQ(driver_text("scan-mode"), "连续扫描");
  EXPECT_EQ(driver_word("scan-count"), -1);
  EXPECT_EQ(read(scan_count, value_kind::integer), (std::vector<seen>{{"-1", 3, 0}}));
}

// Code 41 stands for Chinese and 2 for English in these reports. The driver's language changes at
// once, and with it the language in which option texts cross the interface.
TEST_F(OptionAccess, LanguageIdUsesTheTwainCodes) {
  int code = 2;
  ASSERT_EQ(dev().set_value(4140, &code), 0);
  EXPECT_EQ(lang_get_cur_code_page(), LANG_CP_ENGLISH);
  EXPECT_EQ(code, 2) << "the caller's code stays";
  EXPECT_EQ(read(4140, value_kind::integer), (std::vector<seen>{{"41", 1, 1}, {"2", 2, 1}}));
  // Texts now cross in English; the driver object still finds its options.
  EXPECT_EQ(read(dev().get_option_ex_pixel_type(), value_kind::integer).size(), 4u);

  code = 43;  // a language the catalogue lacks
  EXPECT_EQ(dev().set_value(4140, &code), SCANNER_ERR_INVALID_PARAMETER);
  EXPECT_EQ(lang_get_cur_code_page(), LANG_CP_ENGLISH);
  // Unlike 43, this code is accepted with 0 and falls back to Chinese. That also ends the test in
  // the language in which the other tests spell their texts.
  code = 77;  // not in the table: the first language
  EXPECT_EQ(dev().set_value(4140, &code), 0);
  EXPECT_EQ(lang_get_cur_code_page(), LANG_CP_CHINESE);
  EXPECT_EQ(read(4140, value_kind::integer), (std::vector<seen>{{"41", 3, 1}, {"2", 0, 1}}));
}

TEST_F(OptionAccess, SetValueConvertsByTypeAndWritesTheAppliedValueBack) {
  // The pointer must match the option's type: bool for a switch, int for an integer, float for a
  // fixed-point number and std::string for a text.
  bool on = true;
  EXPECT_EQ(dev().set_value(0x881D, &on), 0);
  EXPECT_EQ(driver_word("is-custom-gamma"), 1);
  int resolution = 300;
  EXPECT_EQ(dev().set_value(0x8818, &resolution), 0);
  EXPECT_EQ(driver_word("resolution"), 300);
  float gamma = 1.5f;
  EXPECT_EQ(dev().set_value(0x8820, &gamma), 0);
  EXPECT_EQ(driver_word("gamma"), SANE_FIX(1.5));
  std::string page = from_default_language("单面", nullptr);
  EXPECT_EQ(dev().set_value(0x8816, &page), 0);
  EXPECT_EQ(driver_text("page"), "单面");
  unsigned char two = 2;  // any non-zero byte is on; the applied value comes back
  EXPECT_EQ(dev().set_value(0x881D, &two), 0);
  EXPECT_EQ(two, 1);
  gamma = 0.3f;
  EXPECT_EQ(dev().set_value(0x8820, &gamma), 0);
  // Gamma is stored in steps of 1/65536: 0.3 * 65536 is 19660.8, cut to 19660, which reads back as
  // about 0.299988. The caller's variable must hold this value and not the 0.3 it passed in.
  EXPECT_FLOAT_EQ(gamma, static_cast<float>(SANE_UNFIX(static_cast<SANE_Word>(0.3 * 65536))));
  // A switch is one byte: what follows it is not the caller's.
  unsigned char duplex[4] = {1, 0x7F, 0x7F, 0x7F};
  EXPECT_EQ(dev().set_value(dev().get_option_ex_duplex(), duplex), 0);

  // Every write is logged with the value as the caller gave it.
  const std::string log = twain_log_text();
  // Including the line end in the search keeps a longer log line with the same beginning from
  // matching.
  const auto logged = [&](const std::string& line) { return log.find(line + "\r\n") != std::string::npos; };
  EXPECT_TRUE(logged("set_value of resolution(300) of ID " + std::to_string(number_of("resolution"))));
  EXPECT_TRUE(logged("set_value of is-custom-gamma(true) of ID " + std::to_string(number_of("is-custom-gamma"))));
  EXPECT_TRUE(logged("set_value of gamma(1.500000) of ID " + std::to_string(number_of("gamma"))));
  // A write through a derived option is logged under the driver option's name, with the pseudo id
  // first and the driver's own number as the base id.
  EXPECT_TRUE(logged("set_value of page(0x1) of ID " + std::to_string(dev().get_option_ex_duplex()) +
                     ", base id = " + std::to_string(number_of("page")) + ")"));

  int any = 1;
  // Both an unknown fixed id and an unused number above the pseudo ids are answered with 1. A null
  // value has its own codes, which differ between options and the login id 0x9900.
  EXPECT_EQ(dev().set_value(0x9999, &any), 1);
  EXPECT_EQ(dev().set_value(5000, &any), 1);
  EXPECT_EQ(dev().set_value(SANE_OPT_ID_MODE, nullptr), SCANNER_ERR_INVALID_PARAMETER);
  EXPECT_EQ(dev().set_value(dev().get_option_ex_duplex(), nullptr), SCANNER_ERR_INVALID_PARAMETER);
  EXPECT_EQ(dev().set_value(0x9900, nullptr), SANE_STATUS_INVAL);
}

TEST_F(OptionAccess, TextLongerThanTheOptionIsRefusedUntouched) {
  const SANE_Option_Descriptor* d = descriptor("mode");
  ASSERT_NE(d, nullptr);
  // The descriptor's size counts the terminating zero, so a text of exactly that many characters
  // is one byte too long: 33 bytes for a size of 32.
  std::string too_long(static_cast<size_t>(d->size), 'x');
  EXPECT_EQ(dev().set_value(SANE_OPT_ID_MODE, &too_long), SCANNER_ERR_INVALID_PARAMETER);
  EXPECT_EQ(driver_text("mode"), "24位彩色");
  std::string fits = from_default_language("黑白", nullptr);
  EXPECT_EQ(dev().set_value(SANE_OPT_ID_MODE, &fits), 0);
  EXPECT_EQ(driver_text("mode"), "黑白");
}

// A text handed to a frontend in a buffer too small for it loses whole
// characters only; nothing lands behind the buffer.
TEST(OptionText, TextThatDoesNotFitIsCutBeforeAWholeCharacter) {
  // The size includes the terminating zero, and each of these Chinese characters takes three bytes
  // in UTF-8. Two of them need 7 bytes. With 6 only five are left for text, so the second
  // character is dropped whole, and with 3 not even the first one fits.
  const struct {
    const char* text;
    int size;
    const char* expected;
  } cases[] = {{"黑白", 7, "黑白"}, {"黑白", 6, "黑"}, {"黑白", 5, "黑"}, {"黑白", 3, ""},
               {"ab黑", 4, "ab"}, {"ab黑", 6, "ab黑"}, {"abc", 2, "a"}};
  for (const auto& c : cases) {
    char buffer[16];
    // The filler makes a write past the given size visible: every byte from that size to the end
    // of the buffer must still be '#'.
    memset(buffer, '#', sizeof(buffer));
    copy_bounded_text(c.text, c.size, buffer);
    EXPECT_STREQ(buffer, c.expected) << c.text << " in " << c.size;
    for (size_t i = static_cast<size_t>(c.size); i < sizeof(buffer); ++i) EXPECT_EQ(buffer[i], '#') << c.text;
  }
}

TEST_F(OptionAccess, LogsOnlyByTheirTwoIdsIntoTheGivenFile) {
  const std::string folder = sane_test::fresh_folder("logs");
  const std::string path = folder + "driver.log";
  EXPECT_FALSE(dev().get_log(0x8849, path.c_str()));
  EXPECT_FALSE(dev().get_log(0x885A, path.c_str()));
  // A refused id must not leave an empty file behind.
  EXPECT_EQ(access(path.c_str(), F_OK), -1);

  // The driver hands its log to the administrator only.
  EXPECT_FALSE(dev().get_log(0x9903, path.c_str()));
  login_info admin{};
  snprintf(admin.user, sizeof(admin.user), "%s", kx::edition::admin_user_name);
  snprintf(admin.pwd, sizeof(admin.pwd), "%s", "pelbrink");
  ASSERT_EQ(dev().set_value(0x9900, &admin), 0);
  EXPECT_TRUE(dev().get_log(0x9903, path.c_str()));
  EXPECT_FALSE(sane_test::read_file(path).empty());
  // A path of 300 characters and a null path are refused even while the administrator is logged
  // in.
  EXPECT_FALSE(dev().get_log(0x9903, std::string(300, 'p').c_str()));
  EXPECT_FALSE(dev().get_log(0x9903, nullptr));
  // The result is left open here; only the log line for 0x9904 is checked further down.
  dev().get_log(0x9904, (folder + "device.log").c_str());
  // Logs out again, because the answer for 0x9903 depends on the login state.
  ASSERT_EQ(dev().set_value(0x9901, &admin), 0);

  const std::string log = twain_log_text();
  // The log holds the status behind the plain true or false: 0xb is 11, SANE's code for denied
  // access, and 0x0 is the successful call.
  EXPECT_NE(log.find("get log of(9903) = 0xb\r\n"), std::string::npos);
  EXPECT_NE(log.find("get log of(9903) = 0x0\r\n"), std::string::npos);
  EXPECT_NE(log.find("get log of(9904) = 0x"), std::string::npos);
}

// Device information larger than the usual 256 bytes: the custom tone
// table travels whole, both ways.
TEST_F(OptionAccess, CustomToneTableIsReadAndWrittenWhole) {
  std::string identity(1312, '\0');
  // Fetched through the manager, past the interface under test. It supplies the 32-byte head and
  // is written back at the end to restore the table.
  ASSERT_EQ(manager().control_option(handle(), SANE_OPT_ID_CUSTOM_GAMMA, SANE_ACTION_GET_VALUE, &identity[0], nullptr),
            0);
  std::string table(1312, '\0');
  // The bytes fall from 223 at index 32 to 0 at index 255, then start again at 255, so the data
  // contains zeros in the middle.
  for (size_t i = 32; i < table.size(); ++i) table[i] = static_cast<char>(255 - i % 256);
  memcpy(&table[0], identity.data(), 32);  // the head as the driver keeps it
  // set_value writes the applied value back into the caller's buffer, so it gets a copy and the
  // table stays intact for the comparison.
  std::string given = table;
  ASSERT_EQ(dev().set_value(SANE_OPT_ID_CUSTOM_GAMMA, &given[0]), 0);

  std::vector<std::string> reports;
  const bool ok = dev().get_value(
      SANE_OPT_ID_CUSTOM_GAMMA,
      [](const void* value, unsigned flags, unsigned kind, void* param) {
        EXPECT_EQ(flags, 2u);
        EXPECT_EQ(kind, 0u);
        // The length is given explicitly because the table contains zero bytes; taken as a C
        // string it would end at the first of them.
        static_cast<std::vector<std::string>*>(param)->emplace_back(static_cast<const char*>(value), 1312);
        return true;
      },
      &reports);
  EXPECT_TRUE(ok);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], table);
  manager().control_option(handle(), SANE_OPT_ID_CUSTOM_GAMMA, SANE_ACTION_SET_VALUE, &identity[0], nullptr);
}

// A 4 x 2 24-bit BMP.
std::string small_bmp() {
  // The headers take 14 + 40 = 54 bytes. A row of 4 pixels is 12 bytes, already a multiple of
  // four, so it needs no padding, and the whole file is 78 bytes.
  std::string bmp(54 + 2 * 12, '\0');
  // memcpy is used because fields such as those at offsets 2 and 10 are not aligned for a 32-bit
  // store. It writes the host's byte order, which matches the format on little-endian machines.
  auto put32 = [&](size_t at, uint32_t v) { memcpy(&bmp[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { memcpy(&bmp[at], &v, 2); };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, static_cast<uint32_t>(bmp.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, 4);
  put32(22, 2);
  put16(26, 1);
  put16(28, 24);
  put32(34, 24);
  for (size_t i = 54; i < bmp.size(); ++i) bmp[i] = static_cast<char>(i * 7);
  return bmp;
}

TEST_F(OptionAccess, ConvertedImageIsFreedWithoutTouchingTheRecord) {
  const std::string bmp = small_bmp();
  image_format_conversion record{};
  record.src.format = 2;
  record.src_is_file = 0;
  // The record only points at the pixels, so bmp has to outlive the conversion.
  record.src_data = bmp.data();
  record.src_length = static_cast<uint32_t>(bmp.size());
  record.dst.format = 4;  // JFIF
  const uint32_t quality = 90;
  memcpy(record.dst.format_detail, &quality, 4);
  ASSERT_EQ(dev().convert_image_format(&record), 0);
  // Copies: the packed record's fields are not aligned for a reference.
  const char* const converted = record.dst_data;
  const uint32_t length = record.dst_length;
  ASSERT_NE(converted, nullptr);
  ASSERT_GT(length, 2u);
  // FF D8 is the marker that opens a JPEG stream.
  EXPECT_EQ(static_cast<unsigned char>(converted[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(converted[1]), 0xD8);
  // The length is passed separately and was copied beforehand, since after this call the record
  // holds a null pointer and length 0.
  EXPECT_EQ(dev().free_formatted_image(&record, static_cast<int>(length)), 0);
  const char* const freed = record.dst_data;
  const uint32_t freed_length = record.dst_length;
  EXPECT_EQ(freed, nullptr);
  EXPECT_EQ(freed_length, 0u);
  EXPECT_EQ(dev().free_formatted_image(nullptr, 0), SANE_STATUS_INVAL);
}

}  // namespace
