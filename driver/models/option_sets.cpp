// The built-in option sets: each family's JSON text from the master list and its differences.
#include "models/option_sets.h"

#include <nlohmann/json.hpp>

#include "models/option_master_list.h"

namespace {

using ojson = nlohmann::ordered_json;

struct set_info {
  const char* device_type;
  unsigned bit;
};

// Pairs each set with the text it reports as "device_type" and the bit that selects its rows in
// the master list.
set_info info_of(option_set set) {
  switch (set) {
    case option_set::tovan_brelo:
      return {"Tovan-Brelo", in_tovan_brelo};
    case option_set::eskel_fremo:
      return {"Eskel-Fremo", in_eskel_fremo};
    case option_set::galtu:
      return {"Galtu", in_galtu};
    case option_set::cindra:
      return {"Cindra", in_cindra};
    case option_set::dulvar:
      return {"Dulvar", in_dulvar};
  }
  // Reached only for a value outside the enum. Bit 0 matches no row, so make_text would then yield
  // just "global" with an option_count of 1.
  return {"", 0};
}

// Keys come out in the order they are assigned, because ordered_json keeps insertion order. Moving
// a line here therefore changes the text. The strings that are parsed must be valid JSON, since
// parse throws on malformed input.
ojson option_of(const option_row& row) {
  ojson o;
  o["cat"] = "base";
  o["readonly"] = false;
  o["affect"] = 0;
  o["group"] = row.group;
  o["visible"] = true;
  o["field"] = "Common";
  o["pos"] = 0;
  o["unit"] = "None";
  o["title"] = row.title;
  if (row.desc) o["desc"] = row.desc;
  o["type"] = row.type;
  if (row.default_json) {
    o["cur"] = ojson::parse(row.default_json);
    o["default"] = o["cur"];
  }
  // A size of 0 is still written; only a negative one leaves the key out.
  if (row.size >= 0) o["size"] = row.size;
  if (row.range_json) o["range"] = ojson::parse(row.range_json);
  // A row that names a depend_key must also have a depend_json, as the text is parsed without a
  // check of its own.
  if (row.depend_key) o[row.depend_key] = ojson::parse(row.depend_json);
  return o;
}

void set_default(ojson& option, const ojson& value) {
  option["cur"] = value;
  option["default"] = value;
}

// States the option's dependency list under the other key.
void move_depend(ojson& option, const char* from, const char* to) {
  // The list is copied out before the erase would destroy it. The option must already have the
  // "from" key: operator[] would otherwise insert a null and move that.
  ojson list = option[from];
  option.erase(from);
  option[to] = list;
}

// Removes the first match only and returns at once, because the erase invalidates the loop's
// iterator. A list without the entry stays as it is.
void drop_entry(ojson& list, const char* entry) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (*it == entry) {
      list.erase(it);
      return;
    }
  }
}

const char* const hole_ranges[] = {"search-hole-range-l", "search-hole-range-r",
                                   "search-hole-range-t", "search-hole-range-b"};

// The changes the Tovan-Brelo, Cindra and Dulvar sets share.
void simple_feeder_dependencies(ojson& o) {
  // The old key goes first so that the option ends up with one kind of dependency. at() throws
  // when an option is absent, so the master list must give the options edited here to every set
  // that calls this.
  o.at("is-split").erase("depend_and");
  o.at("is-split")["depend_or"] = ojson::array({"page!=对折"});
  for (const char* name : hole_ranges) move_depend(o.at(name), "depend_and", "depend_or");
  o.at("scan-mode").erase("depend_or");
}

void tovan_brelo_differences(ojson& o) {
  o.at("multiout-type")["size"] = 128;
  // Changes just the lower bound and keeps the other members of the range. This works only while
  // the master row's range is a JSON object, as a string key on an array throws.
  o.at("binary-threshold")["range"]["min"] = 1;
  o.at("resolution")["range"]["min"] = 1;
  o.at("anti-noise-level")["range"]["min"] = 1;
  set_default(o.at("discardblank"), true);
  simple_feeder_dependencies(o);
}

void galtu_differences(ojson& o) {
  o.at("noise-size")["range"]["min"] = 10;
  o.at("anti-noise-level")["range"]["min"] = 1;
  o.at("time-to-sleep")["size"] = 70;
  o.at("color-correction")["depend_or"] = ojson::array({"mode==24位彩色"});
  // Replaces the whole range, so nothing of the master row's range survives for these four
  // options.
  for (const char* name : hole_ranges) o.at(name)["range"] = ojson::array({0.5, 0.05, 0.0});
  move_depend(o.at("scan-mode"), "depend_or", "depend_and");
  o.at("scan-count").erase("depend_or");
  o.at("scan-count")["depend_and"] = ojson::array({"is-wait-scan==false", "scan-mode==扫描指定张数"});
}

void cindra_differences(ojson& o) {
  o.at("paper")["size"] = 40;
  o.at("paper")["range"] = ojson::array({"A4", "A5", "A5横向", "A6", "A6横向", "B5", "B6", "B6横向",
                                      "匹配原始尺寸", "最大扫描尺寸"});
  o.at("mode")["depend_or"] = ojson::array({"is-multiout==false"});
  // The paper list above has no 三联试卷, so a condition on that value would have nothing to refer to.
  drop_entry(o.at("is-rid-morr")["depend_and"], "paper!=三联试卷");
  drop_entry(o.at("is-rid-grid")["depend_and"], "paper!=三联试卷");
  const ojson paper_free = ojson::array({"paper!=匹配原始尺寸", "!=最大扫描尺寸", "!=最大扫描尺寸自动裁切"});
  o.at("is-custom-area")["depend_and"] = paper_free;
  o.at("is-size-check").erase("depend_or");
  o.at("is-size-check")["depend_and"] = paper_free;
  o.at("page")["size"] = 50;
  o.at("image-quality")["size"] = 200;
  o.at("anti-noise-level")["range"]["min"] = 1;
  simple_feeder_dependencies(o);
}

void dulvar_differences(ojson& o) {
  // Taken by reference, so the entries are dropped from the option itself and not from a copy.
  ojson& papers = o.at("paper")["range"];
  for (const char* gone : {"8开", "16开", "16开横向"}) drop_entry(papers, gone);
  o.at("mode")["depend_or"] = ojson::array({"is-multiout==false"});
  set_default(o.at("fold-type"), "上下对折");
  o.at("fold-type")["size"] = 200;
  o.at("image-quality")["desc"] = "";
  o.at("image-quality")["size"] = 200;
  o.at("page")["size"] = 50;
  o.at("anti-noise-level")["range"]["min"] = 1;
  simple_feeder_dependencies(o);
}

std::string make_text(option_set set) {
  const set_info info = info_of(set);
  size_t count = 0;
  const option_row* rows = master_option_rows(&count);

  // Options are gathered apart from the final text, because "global" has to come first yet holds
  // their count, which is known only after the rows are filtered.
  ojson options = ojson::object();
  for (size_t i = 0; i < count; ++i) {
    if (rows[i].sets & info.bit) options[rows[i].name] = option_of(rows[i]);
  }
  switch (set) {
    case option_set::tovan_brelo:
      tovan_brelo_differences(options);
      break;
    // This set takes its master rows unchanged.
    case option_set::eskel_fremo:
      break;
    case option_set::galtu:
      galtu_differences(options);
      break;
    case option_set::cindra:
      cindra_differences(options);
      break;
    case option_set::dulvar:
      dulvar_differences(options);
      break;
  }

  ojson text = ojson::object();
  // The count includes "global" itself: 40 options give an option_count of 41.
  text["global"] = {{"device_type", info.device_type},
                    {"option_count", static_cast<int>(options.size()) + 1}};
  for (auto& [name, option] : options.items()) text[name] = option;
  return text.dump(-1, ' ', true);
}

}  // namespace

// The first call builds all five texts, and later calls return the stored ones. The reference
// stays valid until static objects are destroyed at exit. The enum value is the array index, so
// the initialisers must stay in the order of option_set: cindra is 3 and has to be the fourth
// entry.
const std::string& builtin_option_text(option_set set) {
  static const std::string texts[] = {
      make_text(option_set::tovan_brelo), make_text(option_set::eskel_fremo),
      make_text(option_set::galtu), make_text(option_set::cindra), make_text(option_set::dulvar)};
  return texts[static_cast<int>(set)];
}
