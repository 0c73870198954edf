// Option values: the actions of control_option and the value reads the
// driver object uses.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fixed_ids.h"
#include "option_json.h"
#include "option_value_text.h"
#include "sane_log.h"
#include "sane_manager.h"

namespace {
// Reads current and default option values by asking the driver for the option's JSON on each call
// and turning it into the bytes SANE expects. get_value hands the current value to a writer, which
// decides where the bytes go, and default_of returns a block of its own. Both get their JSON
// through read_json, which first turns a fixed id into a number. Reading a current value also
// refreshes the device's value cache. The public methods work under the recursive lock_.
bool is_name(uintptr_t option) { return option >= 0x10000; }
}  // namespace

// A number that matches no cached option is tried as a device information key first, so a cached
// option wins when the two overlap. Anything else goes through read_current. On false the writer
// has not been called.
bool sane_manager::get_value(kx_scanner* driver, uintptr_t option, value_writer writer,
                             void* destination) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  opened_device* device = device_of_driver(driver);
  if (!device) return false;
  std::vector<char> bytes;
  int type = -1, size = 0;
  std::string title;
  // Device information reads into a buffer that may carry the caller's input.
  const device_info* info = !is_name(option) && !cached_entry(*device, option)
                                ? device_info_key(static_cast<unsigned>(option))
                                : nullptr;
  if (info) {
    std::vector<char> buffer(static_cast<size_t>(info->size) + 4, '\0');
    // Only the copying writer has a destination of info->size bytes that may be read. For
    // get_value_copy it is the address of a pointer, which is too small to copy from.
    if (writer == copy_value_writer && destination)
      memcpy(buffer.data(), destination, static_cast<size_t>(info->size));
    int length = info->size;
    if (kx_scanner_get_parameter(driver, info->key, buffer.data(), &length, nullptr) != SCANNER_ERR_OK)
      return false;
    writer(buffer.data(), length, destination);
    return true;
  }
  if (!read_current(*device, option, &bytes, &type, &title, &size)) return false;
  writer(bytes.data(), size, destination);
  if (is_name(option))
    sane_log(0, "<--Get option(%s - %s) value: %s\n", reinterpret_cast<const char*>(option),
             title.c_str(), value_text(static_cast<SANE_Value_Type>(type), bytes.data()).c_str());
  else
    sane_log(0, "<--Get option(%d - %s) value: %s\n", static_cast<int>(option), title.c_str(),
             value_text(static_cast<SANE_Value_Type>(type), bytes.data()).c_str());
  return true;
}

// On success *bytes holds one SANE_Word, or for text a zero-padded buffer, and *size tells how
// much of it counts. The outputs may be partly set only after the type check has passed.
bool sane_manager::read_current(opened_device& device, uintptr_t option, std::vector<char>* bytes,
                                int* type, std::string* title, int* size) {
  std::string name;
  cjson_ptr object;
  if (!read_json(device, option, &name, &object)) return false;
  const cJSON* t = cJSON_GetObjectItemCaseSensitive(object.get(), "type");
  if (!cJSON_IsString(t)) return false;
  const std::string kind = t->valuestring;
  const cJSON* cur = cJSON_GetObjectItemCaseSensitive(object.get(), "cur");
  *title = json_key_text(cJSON_GetObjectItemCaseSensitive(object.get(), "title"));
  std::string text;
  bytes->assign(sizeof(SANE_Word), '\0');
  SANE_Word word = 0;
  if (kind == "int") {
    word = json_int(cur);
    *type = SANE_TYPE_INT;
    text = json_value_text(cur, true);
  } else if (kind == "bool") {
    word = cJSON_IsTrue(cur) ? 1 : 0;
    *type = SANE_TYPE_BOOL;
    text = json_value_text(cur, false);
  } else if (kind == "float") {
    // SANE_Fixed has 16 fraction bits, so 1.5 becomes the word 98304. The cache keeps the text of
    // the JSON number, not this word.
    word = to_fixed(json_real(cur));
    *type = SANE_TYPE_FIXED;
    text = json_value_text(cur, false);
  } else {
    // Every kind other than int, bool and float is returned as text, but only "string" has its
    // text passed through string_id_text.
    text = json_value_text(cur, false);
    if (kind == "string") text = string_id_text(text);
    *type = SANE_TYPE_STRING;
    const cJSON* s = cJSON_GetObjectItemCaseSensitive(object.get(), "size");
    // Takes the larger of the declared size and the text with its terminator: size 32 with "Gray"
    // gives 32, size 4 with "Gray" gives 5. The zero fill then terminates the text in either case.
    const int room = std::max(json_int(s), static_cast<int>(text.size()) + 1);
    bytes->assign(static_cast<size_t>(room), '\0');
    memcpy(bytes->data(), text.c_str(), text.size());
    *size = room;
  }
  if (*type != SANE_TYPE_STRING) {
    memcpy(bytes->data(), &word, sizeof(word));
    *size = sizeof(word);
  }
  // Stored under the name from the JSON, so a read by number and one by name refresh the same
  // cache entry.
  device.values.put(name, kind, text);
  return true;
}

// A fixed id is resolved through cached entries alone; one without an entry fails here and never
// reaches the driver.
bool sane_manager::read_json(opened_device& device, uintptr_t option, std::string* name,
                             cjson_ptr* object) {
  // The driver knows numbers and names, not fixed ids.
  if (!is_name(option) && option >= 0x8800) {
    option_entry* e = cached_entry(device, option);
    if (!e) return false;
    option = static_cast<uintptr_t>(e->number);
  }
  return read_option_json(device, option, name, object, nullptr);
}

// For device information the destination is input as well as output, so the caller must have it
// initialised over the whole size of the key.
bool sane_manager::get_value_into(SANE_Handle handle, uintptr_t option, void* destination) {
  return get_value(to_driver_handle(handle), option, copy_value_writer, destination);
}

// Null when the value can't be read; otherwise the block that the writer stored.
void* sane_manager::get_value_copy(SANE_Handle handle, uintptr_t option) {
  void* block = nullptr;
  if (!get_value(to_driver_handle(handle), option, allocate_value_writer, &block)) return nullptr;
  return block;
}

// For an unknown handle this returns null and leaves *size and *automatic untouched.
void* sane_manager::get_default(SANE_Handle handle, uintptr_t option, int* size, bool log,
                                bool* automatic) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  opened_device* device = device_of(handle);
  if (!device) return nullptr;
  return default_of(*device, option, size, log, automatic);
}

// Blocks made here come from calloc and pass to the caller. `size` and `automatic` may be null,
// and `log` controls only the lines that report a default value.
void* sane_manager::default_of(opened_device& device, uintptr_t option, int* size, bool log,
                               bool* automatic) {
  std::string name;
  cjson_ptr object;
  int length = 0;
  if (!read_json(device, option, &name, &object)) {
    // An option the driver can't describe counts as automatic, and its default comes from the
    // added options if it is one of them.
    if (automatic) *automatic = true;
    if (!device.added) return nullptr;
    added_option* a = is_name(option) ? device.added->find(reinterpret_cast<const char*>(option))
                                      : device.added->find(static_cast<int>(option));
    if (!a) return nullptr;
    if (size) *size = a->record->d.size;
    return device.added->default_value(a->number);
  }
  const std::string title = json_key_text(cJSON_GetObjectItemCaseSensitive(object.get(), "title"));
  // Used for the log only; an option asked for by name is logged as 0.
  const int number = is_name(option) ? 0 : static_cast<int>(option);
  const cJSON* autojson = cJSON_GetObjectItemCaseSensitive(object.get(), "auto");
  // A missing "auto", or one that isn't a bool, counts as automatic.
  if (automatic) *automatic = cJSON_IsBool(autojson) ? cJSON_IsTrue(autojson) : true;
  const cJSON* t = cJSON_GetObjectItemCaseSensitive(object.get(), "type");
  const std::string kind = cJSON_IsString(t) ? t->valuestring : "";
  const cJSON* def = cJSON_GetObjectItemCaseSensitive(object.get(), "default");
  void* block = nullptr;
  if (kind == "bool") {
    block = calloc(1, 4);
    // Only the first of the four zeroed bytes is set, which reads as the word 1 on a little-endian
    // machine.
    if (block) static_cast<unsigned char*>(block)[0] = cJSON_IsTrue(def) ? 1 : 0;
    length = 4;
    if (log) sane_log(1, "option %d(%s) default value is: %s\n", number, title.c_str(), cJSON_IsTrue(def) ? "true" : "false");
  } else if (kind == "int") {
    block = calloc(1, 4);
    const SANE_Word v = json_int(def);
    if (block) memcpy(block, &v, 4);
    length = 4;
    if (log) sane_log(1, "option %d(%s) default value is: %d\n", number, title.c_str(), v);
  } else if (kind == "float") {
    block = calloc(1, 4);
    // Fixed point as in read_current: a default of 0.5 is stored as 32768, while the log shows the
    // real number.
    const SANE_Word v = to_fixed(json_real(def));
    if (block) memcpy(block, &v, 4);
    length = 4;
    if (log) sane_log(1, "option %d(%s) default value is: %f\n", number, title.c_str(), json_real(def));
  } else if (kind == "string") {
    const std::string text = string_id_text(json_value_text(def, false));
    // The block has room for the declared size and four spare bytes, while the reported length
    // covers just the text and its terminator. Size 16 with "A4" allocates 20 bytes and reports 3.
    const int room = std::max(json_int(cJSON_GetObjectItemCaseSensitive(object.get(), "size")),
                              static_cast<int>(text.size())) + 4;
    block = calloc(1, static_cast<size_t>(room));
    if (block) memcpy(block, text.c_str(), text.size());
    length = static_cast<int>(text.size()) + 1;
    if (log) sane_log(1, "option %d(%s) default value is: %s\n", number, title.c_str(), text.c_str());
  } else {
    // Kinds without a value end here. *automatic is already set by then, but *size is not.
    sane_log(1, "option %d(%s) is '%s' and no value action.\n", number, title.c_str(), kind.c_str());
    return nullptr;
  }
  // Set even when calloc failed, so callers have to test the pointer and not the size.
  if (size) *size = length;
  return block;
}
