// A device's scheme store: its schemes, the global member, loading and saving its file.
#include "scanner_cfg.h"

#include <cstdio>

#include "scheme_base64.h"
#include "scheme_file_io.h"
#include "scheme_hex.h"
#include "scheme_version.h"

namespace gb {

namespace {

// Keeps one device's named schemes in memory and turns them into file text and back. load_file
// hands a file's content to load_mem, which rebuilds the list, the default scheme and the global
// object; to_text is the reverse, and save writes its Base64 form. The default scheme is held
// apart from list_, while "cur" in the global object is a position in list_, so removing an entry
// has to move it along. The store owns one reference to a scheme it holds; get_scheme adds another
// for its caller.
const char* global_key = "global";
const char* error_file = "err_cfg.txt";

// A scheme name a person could have given: not empty, not the name of the
// global member, no control characters.
bool valid_scheme_name(const std::string& name) {
  // A scheme called like the global member would be ambiguous to callers, so that name is refused
  // here as well as in add_scheme and rename_scheme.
  if (name.empty() || name == global_key) return false;
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

void log_refused_scheme(const std::string& key, const char* why) {
  // The key comes straight from the file, so it is cut to 64 bytes and stripped of anything but
  // printable ASCII before it reaches the log.
  std::string shown = key.substr(0, 64);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  std::fprintf(stderr, "scheme: member \"%s\" refused: %s\n", shown.c_str(), why);
}

// A "cur" of -1 means that no listed scheme is selected.
std::string new_global_text() {
  return std::string("{\"ver\":\"") + scheme_version_text() + "\",\"cur\":-1}";
}

}  // namespace

scanner_cfg::scanner_cfg(store_form form) : form_(form), global_(new json(new_global_text())) {
  // The option table has to exist before new_scheme_object runs, because that method picks the
  // scheme's constructor by it.
  if (form_ == store_form::base64_members) option_table_ = new json("{}");
  default_ = new_scheme_object();
  default_->set_scheme_name(default_scheme_title);
}

scanner_cfg::~scanner_cfg() {
  // Only the store's own references are dropped here; a caller still holding a scheme has to
  // release its own.
  for (auto& entry : list_) entry.scheme->release();
  default_->release();
  global_->release();
  if (option_table_) option_table_->release();
}

std::string scanner_cfg::default_scheme_name() { return default_scheme_title; }

sane_config_schm* scanner_cfg::new_scheme_object() {
  return option_table_ ? new sane_config_schm(option_table_) : new sane_config_schm();
}

sane_config_schm* scanner_cfg::create_scheme() { return new_scheme_object(); }

int scanner_cfg::current_index() const {
  // A missing, non-numeric or out-of-range "cur" reads as -1: with two entries, 1 is the last
  // valid position and 2 already gives -1.
  const cJSON* cur = cjson::member(global_->root(), "cur");
  if (!cur || !cJSON_IsNumber(cur)) return -1;
  int index = cur->valueint;
  return index >= 0 && static_cast<size_t>(index) < list_.size() ? index : -1;
}

int scanner_cfg::load_file(const char* path) {
  std::string file(path ? path : "");
  // The folder is set before loading so that an error file lands beside the
  // file read, never in the process's current folder.
  std::string folder = folder_of(file);
  if (!folder.empty()) folder_ = folder;
  std::string content;
  if (!file.empty() && file[0] == '/' && read_whole_file(file, content)) load_mem(content, true);
  // The stem is set after load_mem because clear() empties it. "/a/b/dev.cfg" gives the folder
  // "/a/b/" and the stem "dev"; only the last dot counts, so "x.y.cfg" gives "x.y".
  std::string name = file.substr(folder.size());
  size_t dot = name.rfind('.');
  stem_ = dot == std::string::npos ? name : name.substr(0, dot);
  return 0;
}

void scanner_cfg::write_error_file(const std::string& text) const {
  // Without an absolute folder the error file would land in the process's current folder, so
  // nothing is written then.
  if (form_ != store_form::nested || folder_.empty() || folder_[0] != '/') return;
  write_file_atomic(folder_ + error_file, text);
}

int scanner_cfg::load_mem(const std::string& text, bool is_base64) {
  // Decoding cannot fail, so damaged Base64 shows up only as text that does not parse below.
  std::string plain = is_base64 ? base64().decode(text) : text;
  cJSON* doc = cjson::parse(plain);
  if (!doc) {
    write_error_file(plain);
    return scheme_err_invalid;
  }
  // The old content is dropped only once the new text has parsed; default_ stays until its
  // replacement is known further down.
  clear();
  bool has_global = false;
  // Array elements have no key: only the members of an object name schemes.
  for (const cJSON* m = cJSON_IsObject(doc) ? doc->child : nullptr; m; m = m->next) {
    std::string key = m->string ? m->string : "";
    if (key == global_key) {
      // Only an object can hold "ver" and "cur"; anything else counts as missing.
      if (cJSON_IsObject(m) && global_->attach_text(cjson::print(m))) has_global = true;
      continue;
    }
    std::string values;
    // The Base64 form also accepts a scheme written as a nested object; in the nested form a
    // string leaves values empty and is refused below.
    if (form_ == store_form::base64_members && cJSON_IsString(m))
      values = base64().decode(m->valuestring ? m->valuestring : "");
    else if (cJSON_IsObject(m))
      values = cjson::print(m);
    // Member keys are the hex of the scheme names. A key that does not start with a hex pair
    // decodes to an empty name and is refused.
    std::string name = from_hex(key);
    if (!valid_scheme_name(name)) {
      log_refused_scheme(key, "not a valid scheme name");
      continue;
    }
    // A scheme is a set of option values: only an object is one.
    cJSON* parsed = values.empty() ? nullptr : cjson::parse(values);
    // This parse only checks the kind of value; the scheme parses the text again for itself.
    const bool is_object = parsed && cJSON_IsObject(parsed);
    cJSON_Delete(parsed);
    if (!is_object) {
      log_refused_scheme(key, "the scheme is not an object");
      continue;
    }
    sane_config_schm* scheme = new_scheme_object();
    if (!scheme->load_mem(values, false)) {
      scheme->release();
      continue;
    }
    scheme->set_scheme_name(name.c_str());
    // The reference from creation passes to the list, so there is no add_ref here, unlike in
    // add_scheme.
    list_.push_back({name, scheme, false});
  }
  cJSON_Delete(doc);
  if (!has_global) global_->attach_text(new_global_text());

  default_->release();
  default_ = nullptr;
  // The default scheme was read like any other. Its entry's reference moves to default_, which is
  // why erasing the entry releases nothing.
  for (auto it = list_.begin(); it != list_.end(); ++it) {
    if (it->key() == default_scheme_title) {
      default_ = it->scheme;
      list_.erase(it);
      break;
    }
  }
  if (!default_) default_ = new_scheme_object();
  default_->set_scheme_name(default_scheme_title);
  return 0;
}

int scanner_cfg::save(const char* path) {
  // Without a path the file goes back to the folder and stem that load_file recorded, with the
  // ending ".cfg".
  if (!path && folder_.empty() && stem_.empty()) return scheme_err_invalid;
  std::string target = path ? path : folder_ + stem_ + ".cfg";
  if (target.empty() || target[0] != '/') return scheme_err_invalid;
  return write_file_atomic(target, to_text(true));
}

std::string scanner_cfg::to_text(bool is_base64) {
  std::string ver;
  if (!global_->get_string("ver", ver) || ver.empty()) global_->set_string("ver", scheme_version_text());
  // A position that no longer matches an entry is written as -1 rather than carried into the file.
  if (current_index() < 0) global_->set_int("cur", -1);

  // The nested form inserts the values' JSON as it is. Base64 text needs no JSON escaping, so
  // plain quotes around it are enough; the same holds for the hex keys below.
  auto member_text = [this](sane_config_schm* scheme) {
    std::string values = scheme->values_text();
    if (form_ == store_form::nested) return values;
    return "\"" + base64().encode(values) + "\"";
  };
  std::string text = "{\"global\":" + global_->to_text();
  for (const auto& entry : list_) text += ",\"" + to_hex(entry.key()) + "\":" + member_text(entry.scheme);
  // The default scheme is written last so that load_mem can lift it out of the list without
  // shifting the positions "cur" refers to.
  text += ",\"" + to_hex(std::string(default_scheme_title)) + "\":" + member_text(default_) + "}";
  return is_base64 ? base64().encode(text) : text;
}

// The folder and the default scheme are kept; the file stem is not, so load_file has to set it
// after loading.
void scanner_cfg::clear() {
  global_->set_string("ver", scheme_version_text());
  global_->set_int("cur", -1);
  for (auto& entry : list_) entry.scheme->release();
  list_.clear();
  stem_.clear();
}

// Compares with key(), so an entry that follows its scheme counts under the scheme's present name.
// The default scheme is not in the list and is not looked at.
bool scanner_cfg::listed(const std::string& name) const {
  for (const auto& entry : list_)
    if (entry.key() == name) return true;
  return false;
}

std::string scanner_cfg::shown_default_name() const {
  return translate_ ? translate_(default_scheme_title) : default_scheme_title;
}

bool scanner_cfg::add_scheme(sane_config_schm* scheme, const char* name, bool follow) {
  std::string key = name ? name : scheme->get_scheme_name();
  if (key.empty() || key == global_key || listed(key)) return false;
  scheme->set_scheme_name(key.c_str());
  // The store takes a reference of its own; the caller keeps the one it had and still has to
  // release it.
  scheme->add_ref();
  list_.push_back({key, scheme, follow});
  return true;
}

bool scanner_cfg::remove_scheme(const char* name) {
  if (!name) return false;
  for (size_t i = 0; i < list_.size(); ++i) {
    if (list_[i].key() != name) continue;
    list_[i].scheme->release();
    list_.erase(list_.begin() + static_cast<long>(i));
    // "cur" is read raw because the entry is already gone: with three entries, "cur" 2 and entry 0
    // removed, current_index() would check 2 against a size of 2 and lose the selection. Here 2
    // becomes 1, and removing the selected entry itself gives -1.
    const cJSON* cur_item = cjson::member(global_->root(), "cur");
    int cur = cur_item && cJSON_IsNumber(cur_item) ? cur_item->valueint : -1;
    if (static_cast<int>(i) == cur)
      global_->set_int("cur", -1);
    else if (static_cast<int>(i) < cur)
      global_->set_int("cur", cur - 1);
    return true;
  }
  return false;
}

void scanner_cfg::remove_all_schemes() {
  for (auto& entry : list_) entry.scheme->release();
  list_.clear();
  // The SANE library's store keeps its default scheme as it is.
  if (form_ == store_form::nested) default_->remove_config(nullptr);
}

// A null or unlisted name, the default scheme's included, sets -1, which get_scheme then resolves
// by store form. The result is true either way.
bool scanner_cfg::select_scheme(const char* name) {
  int index = -1;
  for (size_t i = 0; name && i < list_.size(); ++i) {
    if (list_[i].key() == name) {
      index = static_cast<int>(i);
      break;
    }
  }
  global_->set_int("cur", index);
  return true;
}

sane_config_schm* scanner_cfg::get_scheme(const char* name) {
  sane_config_schm* found = nullptr;
  if (name && *name) {
    if (default_scheme_name() == name) {
      found = default_;
    } else {
      for (const auto& entry : list_) {
        if (entry.key() == name) {
          found = entry.scheme;
          break;
        }
      }
    }
  } else {
    // An empty name asks for the current scheme. With nothing selected the nested form falls back
    // to the default scheme, while the Base64 form returns null.
    int index = current_index();
    if (index >= 0)
      found = list_[static_cast<size_t>(index)].scheme;
    else if (form_ == store_form::nested)
      found = default_;
  }
  if (found) found->add_ref();
  return found;
}

std::string scanner_cfg::get_current_scheme_name() {
  int index = current_index();
  if (index >= 0) return list_[static_cast<size_t>(index)].key();
  return form_ == store_form::nested ? default_scheme_title : shown_default_name();
}

void scanner_cfg::get_all_schemes(std::vector<std::string>& names) {
  // Names are appended to what the vector holds, the default first. In a vector that was empty,
  // list position i is therefore found at i + 1.
  const char* source = form_ == store_form::nested ? "default_setting" : default_scheme_title;
  names.push_back(translate_ ? translate_(source) : source);
  for (const auto& entry : list_) names.push_back(entry.key());
}

void scanner_cfg::record_default(int number, const char* name, const char* title, int type, const void* data,
                                 size_t length) {
  if (!option_table_) return;
  std::string key(name);
  // member() takes the key whole, whereas the path methods would split an option name at "/".
  // Option 7 called "mode" with the single byte 0x01 gives "7" -> "mode", "mode_id" -> 7 and
  // "mode_val" -> "01".
  cjson::make_string(option_table_->member(std::to_string(number).c_str(), true), name);
  cjson::make_int(option_table_->member((key + "_id").c_str(), true), number);
  cjson::make_string(option_table_->member((key + "_val").c_str(), true), to_hex(data, length).c_str());
  cjson::make_int(option_table_->member((key + "_type").c_str(), true), type);
  cjson::make_string(option_table_->member((key + "_title").c_str(), true), title ? title : "");
}

int scanner_cfg::option_type(const char* name) const {
  const cJSON* m = option_table_ ? cjson::member(option_table_->root(), (std::string(name) + "_type").c_str()) : nullptr;
  return m && cJSON_IsNumber(m) ? m->valueint : -1;
}

std::string scanner_cfg::option_title(const char* name) const {
  const cJSON* m = option_table_ ? cjson::member(option_table_->root(), (std::string(name) + "_title").c_str()) : nullptr;
  return m && cJSON_IsString(m) && m->valuestring ? m->valuestring : "";
}

}  // namespace gb

namespace gb {

sane_config_schm* scanner_cfg::new_scheme() {
  // The smallest free number is taken: with "-1" and "-3" in use after the shown default name, the
  // new scheme ends in "-2".
  std::string base = shown_default_name() + "-";
  int n = 1;
  while (listed(base + std::to_string(n))) ++n;
  sane_config_schm* scheme = new_scheme_object();
  std::string name = base + std::to_string(n);
  scheme->set_scheme_name(name.c_str());
  // The null name makes the entry take the name just set. add_scheme adds the store's reference,
  // so the one from creation is left for the caller.
  add_scheme(scheme, nullptr, true);
  select_scheme(name.c_str());
  return scheme;
}

std::string scanner_cfg::auto_name(sane_config_schm* scheme, const translator& shown, bool rename) {
  auto show = [&shown](const std::string& text) { return shown ? shown(text) : text; };
  std::string name;
  int parts = 0;
  std::string option, bytes;
  for (bool more = scheme->first_config(option, bytes); more && parts < 4; more = scheme->next_config(option, bytes)) {
    // is_option_data cuts the key it is given, so it works on a copy. Extra data is skipped and
    // does not count towards the four parts.
    std::string bare = option;
    if (sane_config_schm::is_option_data(bare)) continue;
    if (parts++) name += "+";
    name += show(option_title(option.c_str())) + "(" +
            show(sane_config_schm::value_as_text(option_type(option.c_str()), bytes)) + ")";
  }
  if (name.empty()) name = show(default_scheme_title);
  // With "A" and "A(1)" listed, the result is "A(2)".
  if (listed(name)) {
    int n = 1;
    while (listed(name + "(" + std::to_string(n) + ")")) ++n;
    name += "(" + std::to_string(n) + ")";
  }
  // An entry that follows this scheme shows the new name at once through key().
  if (rename) scheme->set_scheme_name(name.c_str());
  return name;
}

bool scanner_cfg::rename_scheme(const char* old_name, const char* new_name) {
  if (!old_name || !new_name) return false;
  std::string to(new_name);
  if (to.empty() || to == global_key || listed(to)) return false;
  for (auto& entry : list_) {
    if (entry.key() != old_name) continue;
    entry.name = to;
    // The entry now has a name of its own, so a later change of the scheme's name no longer
    // reaches it. Its position is unchanged, and "cur" stays valid.
    entry.follows = false;
    entry.scheme->set_scheme_name(new_name);
    return true;
  }
  return false;
}

}  // namespace gb
