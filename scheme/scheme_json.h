// A JSON document over cJSON, addressed by "/"-separated member paths.
#pragma once

#include <string>

#include <cjson/cJSON.h>

#include "scheme_refer.h"

namespace gb {

class json : public refer {
 public:
  json();
  // The root is the parse of the text; none when it does not parse.
  explicit json(const std::string& text);

  // Replaces the tree by the parse of the text; false (and no root) when it does not parse.
  bool attach_text(const std::string& text);

  // Components are split at "/", empty ones dropped; only object members are
  // matched. With create, missing members are appended as empty objects.
  // parent, when given, receives the item the member is linked into.
  cJSON* find(const char* path, bool create, cJSON** parent = nullptr);

  bool get_string(const char* path, std::string& out);
  // A new document (one reference for the caller) holding a copy of the member.
  bool get_object(const char* path, json** out);
  // A null path appends to an array root (made when there is no root) and
  // answers whether the root is an array.
  bool set_string(const char* path, const std::string& text);
  bool set_int(const char* path, int value);
  bool remove(const char* path);

  // The root's member with exactly this key, never split at "/" (option names
  // come from files). With create a missing root becomes an object and a
  // missing member an empty object.
  cJSON* member(const char* key, bool create);
  bool remove_member(const char* key);

  // Member iteration over the root; a remove of the current member keeps it in step.
  bool first_child(std::string& value, std::string* key = nullptr);
  bool next_child(std::string& value, std::string* key = nullptr);

  // The root printed without white space; empty without root.
  std::string to_text() const;
  static std::string value_text(const cJSON* item, bool numbers_as_int);

  cJSON* root() const { return root_; }
  bool root_is_array() const { return root_is_array_; }

 protected:
  ~json() override;

 private:
  void set_root(cJSON* root);
  bool report_cursor(std::string& value, std::string* key);
  void remove_item(cJSON* parent, cJSON* item);

  cJSON* root_ = nullptr;
  cJSON* cursor_ = nullptr;
  // Never part of the tree: after the removal of the root's first member
  // during an iteration the cursor stands here and "next" holds the new first member.
  cJSON detached_{};
  bool root_is_array_ = false;
};

// Small helpers on cJSON items shared by the scheme classes.
namespace cjson {
// The member with exactly this key among an object's members, or none.
cJSON* member(const cJSON* object, const char* key);
// Makes the item a string or a number in place; the item keeps its key and links.
void make_string(cJSON* item, const char* text);
void make_int(cJSON* item, int value);
// The member with this key, appended as an empty object when missing.
cJSON* member_or_add(cJSON* object, const char* key);
// Printed unformatted and parsed again: a deep copy that keeps member order.
cJSON* reparse(const cJSON* item);
std::string print(const cJSON* item);
cJSON* parse(const std::string& text);
}  // namespace cjson

}  // namespace gb
