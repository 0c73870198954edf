/*
 * Checks scheme stores and single schemes in memory, by changing them through their methods and
 * comparing the JSON text they give back. Whole texts are compared, so member order and upper-case
 * hex are part of what is fixed here: "global" first, named schemes in list order, the default
 * scheme last. In "global", "cur" is the position of the current scheme among the named ones,
 * counted from 0, with -1 for the default. The store tests come first, then those for the values
 * of one scheme, then those for the base64_members form, in which each scheme is an encoded string
 * and some rules for the default scheme differ.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "scanner_cfg.h"
#include "scheme_base64.h"
#include "scheme_hex.h"
#include "scheme_version.h"

namespace {

using store_ptr = gb::ref_ptr<gb::scanner_cfg>;
using scheme_ptr = gb::ref_ptr<gb::sane_config_schm>;

// The key of the default scheme: the UTF-8 bytes of its name 默认设置 in upper-case hex, four
// characters of three bytes each, so 24 digits.
const std::string default_key = "E9BB98E8AEA4E8AEBEE7BDAE";

// Gives the four bytes in the machine's own order. Expected texts such as "2C010000" for 300 hold
// on little-endian machines.
std::string int_bytes(int32_t v) {
  std::string s(4, '\0');
  std::memcpy(s.data(), &v, 4);
  return s;
}

// Adds the schemes in the order given, so a name's index in the list is the value "cur" takes when
// it is selected. Nothing is selected here, which leaves the default current.
store_ptr store_with(const std::vector<std::string>& names, gb::store_form form = gb::store_form::nested) {
  store_ptr store(new gb::scanner_cfg(form));
  for (const auto& n : names) {
    scheme_ptr s(store->create_scheme());
    // A helper that returns a value cannot use ASSERT_TRUE, which returns without one, so a
    // refused name is reported and the loop goes on.
    EXPECT_TRUE(store->add_scheme(s.get(), n.c_str()));
  }
  return store;
}

std::string current_name(gb::scanner_cfg* store) {
  scheme_ptr s(store->get_scheme(nullptr));
  return s ? s->get_scheme_name() : "<none>";
}

TEST(SchemeStore, NewStoreText) {
  store_ptr store(new gb::scanner_cfg());
  EXPECT_EQ(store->to_text(false), R"({"global":{"ver":"4.51","cur":-1},")" + default_key + R"(":{}})");
  EXPECT_EQ(store->get_current_scheme_name(), "默认设置");
  EXPECT_EQ(gb::scanner_cfg::default_scheme_name(), "默认设置");
}

struct removal_case {
  const char* selected;  // null: the default scheme
  const char* removed;
  // The stored "cur" after the removal: an index into the named schemes that remain, or -1 for the
  // default.
  int cur_after;
  const char* current_after;
};

TEST(SchemeStore, RemovingASchemeKeepsTheCurrentOneOrFallsBackToTheDefault) {
  // With A, B and C in the store, selecting C gives "cur" 2; removing A moves C down, so "cur"
  // must become 1. Removing C while A is current changes nothing at 0. Removing the current B
  // falls back to -1, and an unknown name leaves "cur" alone.
  const removal_case cases[] = {
      {"B", "B", -1, "默认设置"}, {"C", "A", 1, "C"},         {"A", "C", 0, "A"},
      {nullptr, "A", -1, "默认设置"}, {"B", "missing", 1, "B"},
  };
  for (const auto& c : cases) {
    auto store = store_with({"A", "B", "C"});
    store->select_scheme(c.selected);
    store->remove_scheme(c.removed);
    // Read straight from the JSON tree, so the stored number, the reported name and the scheme
    // found by lookup are checked against each other.
    const cJSON* cur = gb::cjson::member(store->global()->root(), "cur");
    ASSERT_NE(cur, nullptr);
    EXPECT_EQ(cur->valueint, c.cur_after) << c.removed;
    EXPECT_EQ(store->get_current_scheme_name(), c.current_after) << c.removed;
    EXPECT_EQ(current_name(store.get()), c.current_after) << c.removed;
  }
}

TEST(SchemeStore, RemoveAllSchemesEmptiesTheDefaultAndWritesCurMinusOne) {
  auto store = store_with({"A", "B"});
  store->select_scheme("B");
  {
    // get_scheme gives the store's own object, not a copy, so this value lands in the store.
    // Without it the test could not tell an emptied default scheme from an untouched one.
    scheme_ptr def(store->get_scheme("默认设置"));
    def->set_config("mode", "x", 1, false);
  }
  store->remove_all_schemes();
  EXPECT_EQ(current_name(store.get()), "默认设置");
  EXPECT_EQ(store->to_text(false), R"({"global":{"ver":"4.51","cur":-1},")" + default_key + R"(":{}})");
}

TEST(SchemeStore, AddSchemeRefusals) {
  auto store = store_with({"A"});
  // One scheme object is used for all the attempts. The refused ones must leave its name empty, or
  // the call with a null name would find a name to use.
  scheme_ptr s(new gb::sane_config_schm());
  EXPECT_FALSE(store->add_scheme(s.get(), ""));
  EXPECT_FALSE(store->add_scheme(s.get(), "global"));
  EXPECT_FALSE(store->add_scheme(s.get(), "A"));
  EXPECT_FALSE(store->add_scheme(s.get(), nullptr));  // its own name is empty
  s->set_scheme_name("own");
  EXPECT_TRUE(store->add_scheme(s.get(), nullptr));
  EXPECT_TRUE(store->add_scheme(s.get(), "B"));  // one scheme may sit under two names
  // Adding under an explicit name also renames the scheme object. The list below still shows
  // "own", so the earlier entry keeps its name.
  EXPECT_EQ(s->get_scheme_name(), "B");
  std::vector<std::string> all;
  store->get_all_schemes(all);
  // The list starts with the default scheme, shown as "default_setting" when no translator is set,
  // although its name in lookups is 默认设置.
  EXPECT_EQ(all, (std::vector<std::string>{"default_setting", "A", "own", "B"}));
}

TEST(SchemeStore, LookupsByName) {
  auto store = store_with({"A", "B"});
  // Answers "?" to anything but the one expected text, so passing a user's scheme name through the
  // translator would show up in the list.
  store->set_translator([](const std::string& t) { return t == "default_setting" ? "Default" : "?"; });
  std::vector<std::string> all;
  store->get_all_schemes(all);
  EXPECT_EQ(all, (std::vector<std::string>{"Default", "A", "B"}));
  EXPECT_EQ(scheme_ptr(store->get_scheme("Default")), nullptr);  // the shown text names no scheme
  EXPECT_EQ(scheme_ptr(store->get_scheme("默认设置"))->get_scheme_name(), "默认设置");
  EXPECT_EQ(scheme_ptr(store->get_scheme("B"))->get_scheme_name(), "B");
  store->select_scheme("B");
  EXPECT_EQ(current_name(store.get()), "B");
  // An empty name means the current scheme, just as null does.
  EXPECT_EQ(current_name(store.get()), scheme_ptr(store->get_scheme(""))->get_scheme_name());
  store->select_scheme("默认设置");
  EXPECT_EQ(store->get_current_scheme_name(), "默认设置");
}

TEST(SchemeStore, CurOutsideTheListCountsAsTheDefault) {
  auto store = store_with({"A"});
  // With "A" as the only named scheme the highest valid "cur" is 0. The 5 is accepted on loading,
  // treated as the default, and written back as -1.
  ASSERT_EQ(store->load_mem(R"({"global":{"ver":"4.51","cur":5},"41":{}})", false), 0);
  EXPECT_EQ(current_name(store.get()), "默认设置");
  EXPECT_EQ(store->to_text(false), R"({"global":{"ver":"4.51","cur":-1},"41":{},")" + default_key + R"(":{}})");
}

struct load_case {
  const char* what;
  std::string text;
  std::vector<std::string> names;  // named schemes after loading, in order
  std::string current;
  std::string saved;  // to_text(false) afterwards
};

TEST(SchemeStore, LoadingTable) {
  const std::string def = "\"" + default_key + "\"";
  // Hex keys are read up to the first character that is not hex: "4142G3" gives "AB" and "G1"
  // gives an empty name, which is refused. "676C6F62616C" spells the reserved "global" and "410A"
  // contains a line feed, so both are refused too. "global" keeps its own member order and a
  // missing "ver" goes at its end. The default scheme moves to the end wherever it stood, and is
  // added when absent.
  const load_case cases[] = {
      {"foreign version kept", R"({"global":{"ver":"4.20","cur":0},"41":{"a":"01"}})", {"A"}, "A",
       R"({"global":{"ver":"4.20","cur":0},"41":{"a":"01"},)" + def + ":{}}"},
      {"empty version replaced", R"({"global":{"ver":"","cur":-1}})", {}, "默认设置",
       R"({"global":{"ver":"4.51","cur":-1},)" + def + ":{}}"},
      {"no global", R"({"41":{}})", {"A"}, "默认设置", R"({"global":{"ver":"4.51","cur":-1},"41":{},)" + def + ":{}}"},
      {"default listed first", "{" + def + R"(:{"m":"00"},"41":{},"42":{},"global":{"cur":1,"ver":"4.51"}})",
       {"A", "B"}, "B", R"({"global":{"cur":1,"ver":"4.51"},"41":{},"42":{},)" + def + R"(:{"m":"00"}})"},
      {"non-ASCII name", R"({"E4B8ADE69687":{"x":"02"},"global":{"ver":"4.51","cur":0}})", {"中文"}, "中文",
       R"({"global":{"ver":"4.51","cur":0},"E4B8ADE69687":{"x":"02"},)" + def + ":{}}"},
      {"key with a non-hex character", R"({"4142G3":{}})", {"AB"}, "默认设置",
       R"({"global":{"ver":"4.51","cur":-1},"4142":{},)" + def + ":{}}"},
      {"global that is no object", R"({"global":7,"41":{}})", {"A"}, "默认设置",
       R"({"global":{"ver":"4.51","cur":-1},"41":{},)" + def + ":{}}"},
      {"an array names no scheme", R"([{"a":"01"},"x"])", {}, "默认设置",
       R"({"global":{"ver":"4.51","cur":-1},)" + def + ":{}}"},
      {"a scheme that is no object is refused", R"({"41":5,"42":[1],"43":"x","44":{}})", {"D"}, "默认设置",
       R"({"global":{"ver":"4.51","cur":-1},"44":{},)" + def + ":{}}"},
      {"names no one can give are refused", R"({"":{},"G1":{},"676C6F62616C":{},"410A":{},"45":{}})", {"E"},
       "默认设置", R"({"global":{"ver":"4.51","cur":-1},"45":{},)" + def + ":{}}"},
      {"a name twice is kept twice", R"({"41":{"n":"01"},"41":{"n":"02"},"global":{"cur":1}})", {"A", "A"},
       "A", R"({"global":{"cur":1,"ver":"4.51"},"41":{"n":"01"},"41":{"n":"02"},)" + def + ":{}}"},
  };
  for (const auto& c : cases) {
    store_ptr store(new gb::scanner_cfg());
    ASSERT_EQ(store->load_mem(c.text, false), 0) << c.what;
    std::vector<std::string> all;
    store->get_all_schemes(all);
    // The first entry is the default scheme's shown name, which the table leaves out.
    all.erase(all.begin());
    EXPECT_EQ(all, c.names) << c.what;
    EXPECT_EQ(current_name(store.get()), c.current) << c.what;
    EXPECT_EQ(store->to_text(false), c.saved) << c.what;
  }
}

TEST(SchemeStore, RefusedMembersAreLogged) {
  store_ptr store(new gb::scanner_cfg());
  testing::internal::CaptureStderr();
  // Refused members do not fail the load: it returns 0 and keeps "42", which is "B". The log names
  // the raw key, so it can be found in the file.
  ASSERT_EQ(store->load_mem(R"({"41":7,"676C6F62616C":{},"42":{}})", false), 0);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("\"41\" refused: the scheme is not an object"), std::string::npos) << log;
  EXPECT_NE(log.find("\"676C6F62616C\" refused: not a valid scheme name"), std::string::npos) << log;
  std::vector<std::string> all;
  store->get_all_schemes(all);
  EXPECT_EQ(all.size(), 2u);  // the default scheme and "B"
}

TEST(SchemeStore, TextThatIsNotJsonKeepsTheStore) {
  auto store = store_with({"A"});
  store->select_scheme("A");
  std::string before = store->to_text(false);
  EXPECT_EQ(store->load_mem("not json", false), gb::scheme_err_invalid);
  // The base64 here is well formed and the JSON inside is cut short, so this reaches the parser by
  // the encoded route.
  EXPECT_EQ(store->load_mem(gb::base64().encode("{\"x\""), true), gb::scheme_err_invalid);
  // The text includes "cur", so this also proves that the selection survived both failed loads.
  EXPECT_EQ(store->to_text(false), before);
  EXPECT_EQ(store->save(), gb::scheme_err_invalid);  // no file yet
}

TEST(SchemeStore, Base64TextRoundTrip) {
  auto store = store_with({"A", "两"});
  {
    scheme_ptr s(store->get_scheme("两"));
    s->set_config("resolution", int_bytes(300).data(), 4, false);
  }
  // Selecting the second scheme gives "cur" 1, so a reload that dropped the selection or fell back
  // to the first entry would be noticed.
  store->select_scheme("两");
  store_ptr again(new gb::scanner_cfg());
  ASSERT_EQ(again->load_mem(store->to_text(true), true), 0);
  EXPECT_EQ(again->to_text(false), store->to_text(false));
  EXPECT_EQ(again->get_current_scheme_name(), "两");
}

// ---- one scheme ----

scheme_ptr scheme_with_defaults() {
  scheme_ptr s(new gb::sane_config_schm());
  s->set_default_value(3, "resolution", int_bytes(200).data(), 4);
  s->set_default_value(5, "mode", "24", 2);
  return s;
}

struct change_case {
  const char* what;
  const char* name;
  std::string bytes;
  // When true, the bytes belong to the option's extra data and go under the name with "_data"
  // added.
  bool extra;
  std::string values;  // values text afterwards, starting from {"resolution":"2C010000","resolution_data":"AA","x":"01"}
};

TEST(SchemeValues, ConfigChangedTable) {
  // The scheme starts with resolution 300 against a default of 200. Setting 200 removes the value
  // and "resolution_data" with it; setting 600, or 0x258, stores "58020000". With the extra flag
  // the same 200 is written to "resolution_data" as "C8000000", with no comparison. "x" has no
  // default, so only an empty value removes it.
  const change_case cases[] = {
      {"value back to its default removes it and its extra data", "resolution", int_bytes(200), false,
       R"({"x":"01"})"},
      {"other value is stored", "resolution", int_bytes(600), false,
       R"({"resolution":"58020000","resolution_data":"AA","x":"01"})"},
      {"extra data never compares", "resolution", int_bytes(200), true,
       R"({"resolution":"2C010000","resolution_data":"C8000000","x":"01"})"},
      {"no default: a value stays", "x", "\x02", false, R"({"resolution":"2C010000","resolution_data":"AA","x":"02"})"},
      {"no default: the empty value is removed", "x", "", false, R"({"resolution":"2C010000","resolution_data":"AA"})"},
      {"new option goes last", "mode", "A", false,
       R"({"resolution":"2C010000","resolution_data":"AA","x":"01","mode":"41"})"},
  };
  for (const auto& c : cases) {
    auto s = scheme_with_defaults();
    // Loading replaces the values but not the recorded defaults, on which the first case depends.
    ASSERT_TRUE(s->load_mem(R"({"resolution":"2C010000","resolution_data":"AA","x":"01"})", false));
    s->config_changed(c.name, c.bytes.data(), c.bytes.size(), c.extra);
    EXPECT_EQ(s->to_text(false, false), c.values) << c.what;
  }
}

TEST(SchemeValues, ConfigChangedByNumberUsesTheOptionMap) {
  auto s = scheme_with_defaults();
  s->config_changed(3, int_bytes(300).data(), 4, false);
  s->config_changed(99, "z", 1, false);  // unknown number: ignored
  EXPECT_EQ(s->to_text(false, false), R"({"resolution":"2C010000"})");
  scheme_ptr other(new gb::sane_config_schm());
  // Copies the number map as well as the defaults. The next call needs both: 3 must resolve to
  // "resolution", and 200 must match its default and be dropped.
  other->copy_default_value(s.get());
  other->config_changed(3, int_bytes(200).data(), 4, false);
  EXPECT_EQ(other->to_text(false, false), "{}");
  other->config_changed(5, "8", 1, false);
  EXPECT_EQ(other->to_text(false, false), R"({"mode":"38"})");
}

TEST(SchemeValues, GetConfigFallsBackToTheDefault) {
  auto s = scheme_with_defaults();
  std::string bytes;
  EXPECT_TRUE(s->get_config("resolution", bytes));
  EXPECT_EQ(bytes, int_bytes(200));
  // set_config stores what it is given, even a value equal to the default, as "C8000000" below
  // shows. config_changed would have removed it.
  s->set_config("resolution", int_bytes(200).data(), 4, false);  // no comparison
  s->set_config("mode", "B", 1, false);
  EXPECT_TRUE(s->get_config("mode", bytes));
  EXPECT_EQ(bytes, "B");
  // Neither a value nor a default exists for this name, which is when get_config returns false.
  EXPECT_FALSE(s->get_config("missing", bytes));
  EXPECT_EQ(s->to_text(false, false), R"({"resolution":"C8000000","mode":"42"})");
}

TEST(SchemeValues, EditingCancelKeepAndRestore) {
  auto s = scheme_with_defaults();
  s->set_config("a", "1", 1, false);
  s->begin_setting(false);
  EXPECT_TRUE(s->is_editing());
  s->set_config("b", "2", 1, false);
  EXPECT_EQ(s->to_text(false, false), R"({"a":"31","b":"32"})");
  // True cancels: the values return to what they were at begin_setting, so "b" goes and "a" stays.
  // False, used further down, keeps the edits.
  s->end_setting(true);
  EXPECT_FALSE(s->is_editing());
  EXPECT_EQ(s->to_text(false, false), R"({"a":"31"})");

  s->begin_setting(false);
  s->set_config("c", "3", 1, false);
  s->end_setting(false);
  EXPECT_EQ(s->to_text(false, false), R"({"a":"31","c":"33"})");

  s->begin_setting(true);  // every option at its default
  // The text is empty and not "{}", since there is no JSON object until the next value is set. "a"
  // and "c" do not come back after end_setting(false).
  EXPECT_EQ(s->to_text(false, false), "");
  s->set_config("d", "4", 1, false);
  s->end_setting(false);
  EXPECT_EQ(s->to_text(false, false), R"({"d":"34"})");
}

TEST(SchemeValues, IsEqualIgnoresOrder) {
  scheme_ptr a(new gb::sane_config_schm()), b(new gb::sane_config_schm());
  ASSERT_TRUE(a->load_mem(R"({"x":"01","y":"02"})", false));
  ASSERT_TRUE(b->load_mem(R"({"y":"02","x":"01"})", false));
  EXPECT_TRUE(a->is_equal(b.get()));
  // Here b holds all of a's values plus one more. Both directions are tested because walking only
  // a's values would find no difference.
  ASSERT_TRUE(b->load_mem(R"({"y":"02","x":"01","z":"03"})", false));
  EXPECT_FALSE(a->is_equal(b.get()));
  EXPECT_FALSE(b->is_equal(a.get()));
  ASSERT_TRUE(b->load_mem(R"({"y":"02","x":"02"})", false));
  EXPECT_FALSE(a->is_equal(b.get()));
}

TEST(SchemeValues, WalkingTheValues) {
  scheme_ptr s(new gb::sane_config_schm());
  ASSERT_TRUE(s->load_mem(gb::base64().encode(R"({"is-custom-gamma_data":"0102","mode":"41","ver":"4.51"})"), true));
  std::vector<std::string> seen;
  std::string name, bytes;
  for (bool more = s->first_config(name, bytes); more; more = s->next_config(name, bytes)) {
    // Removes the member the walk is standing on; next_config must still reach "ver". The bytes
    // were already copied out, so "mode=A" can be recorded afterwards.
    if (name == "mode") s->remove_config("mode");
    seen.push_back(name + "=" + bytes);
  }
  // "ver" comes out empty because "4.51" has no full pair of hex digits at its start. The walk
  // still reports the member.
  EXPECT_EQ(seen, (std::vector<std::string>{"is-custom-gamma_data=\x01\x02", "mode=A", "ver="}));
  // A null name removes all the values at once.
  s->remove_config(nullptr);
  EXPECT_FALSE(s->first_config(name, bytes));
}

TEST(SchemeValues, ToTextWithVersion) {
  scheme_ptr s(new gb::sane_config_schm());
  s->set_config("a", "\x01", 1, false);
  EXPECT_EQ(s->to_text(false, true), R"({"a":"01","ver":"4.51"})");
  // Passing false does not take "ver" out: the member written by the call before is still expected
  // in the text.
  EXPECT_EQ(gb::base64().decode(s->to_text(true, false)), R"({"a":"01","ver":"4.51"})");
  // A failed load leaves a single scheme empty, whereas a store keeps its contents when load_mem
  // fails.
  EXPECT_FALSE(s->load_mem("]", false));
  EXPECT_EQ(s->to_text(false, false), "");
}

TEST(SchemeValues, IsOptionData) {
  const std::pair<std::string, std::string> cut[] = {{"is-custom-gamma_data", "is-custom-gamma"}, {"_data", ""}};
  // Binds by value, so key is a modifiable copy even though the array is const. is_option_data
  // cuts the suffix from the string it is given.
  for (auto [key, rest] : cut) {
    EXPECT_TRUE(gb::sane_config_schm::is_option_data(key));
    EXPECT_EQ(key, rest);
  }
  // "a_data_data" ends in the suffix but holds it twice, and is not taken as option data. Where
  // the answer is false the string must come back unchanged.
  for (std::string key : {"mode", "a_data_data", "a_datas", "a_dat"}) {
    std::string before = key;
    EXPECT_FALSE(gb::sane_config_schm::is_option_data(key));
    EXPECT_EQ(key, before);
  }
}

// ---- the SANE library's form ----

TEST(LayerStore, SchemesAreBase64StringsAndLoadBack) {
  auto store = store_with({"A"}, gb::store_form::base64_members);
  {
    scheme_ptr s(store->get_scheme("A"));
    s->set_config("resolution", int_bytes(300).data(), 4, false);
  }
  store->select_scheme("A");
  std::string text = store->to_text(false);
  // Only the schemes are encoded; "global" stays a plain object. "e30=" is the base64 of "{}", the
  // empty default scheme.
  EXPECT_EQ(text, R"({"global":{"ver":"4.51","cur":0},"41":")" + gb::base64().encode(R"({"resolution":"2C010000"})") +
                      R"(",")" + default_key + R"(":"e30="})");
  // The reading store needs the same form, since a nested store refuses schemes that are strings.
  // to_text(true) encodes the whole text once more, so the schemes are encoded twice here.
  store_ptr again(new gb::scanner_cfg(gb::store_form::base64_members));
  ASSERT_EQ(again->load_mem(store->to_text(true), true), 0);
  EXPECT_EQ(again->to_text(false), text);
  scheme_ptr s(again->get_scheme(nullptr));
  std::string bytes;
  ASSERT_TRUE(s->get_config("resolution", bytes));
  EXPECT_EQ(bytes, int_bytes(300));
}

TEST(LayerStore, SharedOptionTable) {
  store_ptr store(new gb::scanner_cfg(gb::store_form::base64_members));
  store->record_default(7, "resolution", "分辨率", 1, int_bytes(200).data(), 4);
  store->record_default(9, "mode", "颜色模式", 3, "24", 2);
  // The scheme is never added to the store, yet it resolves options 7 and 9, because create_scheme
  // ties it to the store's table.
  scheme_ptr s(store->create_scheme());
  s->config_changed(7, int_bytes(300).data(), 4, false);
  s->config_changed(9, "24", 2, false);  // equal to the default: not stored
  EXPECT_EQ(s->to_text(false, false), R"({"resolution":"2C010000"})");
  EXPECT_EQ(s->option_number("resolution"), 7);
  EXPECT_EQ(s->option_number("mode"), 9);
  EXPECT_EQ(s->option_number("gamma"), -1);
  EXPECT_EQ(store->option_type("mode"), 3);
  EXPECT_EQ(store->option_title("resolution"), "分辨率");
  EXPECT_EQ(store->option_type("gamma"), -1);
  EXPECT_EQ(store->option_title("gamma"), "");
  // Schemes loaded later share the table recorded before.
  ASSERT_EQ(store->load_mem(R"({"41":")" + gb::base64().encode(R"({"mode":"41"})") + "\"}", false), 0);
  // The loaded scheme holds only "mode". The 200 read below therefore comes from the table
  // recorded before the load.
  scheme_ptr loaded(store->get_scheme("A"));
  EXPECT_EQ(loaded->option_number("mode"), 9);
  std::string bytes;
  ASSERT_TRUE(loaded->get_config("resolution", bytes));
  EXPECT_EQ(bytes, int_bytes(200));
}

TEST(LayerStore, DefaultSchemeHandling) {
  auto store = store_with({"A"}, gb::store_form::base64_members);
  // In this form the translator receives the default's real name, not "default_setting", and
  // get_current_scheme_name returns the translated text. Lookups still need the untranslated name.
  store->set_translator([](const std::string& t) { return t == "默认设置" ? "Default settings" : t; });
  EXPECT_EQ(scheme_ptr(store->get_scheme(nullptr)), nullptr);  // the default is current
  EXPECT_EQ(store->get_current_scheme_name(), "Default settings");
  std::vector<std::string> all;
  store->get_all_schemes(all);
  EXPECT_EQ(all, (std::vector<std::string>{"Default settings", "A"}));
  {
    scheme_ptr def(store->get_scheme("默认设置"));
    def->set_config("a", "1", 1, false);
  }
  store->remove_all_schemes();  // keeps the default scheme as it is
  EXPECT_EQ(store->to_text(false), R"({"global":{"ver":"4.51","cur":-1},")" + default_key + R"(":")" +
                                       gb::base64().encode(R"({"a":"31"})") + "\"}");
  EXPECT_EQ(store->load_mem("nope", false), gb::scheme_err_invalid);
}

TEST(LayerStore, NewSchemesAutoNamesAndRenames) {
  store_ptr store(new gb::scanner_cfg(gb::store_form::base64_members));
  store->set_translator([](const std::string& t) { return t == "默认设置" ? "Default" : t; });
  store->record_default(1, "resolution", "分辨率", 1, int_bytes(200).data(), 4);
  store->record_default(2, "gamma", "伽马值", 2, int_bytes(65536).data(), 4);
  store->record_default(3, "is-split", "图像拆分", 0, int_bytes(0).data(), 4);
  store->record_default(4, "mode", "颜色模式", 3, "24", 2);

  // new_scheme adds the scheme, numbers its name after the translated default name and makes it
  // current, so the second one ends up selected.
  scheme_ptr first(store->new_scheme());
  scheme_ptr second(store->new_scheme());
  EXPECT_EQ(first->get_scheme_name(), "Default-1");
  EXPECT_EQ(second->get_scheme_name(), "Default-2");
  EXPECT_EQ(store->get_current_scheme_name(), "Default-2");

  auto shown = [](const std::string& t) { return t == "分辨率" ? "Resolution" : t; };
  // A scheme without stored values is named after the default. The callback passes that text
  // through unchanged, so "Default" here would mean that the store's translator had been used.
  EXPECT_EQ(store->auto_name(second.get(), shown, false), "默认设置");  // through the given callback
  second->config_changed(1, int_bytes(300).data(), 4, false);
  // Type 2 is fixed point with 16 fraction bits: 98304 / 65536 is 1.5, shown as "1.500000".
  second->config_changed(2, int_bytes(98304).data(), 4, false);
  second->config_changed(3, int_bytes(1).data(), 4, false);
  second->config_changed(4, "彩色", std::strlen("彩色"), false);
  second->set_config("is-custom-gamma", "\x01", 1, true);  // extra data names nothing
  second->set_config("x", "y", 1, false);                   // a fifth value is left out
  const std::string expected = "Resolution(300)+伽马值(1.500000)+图像拆分(true)+颜色模式(彩色)";
  // With true the result also becomes the scheme's name. The calls with false only work the name
  // out, which is why the twin is added by hand below.
  EXPECT_EQ(store->auto_name(second.get(), shown, true), expected);
  // The entry follows its scheme's new name, in lookups and in the file.
  EXPECT_EQ(store->get_current_scheme_name(), expected);
  EXPECT_NE(store->to_text(false).find(gb::to_hex(expected)), std::string::npos);

  scheme_ptr twin(second->copy());
  EXPECT_EQ(twin->get_scheme_name(), expected);
  EXPECT_TRUE(twin->is_equal(second.get()));
  // The twin has the same values, so it gets the same base name, which is already taken; a number
  // is added. Once "(1)" is in the store as well, the next answer is "(2)", even for the twin that
  // holds "(1)".
  EXPECT_EQ(store->auto_name(twin.get(), shown, false), expected + "(1)");
  EXPECT_TRUE(store->add_scheme(twin.get(), (expected + "(1)").c_str()));
  EXPECT_EQ(store->auto_name(twin.get(), shown, false), expected + "(2)");

  EXPECT_TRUE(store->rename_scheme("Default-1", "mine"));
  // Renaming through the store also renames the scheme object. The three refusals below are a
  // reserved name, an unknown entry and a name already in use.
  EXPECT_EQ(first->get_scheme_name(), "mine");
  EXPECT_FALSE(store->rename_scheme("mine", "global"));
  EXPECT_FALSE(store->rename_scheme("nothing", "other"));
  EXPECT_FALSE(store->rename_scheme("mine", expected.c_str()));
  std::vector<std::string> all;
  store->get_all_schemes(all);
  EXPECT_EQ(all, (std::vector<std::string>{"Default", "mine", expected, expected + "(1)"}));
  // The renamed entry no longer follows its scheme.
  first->set_scheme_name("elsewhere");
  EXPECT_NE(scheme_ptr(store->get_scheme("mine")), nullptr);
}

TEST(SchemeValues, HasChangesWhileEditing) {
  scheme_ptr s(new gb::sane_config_schm());
  // Starts at a value no step expects, so the 0 below proves that has_changes wrote the count.
  int count = 7;
  EXPECT_FALSE(s->has_changes(&count));
  EXPECT_EQ(count, 0);
  s->set_config("a", "1", 1, false);
  s->begin_setting(false);
  EXPECT_FALSE(s->has_changes(&count));
  EXPECT_EQ(count, 1);
  s->set_config("b", "2", 1, false);
  EXPECT_TRUE(s->has_changes(&count));
  EXPECT_EQ(count, 2);
  // Removing "b" restores the values held at begin_setting, so there are no changes again: the
  // contents are compared, and past edits do not count. The next call shows that a null count is
  // accepted.
  s->remove_config("b");
  EXPECT_FALSE(s->has_changes(nullptr));
  s->end_setting(false);
  // A lone JSON string is valid JSON, so the load succeeds, but it has no members to count and the
  // count becomes -1.
  ASSERT_TRUE(s->load_mem("\"text\"", false));
  s->has_changes(&count);
  EXPECT_EQ(count, -1);
}

TEST(SchemeValues, ValueAsTextByType) {
  EXPECT_EQ(gb::sane_config_schm::value_as_text(0, int_bytes(1)), "true");
  // For type 0 just the value 1 reads as true; 2 is false, not merely nonzero.
  EXPECT_EQ(gb::sane_config_schm::value_as_text(0, int_bytes(2)), "false");
  EXPECT_EQ(gb::sane_config_schm::value_as_text(1, int_bytes(-40)), "-40");
  // The sign is kept in fixed point: -98304 / 65536 is -1.5.
  EXPECT_EQ(gb::sane_config_schm::value_as_text(2, int_bytes(-98304)), "-1.500000");
  EXPECT_EQ(gb::sane_config_schm::value_as_text(3, "彩色"), "彩色");
  EXPECT_EQ(gb::sane_config_schm::value_as_text(1, "\x05"), "5");  // short values read as zero-padded
}

}  // namespace
