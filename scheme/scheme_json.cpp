// The JSON document over cJSON, addressed by member paths.
#include "scheme_json.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace gb {

namespace cjson {

// Wraps a cJSON tree that a json object owns, addressed by "/"-separated paths or by whole root
// keys. The path setters go through find, which can create the members on the way, and make_string
// or make_int then overwrites the item in place. first_child and next_child walk the root's
// members with cursor_, which remove_item repairs so that members can be removed during a walk.
// Keys are compared exactly, and the first of several equal keys wins.
cJSON* member(const cJSON* object, const char* key) {
  if (!object || !cJSON_IsObject(object)) return nullptr;
  for (cJSON* c = object->child; c; c = c->next)
    if (c->string && std::strcmp(c->string, key) == 0) return c;
  return nullptr;
}

namespace {

void clear_value(cJSON* item) {
  if (item->child) {
    cJSON_Delete(item->child);
    item->child = nullptr;
  }
  if (item->valuestring && !(item->type & cJSON_IsReference)) cJSON_free(item->valuestring);
  item->valuestring = nullptr;
  // The flag kept here describes the item's key, not its value. The type bits are cleared so that
  // the callers can set theirs with "|=".
  item->type &= cJSON_StringIsConst;
}

}  // namespace

void make_string(cJSON* item, const char* text) {
  clear_value(item);
  size_t n = std::strlen(text);
  // The copy comes from cJSON's allocator because cJSON frees it later.
  auto* copy = static_cast<char*>(cJSON_malloc(n + 1));
  std::memcpy(copy, text, n + 1);
  item->valuestring = copy;
  item->type |= cJSON_String;
  item->valueint = 0;
  item->valuedouble = 0;
}

void make_int(cJSON* item, int value) {
  clear_value(item);
  item->type |= cJSON_Number;
  // Both number fields are set because readers differ: current_index uses valueint, the "%f" text
  // uses valuedouble.
  item->valueint = value;
  item->valuedouble = value;
}

cJSON* member_or_add(cJSON* object, const char* key) {
  cJSON* m = member(object, key);
  if (m || !cJSON_IsObject(object)) return m;
  // A new member starts as an empty object, so a longer path can go on into it; at the end of a
  // path the setter replaces it.
  m = cJSON_CreateObject();
  cJSON_AddItemToObject(object, key, m);
  return m;
}

std::string print(const cJSON* item) {
  if (!item) return {};
  char* text = cJSON_PrintUnformatted(item);
  if (!text) return {};
  std::string out(text);
  cJSON_free(text);
  return out;
}

cJSON* parse(const std::string& text) { return cJSON_ParseWithLength(text.data(), text.size()); }

// Printing and parsing again gives an independent deep copy that the caller has to delete.
cJSON* reparse(const cJSON* item) {
  if (!item) return nullptr;
  return parse(print(item));
}

}  // namespace cjson

namespace {

// Empty parts are dropped: "/a//b/" gives "a" and "b".
std::vector<std::string> split_path(const char* path) {
  std::vector<std::string> parts;
  if (!path) return parts;
  std::string cur;
  for (const char* p = path; *p; ++p) {
    if (*p == '/') {
      if (!cur.empty()) parts.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += *p;
    }
  }
  if (!cur.empty()) parts.push_back(std::move(cur));
  return parts;
}

}  // namespace

json::json() = default;

json::json(const std::string& text) { set_root(cjson::parse(text)); }

json::~json() {
  if (root_) cJSON_Delete(root_);
}

// Takes ownership of the tree. The cursor is reset because it pointed into the tree just deleted.
void json::set_root(cJSON* root) {
  if (root_) cJSON_Delete(root_);
  root_ = root;
  root_is_array_ = root && cJSON_IsArray(root);
  cursor_ = nullptr;
  detached_.next = nullptr;
}

// The old document is gone even when the text does not parse; the object is then empty.
bool json::attach_text(const std::string& text) {
  set_root(cjson::parse(text));
  return root_ != nullptr;
}

cJSON* json::find(const char* path, bool create, cJSON** parent) {
  std::vector<std::string> parts = split_path(path);
  if (parts.empty()) return nullptr;
  if (!root_) {
    if (!create) return nullptr;
    set_root(cJSON_CreateObject());
  }
  cJSON* up = nullptr;
  cJSON* cur = root_;
  for (const auto& part : parts) {
    // A value that is not an object ends the path, even with create: when "a" holds a number,
    // "a/b" gives null and the number stays.
    if (!cJSON_IsObject(cur)) return nullptr;
    cJSON* next = create ? cjson::member_or_add(cur, part.c_str()) : cjson::member(cur, part.c_str());
    if (!next) return nullptr;
    up = cur;
    cur = next;
  }
  if (parent) *parent = up;
  return cur;
}

bool json::get_string(const char* path, std::string& out) {
  cJSON* item = find(path, false);
  if (!item || !cJSON_IsString(item)) return false;
  out = item->valuestring ? item->valuestring : "";
  return true;
}

bool json::get_object(const char* path, json** out) {
  cJSON* item = find(path, false);
  if (!item) return false;
  cJSON* copy = cjson::reparse(item);
  if (!copy) return false;
  auto* doc = new json();
  doc->set_root(copy);
  *out = doc;
  return true;
}

bool json::set_string(const char* path, const std::string& text) {
  // A null path appends to a root array, which is created when there is no root; with a root of
  // another kind nothing is added and the result is false.
  if (!path) {
    if (!root_) set_root(cJSON_CreateArray());
    if (root_is_array_) cJSON_AddItemToArray(root_, cJSON_CreateString(text.c_str()));
    return root_is_array_;
  }
  cJSON* item = find(path, true);
  if (!item) return false;
  cjson::make_string(item, text.c_str());
  return true;
}

bool json::set_int(const char* path, int value) {
  if (!path) {
    if (!root_) set_root(cJSON_CreateArray());
    if (root_is_array_) cJSON_AddItemToArray(root_, cJSON_CreateNumber(value));
    return root_is_array_;
  }
  cJSON* item = find(path, true);
  if (!item) return false;
  cjson::make_int(item, value);
  return true;
}

bool json::remove(const char* path) {
  if (!root_) return false;
  cJSON* parent = nullptr;
  cJSON* item = find(path, false, &parent);
  if (!item) return false;
  remove_item(parent, item);
  return true;
}

// The key is one root member's name and is not split at "/".
cJSON* json::member(const char* key, bool create) {
  if (!root_) {
    if (!create) return nullptr;
    set_root(cJSON_CreateObject());
  }
  return create ? cjson::member_or_add(root_, key) : cjson::member(root_, key);
}

bool json::remove_member(const char* key) {
  cJSON* item = cjson::member(root_, key);
  if (!item) return false;
  remove_item(root_, item);
  return true;
}

void json::remove_item(cJSON* parent, cJSON* item) {
  // Both facts are taken before detaching, which changes the links. In cJSON the first child's
  // prev points to the last one, hence the null for a first child.
  bool was_first = parent == root_ && root_->child == item;
  cJSON* before = parent->child == item ? nullptr : item->prev;
  cJSON_DetachItemViaPointer(parent, item);
  // The cursor only walks the root's members, so here the parent is the root.
  if (cursor_ == item) {
    // The cursor steps back so that next_child reaches the member after the removed one. Walking
    // a, b, c and removing b puts it on a, and c comes next. Before a first member there is
    // nothing, so detached_ stands in, with the new first member as its next.
    if (was_first) {
      cursor_ = &detached_;
      detached_.next = root_->child;
    } else {
      cursor_ = before;
    }
  } else if (cursor_ == &detached_ && detached_.next == item) {
    detached_.next = root_->child;
  }
  cJSON_Delete(item);
}

bool json::report_cursor(std::string& value, std::string* key) {
  if (!cursor_) return false;
  value = value_text(cursor_, false);
  // Array elements have no key; the caller's string is then left as it was.
  if (key && cursor_->string) *key = cursor_->string;
  return true;
}

bool json::first_child(std::string& value, std::string* key) {
  value.clear();
  cursor_ = root_ ? root_->child : nullptr;
  return report_cursor(value, key);
}

bool json::next_child(std::string& value, std::string* key) {
  value.clear();
  // After the last member the cursor is null, and further calls keep returning false until
  // first_child starts again.
  if (cursor_) cursor_ = cursor_->next;
  return report_cursor(value, key);
}

std::string json::to_text() const { return cjson::print(root_); }

std::string json::value_text(const cJSON* item, bool numbers_as_int) {
  if (!item) return {};
  char buf[64];
  // The mask removes cJSON's flag bits, which sit above the type in the same field.
  switch (item->type & 0xFF) {
    case cJSON_False:
      return "false";
    case cJSON_True:
      return "true";
    case cJSON_NULL:
      return "null";
    case cJSON_Number:
      if (numbers_as_int) {
        std::snprintf(buf, sizeof buf, "%d", item->valueint);
        return buf;
      } else {
        // "%f" of a large double can run to over 300 characters, more than buf holds, so the
        // length is measured first. The extra character is room for the terminator and is cut off
        // afterwards.
        int n = std::snprintf(nullptr, 0, "%f", item->valuedouble);
        std::string out(static_cast<size_t>(n) + 1, '\0');
        std::snprintf(out.data(), out.size(), "%f", item->valuedouble);
        out.resize(static_cast<size_t>(n));
        return out;
      }
    case cJSON_String:
      return item->valuestring ? item->valuestring : "";
    case cJSON_Array:
    case cJSON_Object:
      return cjson::print(item);
    default:
      return {};
  }
}

}  // namespace gb
