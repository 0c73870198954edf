// One named scheme: option values and defaults, an editing session, and its text form.
#include "sane_config_schm.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "scheme_base64.h"
#include "scheme_hex.h"
#include "scheme_version.h"

namespace gb {

namespace {

// Keeps a scheme's values as hex strings in a JSON object, with an option's extra data beside it
// under the name plus "_data". config_changed drops a value equal to its default, and get_config
// falls back to the default for an absent one. Defaults come from the shared option table if there
// is one, otherwise from defaults_ and option_map_. begin_setting moves the current values to
// backup_ and edits go to a new values_; end_setting keeps one of the two and releases the other.
const char* data_suffix = "_data";

// Leaves out untouched when the member is missing or not a string.
bool string_member(const json* doc, const std::string& key, std::string& out) {
  const cJSON* m = doc ? cjson::member(doc->root(), key.c_str()) : nullptr;
  if (!m || !cJSON_IsString(m)) return false;
  out = m->valuestring ? m->valuestring : "";
  return true;
}

}  // namespace

sane_config_schm::sane_config_schm() : values_(new json("{}")), defaults_(new json()) {}

sane_config_schm::sane_config_schm(json* option_table) : sane_config_schm() {
  option_table_ = option_table;
  if (option_table_) option_table_->add_ref();
}

sane_config_schm::~sane_config_schm() {
  values_->release();
  if (backup_) backup_->release();
  defaults_->release();
  if (option_table_) option_table_->release();
}

// With a table the default of "resolution" is its member "resolution_val", and values given to
// set_default_value are not consulted.
bool sane_config_schm::default_of(const char* name, std::string& hex) const {
  if (option_table_) return string_member(option_table_, std::string(name) + "_val", hex);
  return string_member(defaults_, name, hex);
}

bool sane_config_schm::name_of(int number, std::string& name) const {
  if (option_table_) return string_member(option_table_, std::to_string(number), name);
  auto it = option_map_.find(number);
  if (it == option_map_.end()) return false;
  name = it->second;
  return true;
}

int sane_config_schm::option_number(const char* name) const {
  const cJSON* id = option_table_ ? cjson::member(option_table_->root(), (std::string(name) + "_id").c_str()) : nullptr;
  return id && cJSON_IsNumber(id) ? id->valueint : -1;
}

void sane_config_schm::put(const std::string& key, const std::string& hex) {
  if (cJSON* m = values_->member(key.c_str(), true)) cjson::make_string(m, hex.c_str());
}

void sane_config_schm::set_default_value(int number, const char* name, const void* data, size_t length) {
  option_map_[number] = name;
  if (cJSON* m = defaults_->member(name, true)) cjson::make_string(m, to_hex(data, length).c_str());
}

void sane_config_schm::copy_default_value(sane_config_schm* other) {
  if (!other) return;
  option_map_ = other->option_map_;
  defaults_->attach_text(other->defaults_->to_text());
}

void sane_config_schm::config_changed(int number, const void* data, size_t length, bool is_extra) {
  std::string name;
  if (name_of(number, name)) config_changed(name.c_str(), data, length, is_extra);
}

void sane_config_schm::config_changed(const char* name, const void* data, size_t length, bool is_extra) {
  std::string hex = to_hex(data, length);
  std::string key(name);
  if (is_extra) {
    put(key + data_suffix, hex);
    return;
  }
  // An option without a default leaves def empty, so a value of at least one byte is kept. Going
  // back to the default removes the extra data as well, which would otherwise stay behind without
  // its value.
  std::string def;
  default_of(name, def);
  if (hex == def) {
    values_->remove_member(key.c_str());
    values_->remove_member((key + data_suffix).c_str());
  } else {
    put(key, hex);
  }
}

// Unlike config_changed, this stores a value even when it equals the default.
void sane_config_schm::set_config(const char* name, const void* data, size_t length, bool is_extra) {
  std::string key(name);
  if (is_extra) key += data_suffix;
  put(key, to_hex(data, length));
}

bool sane_config_schm::get_config(const char* name, std::string& bytes) {
  std::string hex;
  if (!string_member(values_, name, hex) && !default_of(name, hex)) return false;
  bytes = from_hex(hex);
  return true;
}

bool sane_config_schm::report(bool found, std::string& key, const std::string& value, std::string& name,
                              std::string& bytes) {
  if (!found) return false;
  name = key;
  bytes = from_hex(value);
  return true;
}

bool sane_config_schm::first_config(std::string& name, std::string& bytes) {
  std::string key, value;
  bool found = values_->first_child(value, &key);
  return report(found, key, value, name, bytes);
}

// next_child is given no position, so values_ holds it: a scheme supports one walk at a time,
// begun by first_config.
bool sane_config_schm::next_config(std::string& name, std::string& bytes) {
  std::string key, value;
  bool found = values_->next_child(value, &key);
  return report(found, key, value, name, bytes);
}

void sane_config_schm::remove_config(const char* name) {
  if (name)
    values_->remove_member(name);
  else
    values_->attach_text("{}");
}

// values_ hands its reference over to backup_. With restore the new set stays empty, so options
// read as their defaults. A second call before end_setting releases the older backup, and
// cancelling then returns to the values present at the second call.
void sane_config_schm::begin_setting(bool restore) {
  if (backup_) backup_->release();
  backup_ = values_;
  editing_ = true;
  values_ = new json();
  if (!restore && backup_->root()) values_->attach_text(backup_->to_text());
}

void sane_config_schm::end_setting(bool cancel) {
  if (editing_ && backup_) {
    if (cancel) {
      values_->release();
      values_ = backup_;
    } else {
      backup_->release();
    }
  }
  backup_ = nullptr;
  editing_ = false;
}

// Order does not matter. Matched members leave the map, so what remains at the end exists only in
// b; without that test a subset would pass as equal.
bool sane_config_schm::same_members(const json* a, const json* b) {
  std::unordered_map<std::string, std::string> theirs;
  const cJSON* o = b->root();
  for (const cJSON* c = o ? o->child : nullptr; c; c = c->next)
    theirs[c->string ? c->string : ""] = json::value_text(c, false);
  const cJSON* mine = a->root();
  for (const cJSON* c = mine ? mine->child : nullptr; c; c = c->next) {
    auto it = theirs.find(c->string ? c->string : "");
    if (it == theirs.end() || it->second != json::value_text(c, false)) return false;
    theirs.erase(it);
  }
  return theirs.empty();
}

bool sane_config_schm::is_equal(sane_config_schm* other) { return same_members(values_, other->values_); }

sane_config_schm* sane_config_schm::copy() const {
  auto* twin = new sane_config_schm(option_table_);
  twin->name_ = name_;
  twin->values_->attach_text(values_->to_text());
  twin->defaults_->attach_text(defaults_->to_text());
  twin->option_map_ = option_map_;
  return twin;
}

// count receives the number of stored members, extra data included, not the number of changes.
// Outside an editing session the result is false.
bool sane_config_schm::has_changes(int* count) const {
  if (count) {
    const cJSON* root = values_->root();
    *count = !root ? 0 : (cJSON_IsObject(root) || cJSON_IsArray(root)) ? cJSON_GetArraySize(root) : -1;
  }
  return backup_ && !same_members(values_, backup_);
}

// Numbers use at most the first four bytes, and missing ones count as zero. Type 2 counts in
// 65536ths: 98304 gives "1.500000".
std::string sane_config_schm::value_as_text(int type, const std::string& bytes) {
  int32_t v = 0;
  std::memcpy(&v, bytes.data(), std::min(bytes.size(), sizeof v));
  char buf[64];
  switch (type) {
    case 0:
      return v == 1 ? "true" : "false";
    case 1:
      return std::to_string(v);
    case 2:
      std::snprintf(buf, sizeof buf, "%f", v / 65536.0);
      return buf;
    default:
      return bytes;
  }
}

bool sane_config_schm::load_mem(const std::string& text, bool is_base64) {
  std::string plain = is_base64 ? base64().decode(text) : text;
  // Loading ends an open session, so a later end_setting(true) finds no backup and leaves the
  // loaded values in place.
  if (backup_) backup_->release();
  backup_ = nullptr;
  editing_ = false;
  return values_->attach_text(plain);
}

std::string sane_config_schm::to_text(bool is_base64, bool set_version) {
  // This goes into values_ before the text is made, so "ver" stays in the scheme afterwards and
  // is_equal compares it too.
  if (set_version) put("ver", scheme_version_text());
  std::string text = values_->to_text();
  return is_base64 ? base64().encode(text) : text;
}

std::string sane_config_schm::values_text() const {
  std::string text = values_->to_text();
  return text.empty() ? "{}" : text;
}

// Cuts the suffix off key only where it ends the key: in "filter_data" it starts at 6, and 6 + 5
// is the length 11, so key becomes "filter". Otherwise key is unchanged.
bool sane_config_schm::is_option_data(std::string& key) {
  size_t at = key.find(data_suffix);
  if (at == std::string::npos || at + 5 != key.size()) return false;
  key.resize(at);
  return true;
}

}  // namespace gb
