// Reading the driver's option texts: "\"name\":{...}" with a cJSON object.
#pragma once

#include <cjson/cJSON.h>

#include <memory>
#include <string>

struct cjson_deleter {
  void operator()(cJSON* item) const { cJSON_Delete(item); }
};
using cjson_ptr = std::unique_ptr<cJSON, cjson_deleter>;

// Splits the driver's text of an option into its quoted name and its parsed
// object; null when the text does not hold one.
cjson_ptr parse_option_text(const char* text, std::string* name);

// The member at a "/"-separated path of exact names; the root for "".
const cJSON* json_find(const cJSON* root, const std::string& path);

// A title or description: a number other than -1 is a string id of lang, a
// string is its text, anything else is empty.
std::string json_key_text(const cJSON* item);

// The value text of an item: "true", "false", "null", "%d" of a number when
// integer is asked for, else "%f", a string's text, an array's or object's
// JSON.
std::string json_value_text(const cJSON* item, bool integer);

// Values of string options: a text "<n>.<zeros>" is a string id of lang and
// becomes its text; other texts stay.
std::string string_id_text(const std::string& text);

// The string-id rule on its own: true with the id for "<n>" followed by a
// point and zero or more "0" digits.
bool text_is_string_id(const std::string& text, int* id);

// Integer and real readings of a number item; 0 for anything else.
int json_int(const cJSON* item);
double json_real(const cJSON* item);

// A real value as SANE_Fixed, truncated toward zero.
int to_fixed(double value);
