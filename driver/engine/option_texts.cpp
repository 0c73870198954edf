// The value-name tables of the string options and their texts in the current language.
#include "engine/option_texts.h"

#include <lang.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/option_lock.h"
#include "text_ids.h"

namespace {

// Translates between the driver's option codes and the texts shown in the current language, by
// linear search through static tables. Ids and codes are fixed, while the texts are filled in when
// the library loads and again by reload_value_texts, so whatever reads a text holds the option
// lock. Lookups hand out copies, which a later reload does not change. The last function stands
// apart: it writes an option's JSON default into a caller's buffer and uses the language library
// only for string defaults given as ids.
struct table_span {
  value_text* first;
  value_text* last;
};

// Ids are those of the language catalogue; "无", "弱", "一般" and "强" use the
// later catalogue entries of their texts where the Parts say so.
value_text color_mode_texts[] = {{18344, "", 0}, {44506, "", 1}, {39330, "", 2}, {15170, "", 3}};
value_text multiout_type_texts[] = {{8204, "", 0}, {65272, "", 1}, {51484, "", 2}, {16283, "", 3}};
value_text filter_texts[] = {{2363, "", 0},  {21491, "", 1}, {33932, "", 2}, {5439, "", 3},
                             {41045, "", 4}, {17986, "", 5}, {18174, "", 6}};
// The index must equal the code here: paper_text_of indexes by code, and entry 1 is the fallback
// of both paper functions.
value_text paper_texts[] = {
    {34164, "", 0},  {5043, "", 1},   {8946, "", 2},   {28977, "", 3},  {48221, "", 4},
    {36124, "", 5},  {57055, "", 6},  {17207, "", 7},  {40627, "", 8},  {16338, "", 9},
    {61424, "", 10}, {15445, "", 11}, {20219, "", 12}, {15286, "", 13}, {18712, "", 14},
    {13505, "", 15}, {42254, "", 16}, {43635, "", 17}, {18004, "", 18}, {37328, "", 19},
    {50773, "", 20}, {14340, "", 21}, {25248, "", 22}};
value_text page_texts[] = {{49063, "", 0}, {4489, "", 1}, {13227, "", 2}, {30924, "", 3}, {18182, "", 4}};
value_text sharpen_texts[] = {{29893, "", 0}, {18177, "", 1}, {40410, "", 2}, {23394, "", 3}, {33209, "", 4}};
value_text bkg_fill_mode_texts[] = {{42559, "", 0}, {42657, "", 1}};
value_text scan_mode_texts[] = {{58241, "", 0}, {30673, "", 1}};
value_text direction_texts[] = {{35077, "", 0}, {41439, "", 1}, {24403, "", 2}, {43154, "", 3}, {55562, "", 4}};
value_text permeate_level_texts[] = {{53667, "", 0}, {22824, "", 1}, {63092, "", 2}, {32995, "", 3}, {2152, "", 4}};
// Codes start at -1, so an entry's index is not its code, and -1 cannot serve as not_found for
// this table.
value_text image_quality_texts[] = {{29894, "", -1}, {6249, "", 0}, {36180, "", 1}};
value_text feed_strength_texts[] = {{22825, "", 0}, {63093, "", 1}, {32996, "", 2}};
// Code 3 has no entry, so value_text_of gives an empty string for it; codes from 4 on sit one
// index lower.
value_text sleep_time_texts[] = {{28271, "", 0}, {30548, "", 1}, {43515, "", 2}, {10716, "", 4},
                                 {21477, "", 5}, {5317, "", 6},  {25418, "", 7}};
value_text fold_type_texts[] = {{15694, "", 0}, {17268, "", 1}, {37044, "", 2}};
// Double-feed actions by code: discard and stop, discard and continue,
// upload and stop, upload and continue.
value_text double_feed_texts[] = {{29992, "", 0}, {17383, "", 1}, {13268, "", 2}, {1307, "", 3}};

template <size_t N>
table_span span_of(value_text (&t)[N]) {
  return {t, t + N};
}

table_span span_of(value_table table) {
  switch (table) {
    case value_table::color_mode: return span_of(color_mode_texts);
    case value_table::multiout_type: return span_of(multiout_type_texts);
    case value_table::filter: return span_of(filter_texts);
    case value_table::paper: return span_of(paper_texts);
    case value_table::page: return span_of(page_texts);
    case value_table::sharpen: return span_of(sharpen_texts);
    case value_table::bkg_fill_mode: return span_of(bkg_fill_mode_texts);
    case value_table::scan_mode: return span_of(scan_mode_texts);
    case value_table::direction: return span_of(direction_texts);
    case value_table::permeate_level: return span_of(permeate_level_texts);
    case value_table::image_quality: return span_of(image_quality_texts);
    case value_table::feed_strength: return span_of(feed_strength_texts);
    case value_table::sleep_time: return span_of(sleep_time_texts);
    case value_table::fold_type: return span_of(fold_type_texts);
  }
  // Reached only by a value outside the enum; the empty span makes every search loop end at once.
  return {nullptr, nullptr};
}

void load_span(table_span span) {
  for (value_text* v = span.first; v != span.last; ++v) v->text = lang_text(v->id);
}

// Takes no lock itself; reload_value_texts holds it around the call. The run at library load must
// stay below the tables in this file, because their strings are constructed in order of
// definition.
void load_all() {
  for (int t = 0; t < value_table_count; ++t) load_span(span_of(static_cast<value_table>(t)));
  load_span(span_of(double_feed_texts));
}

// The tables get their texts when the library is loaded.
const bool loaded_at_start = (load_all(), true);

}  // namespace

// Compares with the current language only, so a text kept from before a language switch may no
// longer be found.
int value_code_of(value_table table, const std::string& text, int not_found) {
  option_guard guard(option_lock());
  const table_span span = span_of(table);
  for (const value_text* v = span.first; v != span.last; ++v) {
    if (v->text == text) return v->code;
  }
  return not_found;
}

std::string value_text_of(value_table table, int code) {
  option_guard guard(option_lock());
  const table_span span = span_of(table);
  for (const value_text* v = span.first; v != span.last; ++v) {
    if (v->code == code) return v->text;
  }
  return std::string();
}

// Needs no lock, unlike its neighbours: a reload rewrites only the texts, never ids or codes.
uint32_t value_id_of(value_table table, int code) {
  const table_span span = span_of(table);
  for (const value_text* v = span.first; v != span.last; ++v) {
    if (v->code == code) return v->id;
  }
  return 0;
}

int paper_code_of(std::string& text) {
  option_guard guard(option_lock());
  for (const value_text& v : paper_texts) {
    if (v.text == text) return v.code;
  }
  // The caller's string is replaced as well, so that text and returned code agree afterwards.
  text = paper_texts[1].text;
  return 1;
}

std::string paper_text_of(int code) {
  option_guard guard(option_lock());
  if (code < 0 || code >= static_cast<int>(std::size(paper_texts))) code = 1;
  return paper_texts[code].text;
}

int double_feed_code_of(const std::string& text, bool* known) {
  option_guard guard(option_lock());
  if (known) *known = true;
  // Goes from 3 downwards, so the higher code wins should two actions have the same text in some
  // language.
  for (int code = 3; code >= 1; --code) {
    if (text == double_feed_texts[code].text) return code;
  }
  // 0 is also the answer for an unknown text; only this comparison lets the caller tell the two
  // apart.
  if (known) *known = text == double_feed_texts[0].text;
  return 0;
}

std::string double_feed_text_of(int code) {
  option_guard guard(option_lock());
  if (code < 0 || code > 3) return std::string();
  return double_feed_texts[code].text;
}

void reload_value_texts() {
  option_guard guard(option_lock());
  load_all();
}

bool get_setting_default_value(void* buf, const nlohmann::json& option) {
  const auto type = option.find("type");
  const auto def = option.find("default");
  // The iterators are tested before they are dereferenced, so an option lacking either key ends
  // here.
  if (!buf || type == option.end() || !type->is_string() || def == option.end()) return false;
  const std::string& t = type->get_ref<const std::string&>();
  if (t == "bool" && def->is_boolean()) {
    *static_cast<uint8_t*>(buf) = def->get<bool>() ? 1 : 0;
  } else if (t == "int" && def->is_number()) {
    // Any JSON number is accepted; a fractional default such as 300.7 is cut to 300.
    const int32_t v = def->get<int32_t>();
    // Copied bytewise because buf need not be aligned for a 32-bit value.
    memcpy(buf, &v, sizeof(v));
  } else if (t == "float" && def->is_number()) {
    // 1.5 becomes 98304 (1.5 * 65536); what lies below 1/65536 is cut off towards zero.
    const int32_t v = static_cast<int32_t>(def->get<double>() * 65536);
    memcpy(buf, &v, sizeof(v));
  } else if (t == "string" && (def->is_string() || def->is_number_integer())) {
    // An integer default is a language string id, so the text written follows the current
    // language.
    const std::string text = def->is_string() ? def->get<std::string>() : lang_text(def->get<uint32_t>());
    const auto size = option.find("size");
    size_t n = text.size();
    // Only a positive size counts, as 0 - 1 would wrap to a huge limit. Without one, buf must hold
    // the whole text and its NUL.
    if (size != option.end() && size->is_number_integer() && size->get<int64_t>() > 0) {
      // The size includes the NUL: with size 8, at most 7 bytes of text are copied.
      n = std::min(n, size->get<size_t>() - 1);
    }
    memcpy(buf, text.data(), n);
    static_cast<char*>(buf)[n] = 0;
  } else {
    return false;
  }
  return true;
}
