// Activity of options that depend on other options' values.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "lang.h"
#include "sane_log.h"
#include "frontend_conventions.h"
#include "sane_manager.h"

namespace {

// Gives evaluate its access to the device. The functions hold references to the manager and the
// device, so the view must not outlive either.
dependency_view view_of(sane_manager& manager, opened_device& device) {
  dependency_view view;
  // Values come from the cache, not from the driver, so the cache must be updated before records
  // are evaluated.
  view.value_of = [&device](const std::string& name, std::string* value) {
    const cached_value* v = device.values.find(name);
    if (v) *value = v->value;
    return v != nullptr;
  };
  // An option that cannot be found counts as not inactive.
  view.inactive = [&manager, &device](const std::string& name) {
    const SANE_Option_Descriptor* d =
        manager.find_option(device.driver, reinterpret_cast<uintptr_t>(name.c_str()));
    return d && (d->cap & SANE_CAP_INACTIVE);
  };
  view.missing = [](const std::string& name) {
    sane_log(2,
             "option %s's current value is not found, other options depend it maybe in wrong "
             "status.\n",
             name.c_str());
  };
  return view;
}

// Changes the descriptor in place, because frontends may hold pointers to it, and leaves the other
// capability bits alone.
void set_inactive(SANE_Option_Descriptor* d, bool active) {
  if (active)
    d->cap &= ~SANE_CAP_INACTIVE;
  else
    d->cap |= SANE_CAP_INACTIVE;
}

// Plain frontends may set the area corners at any time (a set switches the
// custom area on), so they never show as inactive there.
bool shown_active(const opened_device& device, const dependency_record& record) {
  // Only the displayed flag is overridden. record.active keeps the evaluated result, which
  // propagate compares and notify_activity reports.
  return record.active || (device.added && is_area_corner(record.option));
}

}  // namespace

// Turns an option's dependency list into one record. depend_or wins when both lists are present,
// and an option without a usable condition gets no record.
void sane_manager::enter_dependencies(opened_device& device, const std::string& name,
                                      const cJSON* object) {
  const cJSON* list = cJSON_GetObjectItemCaseSensitive(object, "depend_or");
  bool any_of = true;
  if (!list) {
    list = cJSON_GetObjectItemCaseSensitive(object, "depend_and");
    any_of = false;
  }
  if (!cJSON_IsArray(list)) return;
  dependency_record record;
  record.option = name;
  record.any_of = any_of;
  std::string previous;
  for (const cJSON* member = list->child; member; member = member->next) {
    condition c;
    if (!cJSON_IsString(member) || !parse_condition(member->valuestring, &c)) break;
    // A condition without a name refers to the same option as the one before it: the names a,
    // empty, b, empty become a, a, b, b.
    if (c.name.empty()) c.name = previous;
    previous = c.name;
    // The JSON compares with default-language texts; the cache holds them in
    // the current language.
    const cached_value* referenced = device.values.find(c.name);
    // The type is known only from the cache, so the referenced option's value must be there before
    // this runs for its text to be translated.
    if (referenced && referenced->type == "string")
      c.first = from_default_language(c.first.c_str(), nullptr);
    // Inserting at the lower bound keeps the names sorted and unique, as the binary search in
    // propagate requires.
    auto at = std::lower_bound(device.depended_names.begin(), device.depended_names.end(), c.name);
    if (at == device.depended_names.end() || *at != c.name) device.depended_names.insert(at, c.name);
    record.conditions.push_back(std::move(c));
  }
  if (record.conditions.empty()) return;
  option_entry* entry = cached_entry(device, reinterpret_cast<uintptr_t>(name.c_str()));
  // The starting state is the flag the descriptor already has; an option without an entry starts
  // as active.
  record.active = !(entry && (entry->record->d.cap & SANE_CAP_INACTIVE));
  device.dependencies.push_back(std::move(record));
}

// Brings every record and its descriptor flag up to date in one pass, without sending notices to
// the driver.
void sane_manager::evaluate_all(opened_device& device) {
  const dependency_view view = view_of(*this, device);
  for (dependency_record& record : device.dependencies) {
    record.active = evaluate(record, view);
    if (option_entry* e = cached_entry(device, reinterpret_cast<uintptr_t>(record.option.c_str())))
      set_inactive(&e->record->d, shown_active(device, record));
  }
}

// Tells the driver that a record's activity changed, together with the current values of the
// options it depends on. Callers update record.active first.
void sane_manager::notify_activity(opened_device& device, const dependency_record& record) {
  std::vector<std::string> names;
  // Several conditions may test the same option, but its value is sent once.
  for (const condition& c : record.conditions)
    if (std::find(names.begin(), names.end(), c.name) == names.end()) names.push_back(c.name);
  // For three names five units are allocated; the extra two leave room for the notice's own fields
  // ahead of the values.
  const size_t bytes = (names.size() + 2) * sizeof(option_activity_value);
  auto* notice = static_cast<option_activity_notice*>(calloc(1, bytes));
  if (!notice) return;
  // calloc zeroed the block, so copying one byte less than the field holds keeps the name
  // terminated.
  strncpy(notice->name, record.option.c_str(), sizeof(notice->name) - 1);
  notice->active = record.active ? 1 : 0;
  for (const std::string& name : names) {
    const cached_value* v = device.values.find(name);
    // Options without a cached value are skipped, so count can end up smaller than the number of
    // names.
    if (!v) continue;
    option_activity_value& entry = notice->values[notice->count];
    strncpy(entry.name, name.c_str(), sizeof(entry.name) - 1);
    // Each value is rebuilt from its cached text as a separate block in the type's binary form; a
    // type not named here is sent as a double.
    if (v->type == "string") {
      entry.value = strdup(v->value.c_str());
    } else if (v->type == "bool") {
      auto* b = static_cast<unsigned char*>(malloc(1));
      if (b) *b = v->value == "true" ? 1 : 0;
      entry.value = b;
    } else if (v->type == "int") {
      auto* i = static_cast<int32_t*>(malloc(sizeof(int32_t)));
      if (i) *i = static_cast<int32_t>(strtol(v->value.c_str(), nullptr, 10));
      entry.value = i;
    } else {
      auto* d = static_cast<double*>(malloc(sizeof(double)));
      if (d) *d = strtod(v->value.c_str(), nullptr);
      entry.value = d;
    }
    ++notice->count;
  }
  kx_scanner_control(device.driver, SANE_IO_CODE_OPTION_ACTIVITY, notice, nullptr);
  // The value blocks stay owned here and are valid for the driver only during the control call.
  for (int i = 0; i < notice->count; ++i) free(notice->values[i].value);
  free(notice);
}

// Stores the new value, then follows its effects through a work list. If a governs b and b governs
// c, a change of a can add b and then c, and the frontend is told to reload its options.
int sane_manager::propagate(opened_device& device, const std::string& name, const std::string& value) {
  if (const cached_value* v = device.values.find(name)) device.values.put(name, v->type, value);
  if (!std::binary_search(device.depended_names.begin(), device.depended_names.end(), name)) return 0;
  const dependency_view view = view_of(*this, device);
  std::vector<std::string> work{name};
  // Walks by index because the list grows inside the loop. An option enters it once at most, so
  // circular dependencies still come to an end.
  for (size_t i = 0; i < work.size(); ++i) {
    for (dependency_record& record : device.dependencies) {
      if (record.option == work[i]) continue;
      const bool references = std::any_of(record.conditions.begin(), record.conditions.end(),
                                          [&](const condition& c) { return c.name == work[i]; });
      if (!references) continue;
      const bool active = evaluate(record, view);
      // An unchanged result stops the spread along this path and sends no notice.
      if (active == record.active) continue;
      record.active = active;
      if (option_entry* e = cached_entry(device, reinterpret_cast<uintptr_t>(record.option.c_str())))
        set_inactive(&e->record->d, shown_active(device, record));
      notify_activity(device, record);
      if (std::find(work.begin(), work.end(), record.option) == work.end()) work.push_back(record.option);
    }
  }
  // The list starts with name itself, so a size above one means that some option's activity
  // changed.
  return work.size() > 1 ? SANE_INFO_RELOAD_OPTIONS : 0;
}

// Reads the driver's options again and updates the cache. Number 0 is skipped because it is the
// option count, and added options are left out because they have no driver number of their own.
void sane_manager::refresh_values(opened_device& device) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  std::vector<std::pair<std::string, std::string>> changed;
  const int count = option_count(device, false);
  for (int number = 1; number < count; ++number) {
    std::string name;
    cjson_ptr object;
    if (!read_option_json(device, static_cast<uintptr_t>(number), &name, &object, nullptr)) continue;
    const cJSON* type = cJSON_GetObjectItemCaseSensitive(object.get(), "type");
    if (!cJSON_IsString(type)) continue;
    const std::string t = type->valuestring;
    const cJSON* cur = cJSON_GetObjectItemCaseSensitive(object.get(), "cur");
    std::string text = json_value_text(cur, t == "int");
    if (t == "string") text = string_id_text(text);
    if (device.values.put(name, t, text)) changed.emplace_back(name, text);
  }
  // Runs after the reading loop, so conditions that test several options see the new values
  // together and not a mix of old and new.
  for (const auto& c : changed) propagate(device, c.first, c.second);
}
