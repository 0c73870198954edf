// The option model of the scanner object: the option document, option
// numbers, setting and reading options, restoring defaults and the range
// checks the handlers share.
#include <lang.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/kx_scanner_object.h"
#include "engine/option_texts.h"
#include "paper_codes.h"
#include "platform/scanner_log.h"
#include "text_ids.h"

namespace {

using json = nlohmann::json;

// Pairs a reserved option number with its name. The numbers stay below 0x10000, so
// is_number_argument takes them as numbers, and setting_name tries them before it treats a number
// as a position in the document.
struct fixed_name {
  int number;
  const char* name;
};

const fixed_name fixed_names[] = {
    {0x884A, "drv-ver"},   {0x884B, "company"}, {0x884C, "copyright"}, {0x884D, "co-url"},
    {0x884E, "co-tel"},    {0x884F, "co-addr"}, {0x8850, "co-gps"},    {0x8851, "help"},
    {0x9900, "login"},     {0x9901, "logout"},  {0x9902, "roll-cnt"},  {0x9903, "drv-log"},
};

// Buttons and the device-information names, which fill the buffer
// themselves and answer for a missing one.
bool handler_reads_no_value(const std::string& name) {
  // set_setting lets these names through with a null data pointer. Any other name that has a
  // handler is refused there, so a handler that dereferences its buffer without a check must not
  // be listed here.
  static const char* const names[] = {"restore", "help", "dev-vid", "dev-pid", "dev-name", "dev-model",
                                      "dev-sn", "fmw-ver", "ip-addr", "roll-cnt", "total-cnt", "devs-log",
                                      "motor-ver", "initial-boot-time"};
  for (const char* n : names) {
    if (name == n) return true;
  }
  return false;
}

// Callers pass either a pointer to a name or a small integer cast to a pointer; anything below
// 65536 counts as the integer. A null pointer is therefore option number 0, and a name is
// dereferenced only after this test fails.
bool is_number_argument(const char* name_or_number) {
  return reinterpret_cast<uintptr_t>(name_or_number) < 0x10000;
}

// Statuses after which the value in the caller's buffer is the option's value.
bool value_taken(int status) {
  return status == SCANNER_ERR_OK || status == SCANNER_ERR_NOT_EXACT ||
         status == SCANNER_ERR_CONFIGURATION_CHANGED || status == SCANNER_ERR_RELOAD_IMAGE_PARAM ||
         status == SCANNER_ERR_RELOAD_OPT_PARAM;
}

// Dumps never throw on text a caller stored that is not UTF-8.
std::string compact(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// Parses the text and records the root members' names in text order;
// discarded on a syntax error.
json parse_recording_names(const std::string& text, std::vector<std::string>& names) {
  // The json object keeps its members sorted by key, so the order of the text, which defines the
  // option numbers, has to be captured while parsing. A repeated name keeps its first position, so
  // numbers stay unique.
  names.clear();
  json::parser_callback_t record = [&names](int depth, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::key && depth == 1) {
      const std::string& name = parsed.get_ref<const std::string&>();
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    // Returning true keeps the element in the result; the callback only observes.
    return true;
  };
  return json::parse(text, record, false);
}

bool empty_document(const json& doc) {
  return doc.is_discarded() || doc.is_null() || ((doc.is_object() || doc.is_array()) && doc.empty());
}

// The dependency filter: drops every entry that names an erased option, and
// after a drop every continuation entry that follows it.
void filter_depends(json& list, const std::vector<std::string>& erased) {
  // Entries are matched by substring. With "mode" erased, the list "mode==x", "==y", "page==1"
  // shrinks to "page==1": the first entry names the option, the second does not start with a
  // lowercase letter and so counts as its continuation.
  if (erased.empty() || !list.is_array()) return;
  std::string removed;
  for (size_t i = 0; i < list.size();) {
    const std::string entry = list[i].is_string() ? list[i].get<std::string>() : std::string();
    bool drop = false;
    for (const std::string& name : erased) {
      if (entry.find(name) != std::string::npos) {
        drop = true;
        removed = entry;
        break;
      }
    }
    if (!drop && !removed.empty()) {
      // An entry that is empty or not a string gives 0, and a byte above 127 is negative as signed
      // char; neither is in a..z, so both count as continuations.
      const signed char first = entry.empty() ? 0 : static_cast<signed char>(entry[0]);
      drop = !(first >= 'a' && first <= 'z');
    }
    if (drop) {
      // The index stays put after an erase because the next entry has moved into this slot.
      list.erase(i);
    } else {
      ++i;
    }
  }
}

// A buffer for a string value: the option's size plus room, or more when
// the text needs it.
std::vector<char> string_value_buffer(const std::string& text, int size) {
  // A size of 10 with a 3-byte text gives 14 bytes, with a 20-byte text 21. A negative size counts
  // as 0, and the zero fill supplies the terminator.
  std::vector<char> buf(std::max<size_t>(static_cast<size_t>(std::max(size, 0)) + 4, text.size() + 1), 0);
  memcpy(buf.data(), text.data(), text.size());
  return buf;
}

}  // namespace

int kx_scanner::init_settings(const std::string& text) {
  // Methods called from here take option_lock_ again on the same thread, so the lock has to be
  // recursive.
  option_guard guard(option_lock_);
  erased_settings_.clear();
  // The text must be an object on its own: splicing the language option in
  // would otherwise complete a truncated text.
  if (!json::accept(text) || text.find_first_not_of(" \t\r\n") == std::string::npos ||
      text[text.find_first_not_of(" \t\r\n")] != '{') {
    log_printf(LOG_LEVEL_WARNING, "Option text is not a JSON object, %d bytes.\n", static_cast<int>(text.size()));
    setting_jsn_ = json();
    setting_names_.clear();
    return SCANNER_ERR_DATA_DAMAGED;
  }
  try {
    const char* descriptor = language_option_descriptor();
    if (descriptor && *descriptor) {
      std::string joined = text;
      const size_t last = joined.rfind('}');
      // The last closing brace becomes a comma and the descriptor follows without its opening
      // brace: {"a":1} and {"language":{}} join to {"a":1,"language":{}}. An empty object would
      // give "{," which does not parse, and the fallback below then uses the text alone.
      if (last != std::string::npos) joined[last] = ',';
      const char* brace = strchr(descriptor, '{');
      if (brace) joined += brace + 1;
      setting_jsn_ = parse_recording_names(joined, setting_names_);
    }
    // The names are recorded afresh here, since parse_recording_names clears whatever the failed
    // joined parse left behind.
    if (!descriptor || !*descriptor || empty_document(setting_jsn_)) {
      setting_jsn_ = parse_recording_names(text, setting_names_);
    }
    if (!setting_jsn_.is_object()) {
      log_printf(LOG_LEVEL_WARNING, "Option text is not a JSON object, %d bytes.\n",
                 static_cast<int>(text.size()));
      setting_jsn_ = json();
      setting_names_.clear();
      return SCANNER_ERR_DATA_DAMAGED;
    }
    // Pruning has to precede the defaults: apply_default_settings filters the dependency lists
    // with the names erase_setting has collected, and should not set options that are about to go.
    prune_settings();
    // The first name is left out of the count, just as apply_default_settings starts at the second
    // one.
    log_printf(LOG_LEVEL_ALL, "Initialize %d settings ...\n", static_cast<int>(setting_names_.size()) - 1);
    apply_default_settings();
    log_printf(LOG_LEVEL_ALL, "Initialize %d settings ... OK\n", static_cast<int>(setting_names_.size()) - 1);
    if (lang_get_cur_code_page() != LANG_CP_CHINESE) on_language_changed();
  } catch (const json::exception& e) {
    // A malformed description must not take the host down: the options are
    // dropped and the caller falls back to the built-in text.
    log_printf(LOG_LEVEL_WARNING, "Option text rejected: %s\n", e.what());
    setting_jsn_ = json();
    setting_names_.clear();
    return SCANNER_ERR_DATA_DAMAGED;
  }
  return SCANNER_ERR_OK;
}

// Walks the options in document order, swaps their texts for language ids, cleans their dependency
// lists and sends each default through restore_setting, so the handlers run and "cur" gets filled.
// An option without a "type" throws a json exception, which init_settings turns into a rejected
// document.
void kx_scanner::apply_default_settings() {
  option_guard guard(option_lock_);
  // With no names at all, begin() + 1 below would run past the end of the vector.
  if (setting_names_.size() < 2) return;
  const std::string feed_strength_name = from_default_language("feed-strength", nullptr);
  const std::string language_name = from_default_language("language", nullptr);
  // The loop runs over a copy because a handler reached through restore_setting may erase options,
  // which would invalidate iterators into setting_names_. The contains test then skips names that
  // have gone.
  const std::vector<std::string> names(setting_names_.begin() + 1, setting_names_.end());
  for (const std::string& name : names) {
    if (!setting_jsn_.contains(name)) continue;
    to_string_id(name, "title");
    to_string_id(name, "desc");
    json& option = setting_jsn_[name];
    const std::string type = option.at("type").get<std::string>();

    if (option.contains("depend_or")) {
      filter_depends(option["depend_or"], erased_settings_);
    } else if (option.contains("depend_and")) {
      filter_depends(option["depend_and"], erased_settings_);
    }

    // The level read from get_feed_strength replaces the document's default, for example 1 becomes
    // "一般". This must come before the string branch, which turns the default text into its id; a
    // level outside 0 to 2 leaves the document's default alone.
    if (name == feed_strength_name) {
      int level = 0;
      get_feed_strength(level);
      static const char* const strengths[] = {"弱", "一般", "强"};
      if (level >= 0 && level <= 2) option["default"] = strengths[level];
    }

    if (type == "string") {
      to_string_id(name, "cur");
      to_string_id(name, "default");
      if (option.contains("range")) {
        for (json& item : option["range"]) {
          const std::string text = item.get<std::string>();
          const int id = lang_get_string_id(text.c_str(), 1);
          // Items without an id stay as text; get_setting_range accepts both forms in one list.
          if (id != -1) {
            item = id;
          } else {
            log_printf(LOG_LEVEL_WARNING, "LANGUAGE-ERR: lost item ID of '%s'\n", text.c_str());
          }
        }
      }
      // The language option gets its ids but is not set, so loading a document does not switch the
      // language. Its "cur" is filled in by get_setting from the active code page.
      if (name != language_name) restore_setting(name);
    } else if (type == "int" || type == "float" || type == "bool") {
      restore_setting(name);
    }
  }
}

// Keeps the document and the name list in step and remembers the name for filter_depends. Option
// numbers are positions in the list, so erasing number 5 turns the former 6 into 5; numbers held
// from before are stale.
void kx_scanner::erase_setting(const std::string& name) {
  option_guard guard(option_lock_);
  erased_settings_.push_back(name);
  setting_jsn_.erase(name);
  const auto it = std::find(setting_names_.begin(), setting_names_.end(), name);
  if (it != setting_names_.end()) setting_names_.erase(it);
}

// Resolves either form of argument to a name. A name comes back unchecked, even if no such option
// exists, while a number with no match gives an empty string, which callers treat as out of range.
// For example, 0x8851 gives "help".
std::string kx_scanner::setting_name(const char* name_or_number, int* number) {
  option_guard guard(option_lock_);
  if (!is_number_argument(name_or_number)) {
    const std::string name = name_or_number;
    if (number) {
      // For an unknown name the number is the size of the list, one past the last valid position.
      const auto it = std::find(setting_names_.begin(), setting_names_.end(), name);
      *number = static_cast<int>(it - setting_names_.begin());
    }
    return name;
  }
  const int n = static_cast<int>(reinterpret_cast<uintptr_t>(name_or_number));
  if (number) *number = n;
  for (const fixed_name& f : fixed_names) {
    if (f.number == n) return f.name;
  }
  return n < static_cast<int>(setting_names_.size()) ? setting_names_[n] : std::string();
}

// Central entry for changing an option: the name picks a member function from setting_map_, the
// handler applies the value, and record_setting then stores what the buffer holds. Names without a
// handler go to set_model_setting, whose status is returned without passing through
// record_setting.
int kx_scanner::set_setting(const char* name_or_number, void* data, int* len) {
  option_guard guard(option_lock_);
  const std::string name = setting_name(name_or_number);
  if (name.empty()) return SCANNER_ERR_OUT_OF_RANGE;

  const auto handler = setting_map_.find(name);
  if (handler == setting_map_.end()) {
    log_printf(LOG_LEVEL_WARNING, "Setting '%s' is not found in base setting functions.\n", name.c_str());
    // A document that is not an object yields end() here, so set_model_setting receives null for
    // the option, the same as for a missing name.
    const auto option = setting_jsn_.is_object() ? setting_jsn_.find(name) : setting_jsn_.end();
    return set_model_setting(name.c_str(), data, option == setting_jsn_.end() ? nullptr : &*option);
  }
  if (!data && !handler_reads_no_value(name)) return SCANNER_ERR_INVALID_PARAMETER;
  try {
    return record_setting(name, (this->*handler->second)(data, len), data, len);
  } catch (const json::exception& e) {
    // A description the handler cannot read; nothing is recorded.
    log_printf(LOG_LEVEL_WARNING, "Setting '%s' failed: %s\n", name.c_str(), e.what());
    return SCANNER_ERR_DATA_DAMAGED;
  }
}

// Runs after the handler and reads the buffer back, so a value the handler corrected in place is
// what lands in "cur". A refused status, a null buffer or an option absent from the document
// changes nothing; the status passes through in each case.
int kx_scanner::record_setting(const std::string& name, int status, void* data, int* len) {
  if (!setting_jsn_.is_object() || !setting_jsn_.contains(name) || !value_taken(status) || !data) {
    return status;
  }

  json& option = setting_jsn_[name];
  const auto type = option.find("type");
  if (type == option.end() || !type->is_string()) return status;
  const std::string& t = type->get_ref<const std::string&>();
  if (t == "int") {
    // The caller's buffer has no guaranteed alignment, hence the copy. It must hold 4 bytes for
    // "int", 8 for "float" and 1 for "bool", because len is not consulted for these types.
    int32_t v;
    memcpy(&v, data, sizeof(v));
    option["cur"] = v;
  } else if (t == "float") {
    double v;
    memcpy(&v, data, sizeof(v));
    option["cur"] = v;
  } else if (t == "bool") {
    option["cur"] = *static_cast<const uint8_t*>(data) != 0;
  } else if (t == "string") {
    const std::string text = read_text_value(name, data, len);
    // A known text is stored as its id so that get_setting_text can render it in the current
    // language; other text, such as free input, is stored as it is.
    const int id = lang_get_string_id(text.c_str(), 0);
    if (id != -1) {
      option["cur"] = id;
    } else {
      option["cur"] = text;
    }
  }
  return status;
}

// Returns one option as text, or, for a null name, the number of root members in *len. len is both
// input and output: the capacity on entry, the text length or the needed size on return.
int kx_scanner::get_setting(const char* name_or_number, char* buf, int* len, int* number) {
  if (!len) return SCANNER_ERR_INVALID_PARAMETER;
  option_guard guard(option_lock_);
  const std::string name = setting_name(name_or_number, number);
  if (!name_or_number) {
    if (setting_jsn_.is_null()) {
      *len = 0;
    } else if (setting_jsn_.is_object() || setting_jsn_.is_array()) {
      *len = static_cast<int>(setting_jsn_.size());
    } else {
      *len = 1;
    }
    return SCANNER_ERR_OK;
  }
  if (name.empty() || !setting_jsn_.is_object() || !setting_jsn_.contains(name)) {
    log_printf(LOG_LEVEL_FATAL, "!!!option(%s) is not found.\n", name.c_str());
    return SCANNER_ERR_OUT_OF_RANGE;
  }
  // The active language can change without set_setting, so "cur" is refreshed from the code page
  // before each read.
  if (name == "language") {
    const int cp = lang_get_cur_code_page();
    const LANGIDS* const* langs = lang_get_supported_languages();
    for (; langs && *langs; ++langs) {
      if (static_cast<int>((*langs)->cp) == cp) {
        setting_jsn_[name]["cur"] = (*langs)->id;
        break;
      }
    }
  }
  // The result is a member fragment, "name":{...}, without enclosing braces.
  const std::string text = "\"" + name + "\":" + compact(setting_jsn_[name]);
  const int size = static_cast<int>(text.size());
  // The strict comparison leaves room for the terminator. A 100-byte text fits a capacity of 101
  // and reports 100; a capacity of 100 fails and reports 108, which is enough for a second call.
  if (buf && *len > size) {
    memcpy(buf, text.c_str(), text.size() + 1);
    *len = size;
    return SCANNER_ERR_OK;
  }
  *len = size + 8;
  return SCANNER_ERR_INSUFFICIENT_MEMORY;
}

// Sends the default through set_setting like any caller's value, so range checks and recording in
// the handlers' path apply. The value is passed in a local copy, so a handler that corrects it
// cannot alter the stored default. Types without a value succeed without doing anything.
int kx_scanner::restore_setting(const std::string& name) {
  option_guard guard(option_lock_);
  if (!setting_jsn_.is_object() || !setting_jsn_.contains(name)) return SCANNER_ERR_OUT_OF_RANGE;
  const json& option = setting_jsn_.at(name);
  const std::string type = option.at("type").get<std::string>();
  if (type == "string") {
    const int size = option.contains("size") ? option["size"].get<int>() : 0;
    const std::string text = get_setting_text(name, "default");
    std::vector<char> buf = string_value_buffer(text, size);
    // Never exceeds the buffer, which has at least size + 4 and text length + 1 bytes. A size of 0
    // with "abc" gives 4, the terminator included.
    int len = std::max(size, static_cast<int>(text.size()) + 1);
    return set_setting(name.c_str(), buf.data(), &len);
  }
  if (type == "int") {
    int32_t v = option.at("default").get<int32_t>();
    int len = sizeof(v);
    return set_setting(name.c_str(), &v, &len);
  }
  if (type == "float") {
    double v = option.at("default").get<double>();
    int len = sizeof(v);
    return set_setting(name.c_str(), &v, &len);
  }
  if (type == "bool") {
    uint8_t v = option.at("default").get<bool>() ? 1 : 0;
    int len = 1;
    return set_setting(name.c_str(), &v, &len);
  }
  return SCANNER_ERR_OK;
}

// Turns a stored text back into readable form. Any integer is taken as a language id, so use it
// only on keys that hold text, not on the value of an "int" option. A missing option or key gives
// an empty string.
std::string kx_scanner::get_setting_text(const std::string& name, const std::string& key) {
  option_guard guard(option_lock_);
  if (!setting_jsn_.is_object() || !setting_jsn_.contains(name)) return std::string();
  const json& option = setting_jsn_[name];
  const auto value = option.find(key);
  if (value == option.end()) return std::string();
  if (value->is_number_integer()) return lang_text(value->get<int>());
  return value->get<std::string>();
}

void kx_scanner::to_string_id(const std::string& name, const std::string& key) {
  option_guard guard(option_lock_);
  json& option = setting_jsn_.at(name);
  const auto value = option.find(key);
  if (value == option.end()) return;
  // The value must still be text: a second run on a key already converted finds an integer and
  // throws. An unknown option throws at the lookup above.
  const std::string text = value->get<std::string>();
  const int id = lang_get_string_id(text.c_str(), 1);
  if (id == -1) {
    log_printf(LOG_LEVEL_WARNING, "LANGUAGE-ERR: lost item ID of '%s'\n", text.c_str());
  } else {
    *value = id;
  }
}

// Gives the check functions one view of the limits. An array yields its items with is_range false;
// an object yields "min" then "max" with is_range true; no range leaves values empty, which the
// checks read as unlimited.
void kx_scanner::get_setting_range(const std::string& name, std::vector<std::string>& values,
                                   std::string& default_value, bool& is_range) {
  option_guard guard(option_lock_);
  values.clear();
  default_value.clear();
  is_range = true;
  if (!setting_jsn_.is_object() || !setting_jsn_.contains(name)) return;
  const json& option = setting_jsn_.at(name);
  const std::string type = option.at("type").get<std::string>();
  const auto range = option.find("range");
  is_range = range == option.end() || !range->is_array();
  char text[64];
  auto number_text = [&](const json& v) {
    if (type == "int") {
      snprintf(text, sizeof(text), "%d", v.get<int>());
    } else {
      // Six decimals survive here, which is why check_float_setting compares list items with a
      // tolerance of 1e-6 instead of for equality.
      snprintf(text, sizeof(text), "%f", v.get<double>());
    }
    return std::string(text);
  };
  if (range != option.end() && range->is_array()) {
    for (const json& item : *range) {
      if (type == "int" || type == "float") {
        values.push_back(number_text(item));
      } else if (item.is_number_integer()) {
        values.push_back(lang_text(item.get<int>()));
      } else {
        values.push_back(item.get<std::string>());
      }
    }
  } else if (range != option.end() && range->is_object()) {
    // The order is fixed because the checks take the first value as the lower bound and the second
    // as the upper.
    for (const char* key : {"min", "max"}) {
      if (range->contains(key)) values.push_back(number_text((*range)[key]));
    }
  }
  if (type == "int" || type == "float") {
    if (option.contains("default")) default_value = number_text(option["default"]);
  } else if (type == "string") {
    default_value = get_setting_text(name, "default");
  }
}

// Returns true if the value may stand, otherwise corrects it in place and returns false. With
// limits 100 to 600, 50 becomes 100 and 700 becomes 600; with the list 200, 300 a value of 250
// becomes the default, not the nearest item.
bool kx_scanner::check_int_setting(const std::string& name, int& value) {
  std::vector<std::string> values;
  std::string def;
  bool is_range = false;
  get_setting_range(name, values, def, is_range);
  if (values.empty()) return true;
  if (!is_range) {
    for (const std::string& v : values) {
      if (atoi(v.c_str()) == value) return true;
    }
    value = atoi(def.c_str());
    return false;
  }
  // A range with only one of its bounds cannot be clamped against, so the default is used.
  if (values.size() != 2) {
    value = atoi(def.c_str());
    return false;
  }
  const int lo = atoi(values[0].c_str());
  const int hi = atoi(values[1].c_str());
  if (value >= lo && value <= hi) return true;
  value = value < lo ? lo : hi;
  return false;
}

bool kx_scanner::check_float_setting(const std::string& name, double& value) {
  std::vector<std::string> values;
  std::string def;
  bool is_range = false;
  get_setting_range(name, values, def, is_range);
  if (values.empty()) return true;
  if (!is_range) {
    for (const std::string& v : values) {
      if (std::fabs(atof(v.c_str()) - value) < 1e-6) return true;
    }
    value = atof(def.c_str());
    return false;
  }
  if (values.size() != 2) {
    value = atof(def.c_str());
    return false;
  }
  const double lo = atof(values[0].c_str());
  const double hi = atof(values[1].c_str());
  if (value >= lo && value <= hi) return true;
  // A NaN fails both comparisons and ends up at the upper bound.
  value = value < lo ? lo : hi;
  return false;
}

bool kx_scanner::check_string_setting(const std::string& name, std::string& value) {
  std::vector<std::string> values;
  std::string def;
  bool is_range = false;
  get_setting_range(name, values, def, is_range);
  if (values.empty()) return true;
  // Ids in the range were already turned into text by get_setting_range, so the value has to match
  // the current language's wording byte for byte.
  if (std::find(values.begin(), values.end(), value) != values.end()) return true;
  value = def;
  return false;
}

// Only tests the pair and changes neither value; the caller decides which of the two gives way.
bool kx_scanner::is_resolution_paper_compatible(int dpi, int paper_code) {
  if (dpi == 600 && paper::is_max_size(paper_code)) {
    log_printf(LOG_LEVEL_WARNING, "resolution '%d' is in-compatible with paper '%s'\n", 600,
               paper_text_of(paper_code).c_str());
    return false;
  }
  return true;
}

// Reads text that need not be terminated: the bound is *len if positive, otherwise the option's
// "size". With neither, the bound is 0 and the result is empty, so the buffer is not touched.
std::string kx_scanner::read_text_value(const std::string& name, const void* data, const int* len) {
  if (!data) return std::string();
  size_t bound = 0;
  if (len && *len > 0) {
    bound = static_cast<size_t>(*len);
  } else {
    option_guard guard(option_lock_);
    const auto option = setting_jsn_.is_object() ? setting_jsn_.find(name) : setting_jsn_.end();
    if (option != setting_jsn_.end() && option->contains("size") && (*option)["size"].is_number_integer()) {
      bound = static_cast<size_t>(std::max(0, (*option)["size"].get<int>()));
    }
  }
  const char* text = static_cast<const char*>(data);
  return std::string(text, strnlen(text, bound));
}

void kx_scanner::write_text_value(const std::string& name, void* data, const int* len,
                                  const std::string& text) {
  if (!data) return;
  // The buffer holds at least the option's size, whatever count came with it.
  size_t room = len && *len > 0 ? static_cast<size_t>(*len) : 0;
  {
    option_guard guard(option_lock_);
    const auto option = setting_jsn_.is_object() ? setting_jsn_.find(name) : setting_jsn_.end();
    if (option != setting_jsn_.end() && option->contains("size") && (*option)["size"].is_number_integer()) {
      room = std::max(room, static_cast<size_t>(std::max(0, (*option)["size"].get<int>())));
    }
  }
  if (room == 0) return;
  // One byte is kept for the terminator, so a 10-byte text in a room of 8 is cut to 7 bytes plus
  // the zero. The caller gets no sign of the cut.
  const size_t n = std::min(text.size(), room - 1);
  memcpy(data, text.data(), n);
  static_cast<char*>(data)[n] = 0;
}
