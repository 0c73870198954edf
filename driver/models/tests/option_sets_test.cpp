/*
 * Checks the built-in option texts, both as raw text and as parsed JSON. Each test gets its texts
 * from builtin_option_text, and the table all_sets drives the checks that hold for every set:
 * counts, order, common fields, escapes and reading by the jq tool. The last test pins single
 * values in which the families differ. The Fremo set doubles as the master list of names for the
 * others.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "models/option_sets.h"

namespace {

using ojson = nlohmann::ordered_json;

struct set_case {
  option_set set;
  const char* device_type;
  // Leaves out the leading "global" entry, which the text's own option_count includes: Brelo's 65
  // here means 66 names and an option_count of 66.
  size_t options;
};

const set_case all_sets[] = {
    {option_set::tovan_brelo, "Tovan-Brelo", 65}, {option_set::eskel_fremo, "Eskel-Fremo", 77},
    {option_set::galtu, "Galtu", 70},             {option_set::cindra, "Cindra", 64},
    {option_set::dulvar, "Dulvar", 63},
};

// The ordered type keeps names as the text has them; plain nlohmann::json would sort them and
// leave nothing for the order check to test.
ojson parsed(option_set set) { return ojson::parse(builtin_option_text(set)); }

std::vector<std::string> names_of(const ojson& text) {
  std::vector<std::string> names;
  for (auto& [name, value] : text.items()) names.push_back(name);
  return names;
}

// Returns what the command writes to standard output, or an empty string if it cannot be started.
// The exit status is not looked at, so a failing command shows only through its output.
std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

TEST(OptionSets, EachSetHasItsOptionsInMasterOrder) {
  const std::vector<std::string> master = names_of(parsed(option_set::eskel_fremo));
  for (const set_case& c : all_sets) {
    SCOPED_TRACE(c.device_type);
    const ojson text = parsed(c.set);
    const std::vector<std::string> names = names_of(text);
    ASSERT_EQ(names.size(), c.options + 1);
    EXPECT_EQ(names[0], "global");
    EXPECT_EQ(names[1], "restore");
    EXPECT_EQ(text["global"]["device_type"], c.device_type);
    EXPECT_EQ(text["global"]["option_count"], c.options + 1);
    // Every set follows the master order.
    size_t at = 0;
    // `at` only moves forward, so the names must be a subsequence of the master. With master a, b,
    // c the names a, c pass; c, a fails, since the search for a runs off the end, and later names
    // then fail too.
    for (const std::string& name : names) {
      while (at < master.size() && master[at] != name) ++at;
      EXPECT_LT(at, master.size()) << name << " out of master order";
    }
    for (auto& [name, option] : text.items()) {
      if (name == "global") continue;
      EXPECT_EQ(option["cat"], "base");
      EXPECT_EQ(option["unit"], "None");
      if (option["type"] == "group") {
        EXPECT_FALSE(option.contains("cur")) << name;
        EXPECT_FALSE(option.contains("desc")) << name;
      } else {
        EXPECT_EQ(option["cur"], option["default"]) << name;
      }
    }
  }
}

TEST(OptionSets, TextsAreCompactAsciiWithEscapes) {
  for (const set_case& c : all_sets) {
    const std::string& text = builtin_option_text(c.set);
    // The unsigned type matters: as a signed char, a byte from 0x80 up would be negative and pass.
    for (unsigned char ch : text) ASSERT_LT(ch, 0x80) << c.device_type;
    EXPECT_EQ(text.find(", "), std::string::npos);
    EXPECT_EQ(text.find(": "), std::string::npos);
  }
  const std::string& fremo = builtin_option_text(option_set::eskel_fremo);
  // The raw string looks for the backslash escapes as written, not for the characters they stand
  // for.
  EXPECT_NE(fremo.find(R"("title":"\u989c\u8272\u6a21\u5f0f")"), std::string::npos);  // 颜色模式
  // Leading blanks of a title survive.
  EXPECT_EQ(parsed(option_set::eskel_fremo)["bkg-color-range"]["title"], "    背景色彩浮动范围");
}

TEST(OptionSets, JqReadsTheSameOptions) {
  for (const set_case& c : all_sets) {
    const std::string path = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/set.json";
    // The temporary stream closes at the end of this statement, so the file is complete before jq
    // opens it.
    std::ofstream(path) << builtin_option_text(c.set);
    const std::string keys = run("jq -c 'keys_unsorted | length' " + path);
    EXPECT_EQ(keys, std::to_string(c.options + 1) + "\n") << c.device_type;
    // jq decodes the escapes and -r drops the quotes; the newline is jq's own.
    EXPECT_EQ(run("jq -r '.mode.default' " + path), "24位彩色\n");
  }
}

TEST(OptionSets, FamilyDifferences) {
  const ojson brelo = parsed(option_set::tovan_brelo);
  EXPECT_EQ(brelo["multiout-type"]["size"], 128);
  EXPECT_EQ(brelo["binary-threshold"]["range"]["min"], 1);
  EXPECT_EQ(brelo["resolution"]["range"]["min"], 1);
  EXPECT_EQ(brelo["discardblank"]["default"], true);
  EXPECT_EQ(brelo["is-split"].dump(), parsed(option_set::dulvar)["is-split"].dump());
  EXPECT_EQ(brelo["is-split"]["depend_or"], ojson::array({"page!=对折"}));
  EXPECT_FALSE(brelo["is-split"].contains("depend_and"));
  EXPECT_EQ(brelo["search-hole-range-t"]["depend_or"], ojson::array({"is-rid-hole-t==true"}));
  EXPECT_FALSE(brelo["scan-mode"].contains("depend_or"));
  EXPECT_FALSE(brelo.contains("image-quality"));

  const ojson galtu = parsed(option_set::galtu);
  EXPECT_EQ(galtu["search-hole-range-l"]["range"], ojson::array({0.5, 0.05, 0.0}));
  EXPECT_EQ(galtu["search-hole-range-l"]["default"], 0.1);
  EXPECT_EQ(galtu["color-correction"]["depend_or"], ojson::array({"mode==24位彩色"}));
  EXPECT_EQ(galtu["time-to-sleep"]["size"], 70);
  EXPECT_EQ(galtu["noise-size"]["range"]["min"], 10);
  EXPECT_EQ(galtu["scan-mode"]["depend_and"], ojson::array({"is-wait-scan==false"}));
  EXPECT_EQ(galtu["scan-count"]["depend_and"],
            ojson::array({"is-wait-scan==false", "scan-mode==扫描指定张数"}));

  const ojson cindra = parsed(option_set::cindra);
  EXPECT_EQ(cindra["paper"]["range"].size(), 10u);
  EXPECT_EQ(cindra["paper"]["size"], 40);
  EXPECT_EQ(cindra["is-size-check"]["depend_and"], cindra["is-custom-area"]["depend_and"]);
  EXPECT_EQ(cindra["is-rid-morr"]["depend_and"].size(), 6u);
  EXPECT_EQ(cindra["mode"]["depend_or"], ojson::array({"is-multiout==false"}));
  EXPECT_EQ(cindra["image-quality"]["size"], 200);

  const ojson dulvar = parsed(option_set::dulvar);
  EXPECT_EQ(dulvar["fold-type"]["default"], "上下对折");
  EXPECT_EQ(dulvar["fold-type"]["cur"], "上下对折");
  EXPECT_EQ(dulvar["image-quality"]["desc"], "");
  EXPECT_EQ(dulvar["paper"]["range"].size(), 20u);
  EXPECT_EQ(dulvar["paper"]["range"][1], "A4");

  const ojson fremo = parsed(option_set::eskel_fremo);
  // Comparing the dumped text also pins the key order and 5.0 being a float, which == would treat
  // as equal to 5.
  EXPECT_EQ(fremo["gamma"]["range"].dump(), R"({"min":0.01,"max":5.0,"step":0.499})");
  EXPECT_EQ(fremo["double-feed"]["range"].size(), 2u);
  EXPECT_EQ(fremo["anti-noise-level"]["range"]["min"], 2);
}

}  // namespace
