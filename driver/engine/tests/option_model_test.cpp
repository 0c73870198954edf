/*
 * Runs the option model of a fake scanner family against known answers: the JSON reply of an
 * option, the numbering of options, the values recorded after a set, range checks and the handling
 * of bad option texts. A test builds a fake_family from a model and a built-in set, which leaves a
 * JSON document that get_setting reads and set_setting updates once a handler has accepted a
 * value. Options are addressed by name or by a small integer carried in the name pointer itself.
 * Texts known to the language library appear in the document as numeric string ids, so many
 * expected values are numbers where a reader would look for words.
 */
#include <gtest/gtest.h>
#include <lang.h>

#include <cstring>
#include <string>
#include <vector>

#include "edition.h"
#include "engine/tests/fake_family.h"

namespace {

namespace model_code = kx::edition::model_code;

// Folds every failure into the text "error", so callers can compare strings alone. The length goes
// in as the buffer size and must come back as the text length without its NUL. A reply too long
// for 4096 bytes would read as "error" too.
std::string reply(kx_scanner& s, const char* name) {
  char buf[4096];
  int len = sizeof(buf);
  if (s.get_setting(name, buf, &len) != SCANNER_ERR_OK) return "error";
  EXPECT_EQ(len, static_cast<int>(strlen(buf)));
  return buf;
}

// Replies written by hand from the option descriptions: keys in byte order,
// texts as string ids (颜色模式 57267, 选择色彩模式 16266, 24位彩色 39330,
// 256级灰度 44506, 黑白 18344, 颜色自动识别 15170, 多流输出 20089, 同时输出多种颜色模式的图像
// 57101, 分辨率 40264, 设置扫描图像的分辨率 11067, 伽马值 10206, 调整图像伽玛值 15287,
// 恢复默认设置 35746, 基本设置 35214).
TEST(OptionModel, GoldenRepliesOfEachKind) {
  fake_family s(model_code::fremo, option_set::eskel_fremo);
  const struct {
    const char* name;
    // A key with its value but without the braces of an enclosing object, so a reply can't be
    // parsed as JSON until the key is cut off. The comparison is byte for byte, which also pins
    // the key order and the number format, such as 1.0 rather than 1.
    const char* golden;
  } cases[] = {
      {"mode",
       R"("mode":{"affect":0,"cat":"base","cur":39330,"default":39330,"depend_or":["is-multiout!=true"],)"
       R"("desc":16266,"field":"Common","group":"base","pos":0,"range":[39330,44506,18344,15170],)"
       R"("readonly":false,"size":32,"title":57267,"type":"string","unit":"None","visible":true})"},
      {"is-multiout",
       R"("is-multiout":{"affect":0,"cat":"base","cur":false,"default":false,"desc":57101,"field":"Common",)"
       R"("group":"base","pos":0,"readonly":false,"size":4,"title":20089,"type":"bool","unit":"None",)"
       R"("visible":true})"},
      {"resolution",
       R"("resolution":{"affect":0,"cat":"base","cur":200,"default":200,"desc":11067,"field":"Common",)"
       R"("group":"base","pos":0,"range":{"max":600,"min":100,"step":1},"readonly":false,"size":4,)"
       R"("title":40264,"type":"int","unit":"None","visible":true})"},
      {"gamma",
       R"("gamma":{"affect":0,"cat":"base","cur":1.0,"default":1.0,"depend_or":["is-custom-gamma==false"],)"
       R"("desc":15287,"field":"Common","group":"light","pos":0,"range":{"max":5.0,"min":0.01,"step":0.499},)"
       R"("readonly":false,"size":4,"title":10206,"type":"float","unit":"None","visible":true})"},
      {"restore",
       R"("restore":{"affect":0,"cat":"base","cur":"button","default":"button","desc":35746,"field":"Common",)"
       R"("group":"none","pos":0,"readonly":false,"size":0,"title":35746,"type":"button","unit":"None",)"
       R"("visible":true})"},
      {"grp-1",
       R"("grp-1":{"affect":0,"cat":"base","field":"Common","group":"base","pos":0,"readonly":false,)"
       R"("title":35214,"type":"group","unit":"None","visible":true})"},
  };
  for (const auto& c : cases) EXPECT_EQ(reply(s, c.name), c.golden);
}

// Walks every option of five built-in sets by number. The totals are written as options in the
// text, minus those pruned, plus the added "language" entry, so fremo has 77 - 10 + 1 = 68. Adding
// an option to a set means changing the first figure here.
TEST(OptionModel, EverySetAnswersEveryOption) {
  const struct {
    int model;
    option_set set;
    int options;  // after pruning, with "language"
  } sets[] = {
      {model_code::brelo, option_set::tovan_brelo, 65 - 2 + 1},
      {model_code::fremo, option_set::eskel_fremo, 77 - 10 + 1},
      {model_code::galtu, option_set::galtu, 70 - 5 + 1},
      {model_code::cindra, option_set::cindra, 64 - 2 + 1},
      {model_code::dulvar, option_set::dulvar, 63 - 2 + 1},
  };
  for (const auto& c : sets) {
    fake_family s(c.model, c.set);
    int count = 0;
    ASSERT_EQ(s.get_setting(nullptr, nullptr, &count), SCANNER_ERR_OK);
    // The count is one above the number of options, so option numbers run from 1 to c.options and
    // the loop below starts at 1.
    EXPECT_EQ(count, c.options + 1);
    // An integer cast to a pointer is read as an option number, never as an address. "restore" is
    // first and "language" last in all five sets.
    EXPECT_EQ(s.setting_name(reinterpret_cast<const char*>(1)), "restore");
    EXPECT_EQ(s.names().back(), "language");
    for (int n = 1; n <= c.options; ++n) {
      const std::string text = reply(s, reinterpret_cast<const char*>(static_cast<uintptr_t>(n)));
      const std::string name = s.setting_name(reinterpret_cast<const char*>(static_cast<uintptr_t>(n)));
      // The extra 4 covers two quotes, the colon and the opening brace around the name. ASSERT is
      // needed because the parse below relies on this prefix.
      ASSERT_EQ(text.compare(0, name.size() + 4, "\"" + name + "\":{"), 0) << text;
      // Cuts off the quoted key and its colon, name.size() + 3 characters, so parsing starts at
      // the brace. For "mode" that is index 7.
      const auto option = nlohmann::json::parse(text.substr(name.size() + 3));
      // The catalogue knows every text of the built-in sets.
      EXPECT_TRUE(option["title"].is_number_integer()) << name;
      // The option is a const json, where operator[] must not be given a missing key. Groups carry
      // no "desc", hence contains() first.
      if (option.contains("desc") && option["desc"] != "") {
        EXPECT_TRUE(option["desc"].is_number_integer()) << name;
      }
      if (option["type"] == "string") {
        EXPECT_TRUE(option["cur"].is_number_integer()) << name;
        for (const auto& item : option["range"]) EXPECT_TRUE(item.is_number_integer()) << name << " " << item;
      }
    }
    EXPECT_FALSE(s.document().contains("is-rid-grid"));
    EXPECT_FALSE(s.document().contains("is-rid-morr"));
  }
}

// Covers the lookup in both directions and the length protocol of get_setting, where one int
// carries the buffer size in and the needed or written length out.
TEST(OptionModel, NumbersAndBuffers) {
  fake_family s(model_code::fremo, option_set::eskel_fremo);
  int number = -1;
  EXPECT_EQ(s.setting_name("mode", &number), "mode");
  // The number handed back is an index into names().
  EXPECT_EQ(s.names()[number], "mode");
  // A reserved number far above the option count that still resolves to a name, unlike 0x7000
  // below.
  EXPECT_EQ(s.setting_name(reinterpret_cast<const char*>(0x8851)), "help");
  EXPECT_EQ(s.setting_name("no-such", &number), "no-such");
  // An unknown name comes back unchanged, so the number is what tells a miss: it is one past the
  // last valid index.
  EXPECT_EQ(number, static_cast<int>(s.names().size()));

  // Numbers shift up past erased options: is-rid-morr and is-rid-grid are gone.
  EXPECT_EQ(s.setting_name(reinterpret_cast<const char*>(15)), "is-err-extension");

  char buf[512];
  int len = sizeof(buf);
  EXPECT_EQ(s.get_setting(reinterpret_cast<const char*>(0x7000), buf, &len), SCANNER_ERR_OUT_OF_RANGE);
  EXPECT_EQ(s.get_setting("mode", buf, nullptr), SCANNER_ERR_INVALID_PARAMETER);

  const int text_len = static_cast<int>(reply(s, "mode").size());
  // Exactly the text length is one byte too few, because the NUL needs room as well. With a text
  // of 300 characters, a length of 300 is refused and 308 is asked for, while 301 is already
  // enough.
  len = text_len;
  // The fill shows that a refused call leaves the buffer alone instead of writing a cut-off text.
  memset(buf, 'x', sizeof(buf));
  EXPECT_EQ(s.get_setting("mode", buf, &len), SCANNER_ERR_INSUFFICIENT_MEMORY);
  EXPECT_EQ(len, text_len + 8);
  EXPECT_EQ(buf[0], 'x');
  len = text_len + 1;
  EXPECT_EQ(s.get_setting("mode", buf, &len), SCANNER_ERR_OK);
  EXPECT_EQ(len, text_len);
  // A null buffer counts as too small however large the length claims to be, whereas a null length
  // is an invalid parameter.
  len = 1 << 20;
  EXPECT_EQ(s.get_setting("mode", nullptr, &len), SCANNER_ERR_INSUFFICIENT_MEMORY);

  // Unknown names: no handler, or no option.
  int v = 1;
  int four = 4;
  EXPECT_EQ(s.set_setting("no-such", &v, &four), SCANNER_ERR_DEVICE_NOT_SUPPORT);
  EXPECT_EQ(s.set_setting(reinterpret_cast<const char*>(0x7000), &v, &four), SCANNER_ERR_OUT_OF_RANGE);
  EXPECT_EQ(s.set_setting("resolution", nullptr, &four), SCANNER_ERR_INVALID_PARAMETER);
}

// Follows a value from the caller through the handler into the document. The handler may change
// the caller's variable, and the document takes the changed value, not the one asked for.
TEST(OptionModel, ValuesAreRecordedAsTheHandlerLeftThem) {
  // Cindra's paper list does not follow the resolution, which keeps the
  // handler's own answer.
  fake_family s(model_code::cindra, option_set::cindra);
  int dpi = 700;
  int four = 4;
  // 700 comes back as 600 in the caller's own variable, and NOT_EXACT tells the caller to look at
  // it again. Document and scanner member must both hold 600.
  EXPECT_EQ(s.set_setting("resolution", &dpi, &four), SCANNER_ERR_NOT_EXACT);
  EXPECT_EQ(dpi, 600);
  EXPECT_EQ(s.document()["resolution"]["cur"], 600);
  EXPECT_EQ(s.resolution(), 600);

  double gamma = 1.25;
  int eight = 8;
  // The value travels as an eight-byte double. 1.25 is exact in binary, so the comparison below
  // needs no tolerance.
  EXPECT_EQ(s.set_setting("gamma", &gamma, &eight), SCANNER_ERR_OK);
  EXPECT_EQ(s.document()["gamma"]["cur"], 1.25);

  // A text the language library does not know stays a text.
  char fold[50] = "sideways";
  int size = sizeof(fold);
  EXPECT_EQ(s.set_setting("fold-type", fold, &size), SCANNER_ERR_OK);
  EXPECT_EQ(s.document()["fold-type"]["cur"], "sideways");
  EXPECT_EQ(s.fold(), 2);

  // A text that is not UTF-8 is kept and still dumps.
  char odd[50] = "\xff\xfe";
  EXPECT_EQ(s.set_setting("fold-type", odd, &size), SCANNER_ERR_OK);
  // nlohmann's dump throws on invalid UTF-8 by default, so the reply has to be built in a way that
  // tolerates it. The test asks only that a reply comes back, not what it holds.
  EXPECT_NE(reply(s, "fold-type"), "error");

  // A string without its NUL is read only up to its length.
  char unterminated[8];
  memset(unterminated, 'A', sizeof(unterminated));
  int eight_bytes = sizeof(unterminated);
  EXPECT_EQ(s.set_setting("fold-type", unterminated, &eight_bytes), SCANNER_ERR_OK);
  EXPECT_EQ(s.document()["fold-type"]["cur"], "AAAAAAAA");

  // A refused value is not recorded.
  s.answers["ultrasonic"] = SCANNER_ERR_DEVICE_NOT_SUPPORT;
  // The refusal also writes back: off goes in as 0 and returns as 1, the value still in force,
  // which matches the document's true.
  uint8_t off = 0;
  int one = 1;
  ASSERT_TRUE(s.document().contains("is-ultrosonic"));
  EXPECT_EQ(s.set_setting("is-ultrosonic", &off, &one), SCANNER_ERR_DEVICE_NOT_SUPPORT);
  EXPECT_EQ(off, 1);
  EXPECT_EQ(s.document()["is-ultrosonic"]["cur"], true);

  // An erased option still reaches its handler but records nothing.
  uint8_t on = 1;
  s.set_resolution_member(200);
  EXPECT_EQ(s.set_setting("is-rid-grid", &on, &one), SCANNER_ERR_OK);
  EXPECT_EQ(s.prc_field_value(prc::rid_grid), 1u);
  char buf[256];
  int len = sizeof(buf);
  // Reading goes through the document, not the handler, so the erased name stays out of range even
  // after the successful set above.
  EXPECT_EQ(s.get_setting("is-rid-grid", buf, &len), SCANNER_ERR_OUT_OF_RANGE);
}

// The checks take the value by reference and correct it when they refuse it. A range with limits
// clamps, so gamma 0.001 becomes 0.01 and 9 becomes 5.0. A list falls back to the default instead,
// so 0.3 becomes 0.1 rather than the nearest member.
TEST(OptionModel, RangeChecks) {
  fake_family s(model_code::galtu, option_set::galtu);
  const struct {
    const char* name;
    double in;
    bool allowed;
    double out;
  } floats[] = {
      {"gamma", 0.001, false, 0.01}, {"gamma", 9, false, 5.0}, {"gamma", 2.5, true, 2.5},
      {"search-hole-range-l", 0.05 + 1e-7, true, 0.05 + 1e-7},
      {"search-hole-range-l", 0.3, false, 0.1},  // not in the list: the default
  };
  for (const auto& c : floats) {
    double v = c.in;
    EXPECT_EQ(s.check_float_setting(c.name, v), c.allowed) << c.name << " " << c.in;
    // The tolerance is finer than the 1e-7 offset in the table, so the test would notice if an
    // accepted value were snapped to the list member 0.05 instead of being left as it came.
    EXPECT_NEAR(v, c.out, 1e-9);
  }
  int v = 3;
  EXPECT_TRUE(s.check_int_setting("scan-count", v));  // no range: anything goes
  std::string text = "黑白";
  EXPECT_TRUE(s.check_string_setting("mode", text));
  text = "紫色";
  EXPECT_FALSE(s.check_string_setting("mode", text));
  // The correction is the readable text of the default, not its string id, although the document
  // stores the id.
  EXPECT_EQ(text, "24位彩色");
  // Paper 21 is refused from 600 dpi on, as 599 still passes. The same 600 dpi is accepted with
  // paper 19, so neither value is barred by itself.
  EXPECT_FALSE(s.is_resolution_paper_compatible(600, 21));
  EXPECT_TRUE(s.is_resolution_paper_compatible(599, 21));
  EXPECT_TRUE(s.is_resolution_paper_compatible(600, 19));
}

TEST(OptionModel, DependencyFilterDropsErasedNamesAndTheirContinuations) {
  // The text includes is-rid-grid so that two other options depend on a name that pruning erases.
  // The entries starting with "!=" carry no option name of their own.
  const std::string text =
      R"({"global":{"device_type":"T","option_count":3},)"
      R"("is-rid-grid":{"title":"除网纹","desc":"去除图像中的网纹","type":"bool","cur":false,"default":false,"size":4},)"
      R"("filter":{"title":"锐化与模糊","desc":"x","type":"bool","cur":false,"default":false,"size":4,)"
      R"("depend_and":["is-rid-grid!=true","mode!=24位彩色","!=颜色自动识别"]},)"
      R"("sharpen":{"title":"锐化与模糊","desc":"x","type":"bool","cur":false,"default":false,"size":4,)"
      R"("depend_or":["mode!=24位彩色","!=颜色自动识别"],"depend_and":["is-rid-grid==true"]}})";
  fake_family s(model_code::fremo, option_set::eskel_fremo);
  ASSERT_EQ(s.init_settings(text), SCANNER_ERR_OK);
  // Of three entries only the mode one is left: the first names the erased option, and the
  // nameless last one goes too. The same nameless entry stays in the depend_or of sharpen, which
  // names no erased option.
  EXPECT_EQ(s.document()["filter"]["depend_and"], nlohmann::json::array({"mode!=24位彩色"}));
  // Only depend_or is filtered when an option has both.
  EXPECT_EQ(s.document()["sharpen"]["depend_or"].size(), 2u);
  EXPECT_EQ(s.document()["sharpen"]["depend_and"].size(), 1u);
}

// The device features and the strength 2 go in through the constructor, because the document with
// its defaults is built there.
TEST(OptionModel, DefaultsComeFromTheDeviceAndLanguage) {
  fake_features f;
  f.pick_strength = true;
  fake_family s(model_code::fremo, option_set::eskel_fremo, f, 2);
  // The option catalogue gives this text the id 32995, while the feed_strength value table uses
  // 32996 for the same word. The two ids are not interchangeable in a comparison.
  EXPECT_EQ(s.document()["feed-strength"]["default"], 32995);  // 强
  EXPECT_EQ(s.document()["feed-strength"]["cur"], 32995);
  EXPECT_EQ(s.feed_strength(), 2);

  // The language option reports the language in force.
  const std::string language = reply(s, "language");
  const auto option = nlohmann::json::parse(language.substr(strlen("\"language\":")));
  EXPECT_EQ(option["cur"], lang_get_supported_languages()[0]->id);
}

// Each text breaks one rule: nothing at all, a cut-off object, an array at the top, a type or
// title that is not a string, a number in a string list, a bool with a text as default. A refused
// text also drops the options loaded before it.
TEST(OptionModel, MalformedTextsAreRefused) {
  fake_family s(model_code::fremo, option_set::eskel_fremo);
  const char* texts[] = {
      "",
      "{",
      "[1,2]",
      R"({"global":{},"mode":{"type":5,"title":"颜色模式"}})",
      R"({"global":{},"mode":{"type":"string","title":7}})",
      R"({"global":{},"mode":{"type":"string","title":"x","size":8,"default":"a","cur":"a","range":[1]}})",
      R"({"global":{},"is-multiout":{"type":"bool","title":"x","default":"yes"}})",
  };
  for (const char* text : texts) {
    EXPECT_EQ(s.init_settings(text), SCANNER_ERR_DATA_DAMAGED) << text;
    // Starts at -1, so the 0 below must have been written by the call.
    int count = -1;
    s.get_setting(nullptr, nullptr, &count);
    EXPECT_EQ(count, 0);
  }
  // The same object recovers after failed loads, with no need to construct a new one.
  EXPECT_EQ(s.init_settings(builtin_option_text(option_set::eskel_fremo)), SCANNER_ERR_OK);
}

// Converts JSON defaults to the raw forms a SANE frontend expects. One buffer serves every call,
// so each result is read before the next call overwrites it.
TEST(OptionModel, DefaultValuesInSaneForm) {
  fake_family s(model_code::fremo, option_set::eskel_fremo);
  uint8_t buf[64] = {};
  ASSERT_TRUE(get_setting_default_value(buf, s.document()["gamma"]));
  int32_t fixed;
  memcpy(&fixed, buf, 4);
  // SANE fixed-point numbers keep 16 fraction bits, so 1.0 becomes 1 << 16 = 65536.
  EXPECT_EQ(fixed, 65536);
  ASSERT_TRUE(get_setting_default_value(buf, s.document()["mode"]));
  // The document holds the id 39330, and the conversion turns it back into text.
  EXPECT_STREQ(reinterpret_cast<char*>(buf), "24位彩色");
  ASSERT_TRUE(get_setting_default_value(buf, s.document()["is-anti-skew"]));
  EXPECT_EQ(buf[0], 1);
  // A group has no "default" to convert, so the call reports false.
  EXPECT_FALSE(get_setting_default_value(buf, s.document()["grp-1"]));
}

}  // namespace
