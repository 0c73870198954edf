/*
 * Checks what a change of language does to the options and how an override file replaces a
 * built-in set. The fixture registers a notification that reloads the value texts, so both the
 * "language" option and a direct change of the code page refresh them. The tests then follow the
 * texts, the stored ids and the buffer sizes, write override files in their packed form, and
 * finally set and read options from two threads while a third switches languages.
 */
#include <gtest/gtest.h>
#include <lang.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "edition.h"
#include "engine/option_override_file.h"
#include "engine/tests/fake_family.h"
#include "platform/driver_paths.h"

namespace {

namespace model_code = kx::edition::model_code;

// What the driver's start-up registers: the tables follow the language.
void reload_tables(int) { reload_value_texts(); }

// Each test begins with the reload notification registered and must end in Chinese, because the
// language and the notification are shared by the whole process.
class OptionLanguage : public ::testing::Test {
 protected:
  void SetUp() override { register_language_changed_notify(reload_tables, 1, nullptr); }
  void TearDown() override {
    // The code page goes back before the notification is removed. In the other order the value
    // texts would stay in the last language of the test.
    lang_set_code_page(LANG_CP_CHINESE);
    register_language_changed_notify(reload_tables, 0, nullptr);
  }
};

int set_text(kx_scanner& s, const char* name, std::string& text) {
  char buf[256] = {};
  // One byte less than the buffer is copied, so the zero at the end survives even if the text is
  // too long.
  strncpy(buf, text.c_str(), sizeof(buf) - 1);
  int len = 200;
  const int status = s.set_setting(name, buf, &len);
  // The caller's string is overwritten with the answer, refused or not, so a text must be assigned
  // again before it is reused.
  text = buf;
  return status;
}

TEST_F(OptionLanguage, SwitchingRetextsAndKeepsValues) {
  fake_family s(model_code::fremo, option_set::eskel_fremo);
  std::string mode = "黑白";
  ASSERT_EQ(set_text(s, "mode", mode), SCANNER_ERR_RELOAD_OPT_PARAM);
  // This is a copy, not a reference; it has to keep the state from before the switch.
  const nlohmann::json before = s.document()["mode"];

  std::string language = lang_get_supported_languages()[1]->name;
  ASSERT_EQ(lang_get_supported_languages()[1]->cp, static_cast<uint32_t>(LANG_CP_ENGLISH));
  EXPECT_EQ(set_text(s, "language", language), SCANNER_ERR_CONFIGURATION_CHANGED);
  EXPECT_EQ(lang_get_cur_code_page(), LANG_CP_ENGLISH);

  // The document keeps its ids and values; the texts behind them change.
  EXPECT_EQ(s.document()["mode"]["cur"], before["cur"]);
  EXPECT_EQ(s.document()["mode"]["range"], before["range"]);
  EXPECT_EQ(s.get_setting_text("mode", "title"), "Colour mode");
  EXPECT_EQ(s.get_setting_text("mode", "cur"), "Black and white");
  EXPECT_EQ(s.prc_field_value(prc::mode), 0u);

  // Values are now given in English; the Chinese ones no longer match.
  mode = "256-level grey";
  EXPECT_EQ(set_text(s, "mode", mode), SCANNER_ERR_RELOAD_OPT_PARAM);
  EXPECT_EQ(s.prc_field_value(prc::mode), 1u);
  // An unmatched text is not rejected. The mode falls back to colour, reported in the new
  // language, and the status stays the same as for a match.
  mode = "黑白";
  EXPECT_EQ(set_text(s, "mode", mode), SCANNER_ERR_RELOAD_OPT_PARAM);
  EXPECT_EQ(mode, "24-bit colour");

  // Sizes grew to the longest English value, rounded as the rule says.
  for (auto& [name, option] : s.document().items()) {
    if (name == "global" || option["type"] != "string" || !option.contains("range")) continue;
    size_t longest = 0;
    for (const auto& item : option["range"]) {
      // A list item is either a literal text or a numeric id, and an id has to be looked up in the
      // current language to get its length.
      longest = std::max(longest, item.is_string() ? item.get<std::string>().size()
                                                   : strlen(lang_load_string(item.get<uint32_t>(), nullptr, 0)));
    }
    // The one byte on top is for the terminating zero.
    EXPECT_GE(option["size"].get<size_t>(), longest + 1) << name;
  }

  // Reading "language" reports English; asking for an unknown one answers
  // the current name in the current language.
  char buf[512];
  int len = sizeof(buf);
  ASSERT_EQ(s.get_setting("language", buf, &len), SCANNER_ERR_OK);
  // The answer is the quoted name, a colon and then the description. Only the part after the colon
  // is JSON by itself, so the prefix is skipped.
  EXPECT_EQ(nlohmann::json::parse(buf + strlen("\"language\":"))["cur"], lang_get_supported_languages()[1]->id);
  std::string unknown = "Klingon";
  EXPECT_EQ(set_text(s, "language", unknown), SCANNER_ERR_INVALID_PARAMETER);
  EXPECT_EQ(unknown, lang_load_string(lang_get_supported_languages()[1]->id, nullptr, 0));
  EXPECT_EQ(unknown, "English");
}

// The longest texts are 21, 25 and 1 characters. Under "a" the size stays 32, under "b" it grows
// to 40 although 25 and a zero would still fit into 32, and "c" keeps its 64.
TEST_F(OptionLanguage, SizesGrowByTheRuleAndNeverShrink) {
  const std::string text =
      R"({"global":{"device_type":"T","option_count":3},)"
      R"("a":{"title":"t","type":"string","cur":"x","default":"x","size":32,"range":["x","123456789012345678901"]},)"
      R"("b":{"title":"t","type":"string","cur":"x","default":"x","size":32,"range":["x","1234567890123456789012345"]},)"
      R"("c":{"title":"t","type":"string","cur":"x","default":"x","size":64,"range":["x"]}})";
  fake_family s(model_code::fremo, option_set::eskel_fremo);
  ASSERT_EQ(s.init_settings(text), SCANNER_ERR_OK);
  // Chinese in force: nothing changes.
  EXPECT_EQ(s.document()["b"]["size"], 32);
  // Called directly, this fits the sizes even though Chinese is still in force; loading in Chinese
  // had left them alone.
  s.on_language_changed();
  EXPECT_EQ(s.document()["a"]["size"], 32);
  EXPECT_EQ(s.document()["b"]["size"], 40);
  EXPECT_EQ(s.document()["c"]["size"], 64);

  // Loading in English fits the sizes at once.
  ASSERT_EQ(lang_set_code_page(LANG_CP_ENGLISH), 0);
  fake_family english(model_code::fremo, option_set::eskel_fremo);
  ASSERT_EQ(english.init_settings(text), SCANNER_ERR_OK);
  EXPECT_EQ(english.document()["b"]["size"], 40);
}

// Packs a payload as an override file: the bytes 1 and 0, then three 32-bit words with the low
// byte first, then the payload. The header takes 2 + 3 * 4 = 14 bytes, so a payload of 100 bytes
// records a size of 114.
std::string hsc_bytes(const std::string& payload) {
  std::string s;
  auto put32 = [&s](uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
  };
  s += '\x01';
  s += '\x00';
  put32(static_cast<uint32_t>(payload.size() + 14));
  put32(0x5A5A5A5A);
  // The check value covers the payload alone and is stored XORed with the word before it.
  put32(0x5A5A5A5A ^ payload_check_value(payload.data(), payload.size()));
  return s + payload;
}

std::string base64_of(const std::string& text) {
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 3 <= text.size(); i += 3) {
    const uint32_t g = uint8_t(text[i]) << 16 | uint8_t(text[i + 1]) << 8 | uint8_t(text[i + 2]);
    for (int k = 3; k >= 0; --k) out += abc[(g >> (6 * k)) & 63];
    // A full line has 76 characters and its line break 2 more, so breaks fall where the length
    // leaves 76 on division by 78: at 76, then at 154.
    if (out.size() % 78 == 76) out += "\r\n";
  }
  // One or two bytes are left over. A single "A" becomes "QQ==", while two bytes give three
  // characters and one "=".
  if (i < text.size()) {
    uint32_t g = uint8_t(text[i]) << 16;
    if (i + 1 < text.size()) g |= uint8_t(text[i + 1]) << 8;
    out += abc[g >> 18];
    out += abc[(g >> 12) & 63];
    out += i + 1 < text.size() ? abc[(g >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

TEST_F(OptionLanguage, OverrideFileReplacesTheOptionsOfItsModel) {
  const char* env_root = getenv("KX_TEST_ROOT");
  const std::string root = env_root ? env_root : "/tmp";
  const std::string folder = root + "/drv/";
  ASSERT_EQ(system(("mkdir -p " + folder + "settings").c_str()), 0);
  // The override is looked up in the "settings" folder beside this path, so it must be set before
  // a scanner is built.
  set_driver_module_path((folder + "libscanner.so").c_str());

  const std::string text =
      R"({"global":{"device_type":"Test","option_count":2},)"
      R"("restore":{"title":"恢复默认设置","desc":"恢复默认设置","type":"button","cur":"button","default":"button","size":0},)"
      R"("resolution":{"title":"分辨率","desc":"设置扫描图像的分辨率","type":"int","cur":300,"default":300,"size":4,)"
      R"("range":{"min":150,"max":300,"step":1}}})";
  char file[16];
  // The file name is the model code in at least four hex digits, which ties the file to a single
  // model.
  snprintf(file, sizeof(file), "%04x.hsc", static_cast<unsigned>(model_code::galtu));
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before the scanner below reads it.
  std::ofstream(folder + "settings/" + file, std::ios::binary) << hsc_bytes(base64_of(text));
  {
    fake_family s(model_code::galtu, option_set::galtu);
    // The text does not contain "language"; loading appends it, so the user can still switch.
    EXPECT_EQ(s.names(), (std::vector<std::string>{"global", "restore", "resolution", "language"}));
    EXPECT_EQ(s.resolution(), 300);
  }
  // Another model has no file and loads its set.
  {
    fake_family s(model_code::fremo, option_set::eskel_fremo);
    EXPECT_GT(s.names().size(), 60u);
  }
  // A damaged file changes nothing; a valid file with a text that is no
  // option description falls back as well.
  std::string damaged = hsc_bytes(base64_of(text));
  // Byte 20 lies behind the 14 header bytes, so the payload changes and no longer agrees with its
  // check value. The two texts below are packed correctly and fail only when they are read as
  // options.
  damaged[20] ^= 1;
  const std::string not_json = hsc_bytes(base64_of("{\"global\":"));
  const std::string bad_type = hsc_bytes(base64_of(R"({"global":{},"mode":{"type":1}})"));
  for (const std::string& bytes : {damaged, not_json, bad_type}) {
    std::ofstream(folder + "settings/" + file, std::ios::binary) << bytes;
    fake_family s(model_code::galtu, option_set::galtu);
    EXPECT_GT(s.names().size(), 60u);
    // 200 comes from the built-in set; 300 would mean that the override was still in force.
    EXPECT_EQ(s.resolution(), 200);
  }
  set_driver_module_path(nullptr);
}

// Front-end threads set and read options while the language changes; run
// under ThreadSanitizer this shows the option lock covers the tables too.
TEST_F(OptionLanguage, ConcurrentSettersAndLanguageSwitches) {
  fake_family s(model_code::fremo, option_set::eskel_fremo);
  std::atomic<bool> stop{false};
  // Statuses are ignored on purpose of the loop's design: while the language changes, a text may
  // or may not match, and both are fine.
  auto setter = [&](const char* name, const char* a, const char* b) {
    for (int i = 0; !stop; ++i) {
      std::string v = (i & 1) ? a : b;
      set_text(s, name, v);
      char buf[1024];
      int len = sizeof(buf);
      s.get_setting(name, buf, &len);
    }
  };
  std::thread t1(setter, "mode", "黑白", "24位彩色");
  std::thread t2(setter, "paper", "A4", "A5");
  // Each round switches by both routes, the option and the code page. Odd rounds choose English by
  // the option and then Chinese directly.
  for (int i = 0; i < 40; ++i) {
    std::string language = lang_get_supported_languages()[i & 1]->name;
    set_text(s, "language", language);
    lang_set_code_page((i & 1) ? LANG_CP_CHINESE : LANG_CP_ENGLISH);
  }
  // The threads loop until this is set, so it has to come before the joins.
  stop = true;
  t1.join();
  t2.join();
  // Which mode wins is open; the field must only still hold one of the codes 0 to 3.
  EXPECT_LE(s.prc_field_value(prc::mode), 3u);
}

}  // namespace
