/*
 * Checks how JSON option descriptions become SANE option descriptors, and the small parsing and
 * lookup helpers around that. The descriptor tests go through one helper that parses a JSON
 * literal and hands the object, with an option name, to build_descriptor; they then read the SANE
 * struct inside the returned record. The name matters as much as the JSON, because units and the
 * step limit depend on it. The remaining tests call the text, JSON path and fixed id functions
 * directly. The language code page is shared by the whole process, so the test that changes it
 * sets it back at its end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixed_ids.h"
#include "lang.h"
#include "option_descriptors.h"
#include "option_json.h"
#include "sane_ex.h"

namespace {

// The parsed object is a local that ends with this call, so the tests read the record after the
// JSON tree is gone: names, texts and lists must not point into it. The check inside is EXPECT
// because gtest's ASSERT macros only work in functions returning void.
std::unique_ptr<descriptor_record> build(const std::string& name, const char* json) {
  cjson_ptr object(cJSON_Parse(json));
  EXPECT_NE(object, nullptr) << json;
  return build_descriptor(name, object.get());
}

// Precondition: constraint_type is SANE_CONSTRAINT_RANGE. The constraint is a union, so for
// another type the range pointer would be read from a different member.
std::vector<SANE_Word> range_of(const descriptor_record& r) {
  const SANE_Range* range = r.d.constraint.range;
  return {range->min, range->max, range->quant};
}

TEST(BuildDescriptor, NumberRanges) {
  // SANE_Fixed has 16 fraction bits, so 0.5 is 0.5 * 65536 = 32768 and -1.5 is -98304. A missing
  // max becomes 0. A missing step becomes 1 for integers and a tenth for floats: 0.1 * 65536 =
  // 6553.6, cut to 6553.
  struct row {
    const char* json;
    SANE_Value_Type type;
    std::vector<SANE_Word> range;
  } rows[] = {
      {R"({"type":"int","size":4,"range":{"min":100,"max":600,"step":100}})", SANE_TYPE_INT, {100, 600, 100}},
      {R"({"type":"int","size":4,"range":{"min":100,"max":600}})", SANE_TYPE_INT, {100, 600, 1}},
      {R"({"type":"int","size":4,"range":{"min":100}})", SANE_TYPE_INT, {100, 0, 1}},
      {R"({"type":"float","size":4,"range":{"min":0.5,"max":1.5}})", SANE_TYPE_FIXED, {32768, 98304, 6553}},
      {R"({"type":"float","size":4,"range":{"min":-1.5,"max":0,"step":0.25}})", SANE_TYPE_FIXED,
       {-98304, 0, 16384}},
  };
  for (const row& r : rows) {
    auto d = build("x", r.json);
    ASSERT_NE(d, nullptr) << r.json;
    EXPECT_EQ(d->d.type, r.type) << r.json;
    // Must stop the test here on failure, since range_of follows a pointer that is only valid for
    // a range.
    ASSERT_EQ(d->d.constraint_type, SANE_CONSTRAINT_RANGE) << r.json;
    EXPECT_EQ(range_of(*d), r.range) << r.json;
  }
}

// The area corners come from the driver in steps of a tenth of the page; a
// frontend that snaps to the step could only ask for tenths of the page.
TEST(BuildDescriptor, LengthsInMillimetresStepByATenthOfAMillimetreAtMost) {
  // For the corner names a step above 0.1 is lowered to 6553, while a finer one is kept: 0.05 *
  // 65536 = 3276.8, cut to 3276. Another name such as gamma keeps its coarse step, 21 * 65536 =
  // 1376256.
  struct row {
    const char* name;
    const char* json;
    SANE_Word quant;
  } rows[] = {
      {"tl-x", R"({"type":"float","size":4,"range":{"min":0.0,"max":210.0,"step":21.0}})", 6553},
      {"br-y", R"({"type":"float","size":4,"range":{"min":0.0,"max":297.0,"step":29.7}})", 6553},
      {"tl-y", R"({"type":"float","size":4,"range":{"min":0.0,"max":297.0}})", 6553},
      {"br-x", R"({"type":"float","size":4,"range":{"min":0.0,"max":210.0,"step":0.05}})", 3276},
      {"gamma", R"({"type":"float","size":4,"range":{"min":0.0,"max":210.0,"step":21.0}})", 1376256},
  };
  for (const row& r : rows) {
    auto d = build(r.name, r.json);
    ASSERT_EQ(d->d.constraint_type, SANE_CONSTRAINT_RANGE) << r.name;
    EXPECT_EQ(d->d.constraint.range->quant, r.quant) << r.name;
  }
}

TEST(BuildDescriptor, AnEmptyDescriptionIsTheTitle) {
  EXPECT_STREQ(build("x", R"({"type":"bool","title":"Skip blank pages","desc":""})")->d.desc, "Skip blank pages");
  // A missing desc also falls back to the title, and the leading blanks of the title are dropped.
  EXPECT_STREQ(build("x", R"({"type":"int","title":"  Sensitivity"})")->d.desc, "Sensitivity");
  EXPECT_STREQ(build("x", R"({"type":"bool","title":"Title","desc":"What it does"})")->d.desc, "What it does");
}

TEST(BuildDescriptor, WordListsAndPlainNumbers) {
  auto ints = build("x", R"({"type":"int","size":4,"range":[100,200,300]})");
  ASSERT_EQ(ints->d.constraint_type, SANE_CONSTRAINT_WORD_LIST);
  // A SANE word list starts with its own length, so three values take four words.
  EXPECT_EQ(std::vector<SANE_Word>(ints->d.constraint.word_list, ints->d.constraint.word_list + 4),
            (std::vector<SANE_Word>{3, 100, 200, 300}));
  auto reals = build("x", R"({"type":"float","size":4,"range":[0.5,1.0]})");
  ASSERT_EQ(reals->d.constraint_type, SANE_CONSTRAINT_WORD_LIST);
  EXPECT_EQ(reals->d.constraint.word_list[1], 32768);
  EXPECT_EQ(reals->d.constraint.word_list[2], 65536);
  auto none = build("x", R"({"type":"int","size":4})");
  EXPECT_EQ(none->d.constraint_type, SANE_CONSTRAINT_NONE);
  // An empty array gives no constraint at all, not a list of length 0.
  EXPECT_EQ(build("x", R"({"type":"int","range":[]})")->d.constraint_type, SANE_CONSTRAINT_NONE);
}

TEST(BuildDescriptor, StringListWithStringIdAndResize) {
  // A number inside a string range is a string id, replaced by its text in the current language,
  // so the code page has to be set before the descriptor is built.
  lang_set_code_page(LANG_CP_ENGLISH);
  const int id = lang_get_string_id("匹配原始尺寸", 1);
  ASSERT_GT(id, 0);
  const std::string json =
      R"({"type":"string","size":32,"range":["A4","A3",)" + std::to_string(id) + "]}";
  auto d = build("paper", json.c_str());
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->d.constraint_type, SANE_CONSTRAINT_STRING_LIST);
  const SANE_String_Const* list = d->d.constraint.string_list;
  EXPECT_STREQ(list[0], "A4");
  EXPECT_STREQ(list[1], "A3");
  EXPECT_STREQ(list[2], "Match original size");
  // SANE string lists carry no count; a frontend stops at the null pointer.
  EXPECT_EQ(list[3], nullptr);
  // The longest text here fits with its terminator, so the size from the JSON stays.
  EXPECT_EQ(d->d.size, 32);

  // A longest text of 40 bytes in a size of 32, and one exactly the size.
  const std::string forty(40, 'a');
  // The size must hold the longest text and its terminating zero. It grows to 40 + 4 = 44 here,
  // and below a text of exactly 32 bytes also forces growth, to 36, because the zero would not
  // fit.
  EXPECT_EQ(build("x", (R"({"type":"string","size":32,"range":[")" + forty + "\"]}").c_str())->d.size, 44);
  const std::string thirty_two(32, 'b');
  EXPECT_EQ(build("x", (R"({"type":"string","size":32,"range":[")" + thirty_two + "\"]}").c_str())->d.size,
            36);
  lang_set_code_page(LANG_CP_CHINESE);
}

TEST(BuildDescriptor, CapsUnitsAndTypes) {
  // The caps are sums of SANE bits: 21 is soft select 1 + soft detect 4 + automatic 16. Readonly
  // drops the 1 (20), auto false drops the 16 (5), and the advanced category adds 64 (85). Units
  // follow the exact name, which is why tl-xx gets none.
  struct row {
    const char* name;
    const char* json;
    SANE_Value_Type type;
    SANE_Int cap;
    SANE_Unit unit;
  } rows[] = {
      {"x", R"({"type":"bool","size":4})", SANE_TYPE_BOOL, 21, SANE_UNIT_NONE},
      {"x", R"({"type":"bool","size":4,"readonly":true})", SANE_TYPE_BOOL, 20, SANE_UNIT_NONE},
      {"x", R"({"type":"bool","size":4,"auto":false})", SANE_TYPE_BOOL, 5, SANE_UNIT_NONE},
      {"x", R"({"type":"bool","size":4,"cat":"advanced"})", SANE_TYPE_BOOL, 85, SANE_UNIT_NONE},
      {"resolution", R"({"type":"int","size":4})", SANE_TYPE_INT, 21, SANE_UNIT_DPI},
      {"tl-x", R"({"type":"float","size":4})", SANE_TYPE_FIXED, 21, SANE_UNIT_MM},
      {"br-y", R"({"type":"float","size":4})", SANE_TYPE_FIXED, 21, SANE_UNIT_MM},
      {"tl-xx", R"({"type":"float","size":4})", SANE_TYPE_FIXED, 21, SANE_UNIT_NONE},
      {"x", R"({"type":"button","size":0})", SANE_TYPE_BUTTON, 21, SANE_UNIT_NONE},
      {"x", R"({"type":"group","title":"Basic"})", SANE_TYPE_GROUP, 21, SANE_UNIT_NONE},
  };
  for (const row& r : rows) {
    auto d = build(r.name, r.json);
    ASSERT_NE(d, nullptr) << r.json;
    EXPECT_EQ(d->d.type, r.type) << r.json;
    EXPECT_EQ(d->d.cap, r.cap) << r.json;
    EXPECT_EQ(d->d.unit, r.unit) << r.json;
    EXPECT_STREQ(d->d.name, r.name);
  }
  // An unknown type, a type that is not a string and a missing type each yield a null record, so
  // callers must test the result before using it.
  EXPECT_EQ(build("x", R"({"type":"number"})"), nullptr);
  EXPECT_EQ(build("x", R"({"type":7})"), nullptr);
  EXPECT_EQ(build("x", R"({"size":4})"), nullptr);
}

TEST(BuildDescriptor, TakingContentsKeepsTheRecordAddress) {
  auto old_record = build("mode", R"({"type":"string","size":8,"title":"Old","range":["a","b"]})");
  auto fresh = build("mode", R"({"type":"string","size":8,"title":"New","range":["c","d","e"]})");
  // Stands for the descriptor pointer a frontend keeps after asking for an option; replacing the
  // contents must leave it usable.
  const SANE_Option_Descriptor* kept = &old_record->d;
  old_record->take_contents(*fresh);
  EXPECT_EQ(&old_record->d, kept);
  EXPECT_STREQ(kept->title, "New");
  // The old list had only two entries, so this one can only come from the new contents.
  EXPECT_STREQ(kept->constraint.string_list[2], "e");
  EXPECT_EQ(kept->constraint.string_list[3], nullptr);
}

TEST(OptionJson, TextsAndStringIds) {
  std::string name;
  // Blanks before the quoted name and before the colon are accepted. The refusals below are an
  // unquoted name, an unclosed object and a value that is not an object.
  cjson_ptr object = parse_option_text(" \t\"mode\" :{\"type\":\"string\"}", &name);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(name, "mode");
  EXPECT_EQ(parse_option_text("mode:{}", &name), nullptr);
  EXPECT_EQ(parse_option_text("\"mode\":{", &name), nullptr);
  EXPECT_EQ(parse_option_text("\"mode\":[1]", &name), nullptr);

  int id = 0;
  // A string id in text form is a whole number written like a printed float: digits without a
  // leading zero, a dot, then nothing but zeros or nothing. Plain "123" is therefore ordinary
  // text.
  EXPECT_TRUE(text_is_string_id("123.000000", &id));
  EXPECT_EQ(id, 123);
  EXPECT_TRUE(text_is_string_id("7.", &id));
  EXPECT_FALSE(text_is_string_id("1.5", &id));
  EXPECT_FALSE(text_is_string_id("0123.0", &id));
  EXPECT_FALSE(text_is_string_id("A4", &id));
  EXPECT_FALSE(text_is_string_id("123", &id));

  cjson_ptr values(cJSON_Parse(R"({"t":true,"f":false,"n":null,"i":3,"r":1.5,"s":"x","a":[1]})"));
  EXPECT_EQ(json_value_text(json_find(values.get(), "t"), false), "true");
  EXPECT_EQ(json_value_text(json_find(values.get(), "f"), false), "false");
  EXPECT_EQ(json_value_text(json_find(values.get(), "n"), false), "null");
  EXPECT_EQ(json_value_text(json_find(values.get(), "i"), true), "3");
  // Fractions print with six decimals, while the whole number above prints without any.
  EXPECT_EQ(json_value_text(json_find(values.get(), "r"), false), "1.500000");
  EXPECT_EQ(json_value_text(json_find(values.get(), "s"), false), "x");
  EXPECT_EQ(json_value_text(json_find(values.get(), "a"), false), "[1]");
  EXPECT_EQ(json_find(values.get(), ""), values.get());
  EXPECT_EQ(json_find(values.get(), "missing/x"), nullptr);
}

TEST(FixedIds, NamesAndDeviceInformation) {
  EXPECT_EQ(fixed_id_of_name("is-multiout"), 0x8801);
  EXPECT_EQ(fixed_id_of_name("tl-x"), 0x8811);
  EXPECT_EQ(fixed_id_of_name("resolution"), 0x8818);
  EXPECT_EQ(fixed_id_of_name("direction"), 0x8830);
  EXPECT_EQ(fixed_id_of_name("color-correction"), 0x8848);
  EXPECT_EQ(fixed_id_of_name("language"), 0x885C);
  EXPECT_EQ(fixed_id_of_name("initial-boot-time"), 0x8866);
  EXPECT_EQ(fixed_id_of_name("discardblank"), 0x8867);
  // Names match case-sensitively, and 0 means the name has no fixed id.
  EXPECT_EQ(fixed_id_of_name("Mode"), 0);
  EXPECT_EQ(fixed_id_of_name("duplex"), 0);
  EXPECT_EQ(SANE_OPT_ID_COLOR_CORRECTION, 0x8848);
  EXPECT_EQ(SANE_OPT_ID_FREE_BUFFER, 0x885F);

  ASSERT_NE(device_info_key(0x8849), nullptr);
  EXPECT_STREQ(device_info_key(0x8849)->key, "total-cnt");
  EXPECT_EQ(device_info_key(0x885A)->size, 1312);
  EXPECT_STREQ(device_info_key(0x9903)->key, "drv-log");
  // Having a fixed id is not enough: language and resolution have one, yet no device information
  // key, so the lookup returns null.
  EXPECT_EQ(device_info_key(0x885C), nullptr);
  EXPECT_EQ(device_info_key(0x8818), nullptr);
}

}  // namespace
