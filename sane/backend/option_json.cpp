// Reading one option text of the driver into its name and cJSON object.
#include "option_json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lang.h"

namespace {
// Reads option texts of the form "name":{...} and turns cJSON items into texts and numbers.
// parse_option_text returns an object the caller owns, and json_find returns pointers into it that
// live only as long as it does. Titles and list values may be string ids, which json_key_text and
// string_id_text replace through lang_load_string. The item readers accept null, so the result of
// a failed lookup can be passed straight to them.
bool blank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

cjson_ptr parse_option_text(const char* text, std::string* name) {
  if (!text) return nullptr;
  const char* p = text;
  while (blank(*p)) ++p;
  if (*p != '"') return nullptr;
  const char* end = strchr(p + 1, '"');
  if (!end) return nullptr;
  // The name is written before the JSON is parsed, so it may be set even when the result is null.
  if (name) name->assign(p + 1, end);
  p = end + 1;
  while (blank(*p)) ++p;
  if (*p != ':') return nullptr;
  ++p;
  cjson_ptr object(cJSON_Parse(p));
  if (!object || !cJSON_IsObject(object.get())) return nullptr;
  return object;
}

const cJSON* json_find(const cJSON* root, const std::string& path) {
  const cJSON* item = root;
  size_t start = 0;
  // For "a/b" the first pass looks up "a" and the second "b" inside it. A missing member makes
  // item null and ends the walk.
  while (item && start < path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    item = cJSON_GetObjectItemCaseSensitive(item, path.substr(start, slash - start).c_str());
    start = slash + 1;
  }
  return item;
}

std::string json_key_text(const cJSON* item) {
  if (cJSON_IsNumber(item)) {
    const int id = json_int(item);
    if (id == -1) return std::string();
    return lang_load_string(static_cast<uint32_t>(id), nullptr, 0);
  }
  if (cJSON_IsString(item)) return item->valuestring;
  return std::string();
}

bool text_is_string_id(const std::string& text, int* id) {
  // A whole number printed with "%f" has this form too: "12.000000" gives id 12, while "12.5" is
  // no id.
  const size_t point = text.find('.');
  if (point == std::string::npos || point == 0) return false;
  for (size_t i = point + 1; i < text.size(); ++i)
    if (text[i] != '0') return false;
  const std::string whole = text.substr(0, point);
  char* end = nullptr;
  const long value = strtol(whole.c_str(), &end, 10);
  if (*end || value < INT32_MIN || value > INT32_MAX) return false;
  char back[24];
  // Printing the number back rejects spellings strtol tolerates: "007" comes back as "7" and "+5"
  // as "5", so neither is an id.
  snprintf(back, sizeof(back), "%ld", value);
  if (whole != back) return false;
  if (id) *id = static_cast<int>(value);
  return true;
}

std::string json_value_text(const cJSON* item, bool integer) {
  std::string text;
  if (cJSON_IsFalse(item)) {
    text = "false";
  } else if (cJSON_IsTrue(item)) {
    text = "true";
  } else if (cJSON_IsNull(item)) {
    text = "null";
  } else if (cJSON_IsNumber(item)) {
    char buffer[64];
    if (integer)
      snprintf(buffer, sizeof(buffer), "%d", json_int(item));
    else
      snprintf(buffer, sizeof(buffer), "%f", item->valuedouble);
    text = buffer;
  } else if (cJSON_IsString(item)) {
    text = item->valuestring;
  } else if (item) {
    char* printed = cJSON_PrintUnformatted(item);
    if (printed) text = printed;
    // The printed text comes from cJSON's allocator and has to go back through cJSON_free.
    cJSON_free(printed);
  }
  return text;
}

std::string string_id_text(const std::string& text) {
  int id = 0;
  if (!text_is_string_id(text, &id)) return text;
  return lang_load_string(static_cast<uint32_t>(id), nullptr, 0);
}

int json_int(const cJSON* item) { return cJSON_IsNumber(item) ? item->valueint : 0; }

double json_real(const cJSON* item) { return cJSON_IsNumber(item) ? item->valuedouble : 0.0; }

// 0.1 gives 6553.6 and is stored as 6553; -0.1 gives -6553.
int to_fixed(double value) { return static_cast<int>(std::trunc(value * 65536.0)); }
