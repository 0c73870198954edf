// Descriptors of the open devices: lookup, building on demand and rebuilding
// in place.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "fixed_ids.h"
#include "frontend_conventions.h"
#include "lang.h"
#include "option_json.h"
#include "sane_log.h"
#include "sane_manager.h"

namespace {

// Finds, builds and rebuilds the SANE option descriptors of open devices. A lookup goes from the
// cached entries to a build from the driver's JSON, and last to the options in device.added.
// Building an entry also fills the fixed-id map, the value cache and the dependencies, so these
// change together. A reload builds the list anew but puts the new contents into the old records,
// because frontends may still hold pointers to them. An option argument is a number, a fixed id
// from 0x8800 to 0xffff, or the address of a name.
bool is_name(uintptr_t option) { return option >= 0x10000; }
bool is_fixed_id(uintptr_t option) { return option >= 0x8800 && option < 0x10000; }

// The value text of "cur" as the cache keeps it.
std::string current_text(const cJSON* object, const std::string& type) {
  // read_current stores values by the same rules: int text made with the flag set, strings passed
  // through string_id_text. Keep the two alike, or the cached text of an option would depend on
  // which of them wrote last.
  const cJSON* cur = cJSON_GetObjectItemCaseSensitive(object, "cur");
  const std::string text = json_value_text(cur, type == "int");
  return type == "string" ? string_id_text(text) : text;
}

// What scanimage and other frontends get for an option whose JSON builds no
// descriptor: an inactive group titled with its name, so the numbering has no
// hole.
std::unique_ptr<descriptor_record> placeholder(const std::string& name, int number) {
  auto r = std::make_unique<descriptor_record>();
  r->name = name;
  if (name.empty()) {
    char title[32];
    snprintf(title, sizeof(title), "option %d", number);
    r->title = title;
  } else {
    r->title = name;
  }
  r->d.type = SANE_TYPE_GROUP;
  r->d.unit = SANE_UNIT_NONE;
  r->d.cap = SANE_CAP_INACTIVE;
  r->d.constraint_type = SANE_CONSTRAINT_NONE;
  r->bind();
  return r;
}

}  // namespace

// The result points into the device.options vector, so it is good only until the next push_back or
// swap of that vector. The descriptor inside is held through a unique_ptr and keeps its address
// when the vector grows.
option_entry* sane_manager::cached_entry(opened_device& device, uintptr_t option) {
  if (is_name(option)) {
    const char* name = reinterpret_cast<const char*>(option);
    for (option_entry& e : device.options)
      if (e.name == name) return &e;
    return nullptr;
  }
  if (is_fixed_id(option)) {
    for (option_entry& e : device.options)
      if (e.fixed_id == static_cast<int>(option)) return &e;
    auto mapped = device.fix_id_map.find(static_cast<int>(option));
    if (mapped == device.fix_id_map.end()) return nullptr;
    // A mapped fixed id becomes an ordinary option number and goes on to the search by number
    // below.
    option = static_cast<uintptr_t>(mapped->second);
  }
  for (option_entry& e : device.options)
    if (e.number == static_cast<int>(option)) return &e;
  return nullptr;
}

// Asks the driver twice: a call without a buffer has to answer "insufficient memory" and give the
// length, then the second call fetches the text. If the first call fails, *number keeps what the
// caller put there.
bool sane_manager::read_option_json(opened_device& device, uintptr_t option, std::string* name,
                                    cjson_ptr* object, int* number) {
  const char* key = reinterpret_cast<const char*>(option);
  int length = 0;
  int id = is_name(option) ? 0 : static_cast<int>(option);
  int status = kx_scanner_get_parameter(device.driver, key, nullptr, &length, &id);
  if (status != SCANNER_ERR_INSUFFICIENT_MEMORY || length <= 0) return false;
  // The four extra zero bytes keep the text terminated even when the driver fills all `length`
  // bytes.
  std::vector<char> text(static_cast<size_t>(length) + 4, '\0');
  status = kx_scanner_get_parameter(device.driver, key, text.data(), &length, &id);
  // For an option asked for by name, id went in as 0, and this is how build_entry learns its
  // number.
  if (number) *number = id;
  if (status != SCANNER_ERR_OK) return false;
  *object = parse_option_text(text.data(), name);
  return *object != nullptr;
}

// The returned pointer is used after the lock is released, which is why records are reused or
// retired and not freed on a reload.
const SANE_Option_Descriptor* sane_manager::get_descriptor(SANE_Handle handle, uintptr_t option) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  opened_device* device = device_of(handle);
  if (!device) return nullptr;
  if (option == 0) {
    sane_log(1, "get_option_descriptor(0)\n");
    return option_count_descriptor();
  }
  return descriptor_of(*device, option);
}

// Looks only at cached entries: unlike descriptor_of it neither asks the driver nor tries the
// added options.
const SANE_Option_Descriptor* sane_manager::find_option(kx_scanner* driver, uintptr_t option,
                                                        int* number, int* fixed_id) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  opened_device* device = device_of_driver(driver);
  if (!device) return nullptr;
  option_entry* e = cached_entry(*device, option);
  if (!e) return nullptr;
  if (number) *number = e->number;
  if (fixed_id) *fixed_id = e->fixed_id;
  return &e->record->d;
}

const SANE_Option_Descriptor* sane_manager::descriptor_of(opened_device& device, uintptr_t option) {
  if (option_entry* e = cached_entry(device, option)) return &e->record->d;
  // With no old list, build_entry returns true only after appending an entry, so back() is the
  // option just asked for.
  if (build_entry(device, option, nullptr)) return &device.options.back().record->d;
  if (!device.added) return nullptr;
  added_option* added = is_name(option) ? device.added->find(reinterpret_cast<const char*>(option))
                                        : device.added->find(static_cast<int>(option));
  return added ? &added->record->d : nullptr;
}

// `old` selects the mode. Null means a build on demand, where an option without a descriptor is a
// failure; a list means a reload, where such an option becomes a placeholder and the call
// succeeds.
bool sane_manager::build_entry(opened_device& device, uintptr_t option,
                               std::vector<option_entry>* old) {
  std::string name;
  cjson_ptr object;
  int number = is_name(option) ? 0 : static_cast<int>(option);
  const bool read = read_option_json(device, option, &name, &object, &number);
  std::unique_ptr<descriptor_record> record = read ? build_descriptor(name, object.get()) : nullptr;
  if (record && device.added) {
    if (has_standard_values(name)) use_standard_values(record.get());
    if (is_area_corner(name)) record->d.cap &= ~SANE_CAP_INACTIVE;
  }
  if (!record) {
    // Inside the driver's numbering every option gets a descriptor.
    if (!old) return false;
    record = placeholder(name, number);
    // JSON that parsed but gave no descriptor is dropped too, so the placeholder gets no fixed id,
    // cached value or dependencies below.
    object.reset();
  }
  option_entry entry;
  entry.number = number;
  entry.name = name;
  // A "fix-id" in the JSON wins over the one derived from the name. With 34816 (0x8800) at number
  // 12 the map gets 34816 -> 12, and cached_entry finds the option by either.
  const cJSON* fix_id = object ? cJSON_GetObjectItemCaseSensitive(object.get(), "fix-id") : nullptr;
  if (cJSON_IsNumber(fix_id)) {
    entry.fixed_id = fix_id->valueint;
    device.fix_id_map[entry.fixed_id] = number;
  } else if (object) {
    entry.fixed_id = fixed_id_of_name(name);
    if (entry.fixed_id) device.fix_id_map[entry.fixed_id] = number;
  }
  // A rebuilt option keeps the record a frontend may hold, and so does one
  // that the driver lists again after leaving it out.
  std::unique_ptr<descriptor_record> kept;
  // Matched by name, since an option may have moved to another number. Erasing the match leaves in
  // `old` just the options that are gone, and keeps two options from sharing one record.
  if (old) {
    auto same = std::find_if(old->begin(), old->end(),
                             [&](const option_entry& e) { return e.name == name; });
    if (same != old->end()) {
      kept = std::move(same->record);
      old->erase(same);
    }
  }
  if (!kept) {
    auto back = std::find_if(device.retired.begin(), device.retired.end(),
                             [&](const std::unique_ptr<descriptor_record>& r) { return r->name == name; });
    if (back != device.retired.end()) {
      kept = std::move(*back);
      device.retired.erase(back);
    }
  }
  if (kept) {
    // The new contents move into the old object, not the other way round, so the descriptor
    // address a frontend holds stays the same.
    kept->take_contents(*record);
    record = std::move(kept);
  }
  entry.record = std::move(record);
  device.options.push_back(std::move(entry));
  const option_entry& added = device.options.back();
  if (!object) return true;
  if (device.added) device.added->offer(added.number, &added.record->d);
  const cJSON* type = cJSON_GetObjectItemCaseSensitive(object.get(), "type");
  device.values.put(name, type->valuestring, current_text(object.get(), type->valuestring));
  enter_dependencies(device, name, object.get());
  return true;
}

void sane_manager::reload_options(kx_scanner* driver) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (driver) {
    if (opened_device* device = device_of_driver(driver)) reload_device(*device);
    return;
  }
  for (auto& device : devices_) reload_device(*device);
}

// Everything derived from the options is emptied before the rebuild, as build_entry only adds to
// it.
void sane_manager::reload_device(opened_device& device) {
  std::vector<option_entry> old;
  old.swap(device.options);
  device.values.clear();
  device.dependencies.clear();
  device.depended_names.clear();
  if (device.added) device.added->clear_entries();
  const int count = option_count(device, false);
  // Number 0 is the option count itself and is not built here: a count of 5 builds 1 to 4.
  for (int number = 1; number < count; ++number) build_entry(device, static_cast<uintptr_t>(number), &old);
  // Records of vanished options are parked, not freed; build_entry takes them back if the name
  // returns.
  for (option_entry& gone : old) device.retired.push_back(std::move(gone.record));
  // Has to follow the loop, which fills in the values and dependencies.
  evaluate_all(device);
}
