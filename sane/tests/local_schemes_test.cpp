// The driver object's own scheme store: defaults recorded from the device,
// and a scheme applied on top of the restored defaults.
#include "option_test_device.h"
#include "sane_config_schm.h"
#include "scanner_cfg.h"
#include "scanner_local_schemes.h"

using namespace option_test;

namespace {

// Each test starts from restored defaults, records them in a fresh store and gets one empty scheme
// from it. TearDown releases the scheme before the store that created it.
class LocalSchemes : public ::testing::Test {
 protected:
  void SetUp() override {
    restore_defaults();
    store = new gb::scanner_cfg(gb::store_form::base64_members);
    // Option 0 is left out, and the walk ends at the first number without a descriptor.
    for (int n = 1; const SANE_Option_Descriptor* d = manager().get_descriptor(handle(), static_cast<uintptr_t>(n)); ++n)
      record_local_default(*store, handle(), n, *d);
    scheme = store->create_scheme();
  }
  void TearDown() override {
    scheme->release();
    store->release();
  }
  // The values are raw bytes with an explicit length, so a test can store a text without its zero,
  // a binary word or a wrong length on purpose.
  void put(const char* name, const void* bytes, size_t length, bool extra = false) {
    scheme->set_config(name, bytes, length, extra);
  }

  gb::scanner_cfg* store = nullptr;
  gb::sane_config_schm* scheme = nullptr;
};

// Reads the tone table through its option id. A refused read gives 1312 zero bytes, so the result
// has the full length either way.
std::string custom_gamma_bytes() {
  std::string bytes(1312, '\0');
  char buffer[1312 + 4] = {};
  if (manager().control_option(handle(), SANE_OPT_ID_CUSTOM_GAMMA, SANE_ACTION_GET_VALUE, buffer, nullptr) == 0)
    bytes.assign(buffer, 1312);
  return bytes;
}

TEST_F(LocalSchemes, DefaultsAreRecordedWithNumberTypeAndTitle) {
  int number = 0;
  // The number is looked up among the live descriptors, so the test does not depend on where the
  // device lists the option.
  for (int n = 1; const SANE_Option_Descriptor* d = manager().get_descriptor(handle(), static_cast<uintptr_t>(n)); ++n)
    if (std::string(d->name) == "mode") number = n;
  EXPECT_EQ(scheme->option_number("mode"), number);
  EXPECT_EQ(store->option_type("mode"), SANE_TYPE_STRING);
  EXPECT_EQ(store->option_type("resolution"), SANE_TYPE_INT);
  EXPECT_EQ(store->option_type("restore"), -1) << "buttons have no value";
  std::string bytes;
  ASSERT_TRUE(scheme->get_config("mode", bytes));
  EXPECT_EQ(bytes, "24位彩色");
  ASSERT_TRUE(scheme->get_config("resolution", bytes));
  const int32_t dpi = 200;
  // An integer is stored as its four bytes in host order, not as digits: 200 is c8 00 00 00 on a
  // little-endian machine.
  EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(&dpi), 4));
}

TEST_F(LocalSchemes, SchemeIsAppliedOverRestoredDefaults) {
  // Contrast is moved off its default and left out of the scheme, so only the restoring step can
  // bring it back to 4.
  ASSERT_EQ(set_driver_word("contrast", 6), 0);
  const int32_t brightness = 200;
  put("brightness", &brightness, 4);
  put("mode", "黑白", strlen("黑白"));
  // A name the device does not have must not keep the scheme's other values from being applied.
  put("no-such-option", "x", 1);
  device().object->apply_local_scheme(scheme);
  EXPECT_EQ(driver_word("contrast"), 4) << "restored to its default first";
  EXPECT_EQ(driver_word("brightness"), 200);
  EXPECT_EQ(driver_text("mode"), "黑白");

  // Without a scheme only the defaults come back.
  device().object->apply_local_scheme(nullptr);
  EXPECT_EQ(driver_word("brightness"), 128);
  EXPECT_EQ(driver_text("mode"), "24位彩色");
}

// The language is the one the user chose, whatever the scheme or the
// restored defaults hold; the scheme's other values still apply.
TEST_F(LocalSchemes, TheChosenLanguageStaysThroughASchemeOfEitherLanguage) {
  // Each chosen language meets a scheme holding the other one, then a null scheme, where only the
  // restored defaults could change it.
  for (const int chosen : {LANG_CP_ENGLISH, LANG_CP_CHINESE}) {
    SCOPED_TRACE(chosen);
    ASSERT_EQ(set_driver_text("language", chosen == LANG_CP_ENGLISH ? "英语" : "中文（简体）"), 0);
    ASSERT_EQ(lang_get_cur_code_page(), chosen);
    const char* other = chosen == LANG_CP_ENGLISH ? "中文（简体）" : "英语";
    put("language", other, strlen(other));
    put("mode", "黑白", strlen("黑白"));
    device().object->apply_local_scheme(scheme);
    EXPECT_EQ(lang_get_cur_code_page(), chosen);
    EXPECT_EQ(driver_text("mode"), "黑白");
    device().object->apply_local_scheme(nullptr);
    EXPECT_EQ(lang_get_cur_code_page(), chosen);
  }
  // The loop ends with Chinese chosen, so English is set again before the next test.
  ASSERT_EQ(set_driver_text("language", "英语"), 0);
}

TEST_F(LocalSchemes, ToneTableOfTheWrongLengthIsLoggedAndTheRestApplied) {
  // Taken before any scheme is applied, as the reference for both the refused table and the final
  // clean-up.
  const std::string identity = custom_gamma_bytes();
  const std::string short_table(1000, '\x11');
  put("is-custom-gamma", short_table.data(), short_table.size(), true);
  const int32_t contrast = 2;
  // Contrast shares the scheme with the bad table, which shows that the refusal covers one entry
  // and not the whole scheme.
  put("contrast", &contrast, 4);
  device().object->apply_local_scheme(scheme);
  EXPECT_EQ(driver_word("contrast"), 2);
  EXPECT_EQ(custom_gamma_bytes(), identity);
  const std::string log = twain_log_text();
  EXPECT_NE(log.find("ERROR: custom gamma data length is 1000, but we expect 1312.\r\n"), std::string::npos);

  std::string table(1312, '\0');
  // The ramp falls from 255 at index 0 to 0 at index 255 and starts again at 256, so a shifted or
  // cut table would not compare equal.
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<char>(255 - i % 256);
  put("is-custom-gamma", table.data(), table.size(), true);
  device().object->apply_local_scheme(scheme);
  EXPECT_EQ(custom_gamma_bytes(), table);
  // Put the identity table back for the tests that follow.
  unsigned length = 1312;
  // A copy is needed because the call takes a writable pointer and identity is const.
  std::string back = identity;
  manager().io_control(handle(), IO_CTRL_CODE_SET_CUSTOM_GAMMA, &back[0], &length);
}

TEST_F(LocalSchemes, ValuesThatDoNotFitAreSkipped) {
  // 200 bytes are too long for this option, so mode keeps the default that was restored before the
  // scheme.
  put("mode", std::string(200, 'm').data(), 200);
  put("resolution", "\x2c", 1);  // a value shorter than its option: zero-padded
  device().object->apply_local_scheme(scheme);
  EXPECT_EQ(driver_text("mode"), "24位彩色");
  EXPECT_EQ(driver_word("resolution"), 100) << "44 dpi, taken up to the least";
}

}  // namespace
