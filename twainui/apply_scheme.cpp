// apply_scheme_to_device: the reset of every option, the reset of the custom
// tone record, then the scheme's stored values and extra data; the language
// stays as the user chose it.
#include "apply_scheme.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "custom_tone_record.h"
#include "lang.h"
#include "sane_config_schm.h"
#include "sane_ex.h"

std::atomic<int> area_unit_index{0};

namespace twainui {

std::string fit_utf8(std::string text, size_t limit) {
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  if (limit == 0) return std::string();
  if (text.size() < limit) return text;
  size_t end = limit - 1;
  // Never end inside a character: step back over continuation bytes.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

}  // namespace twainui

namespace {

constexpr size_t area_unit_size = 4;

// The language is the user's choice for the whole process (the driver's
// "debug.cfg"), not a value of the device: a scheme's stored or default
// language must not override it.
bool is_language(const SANE_Option_Descriptor* d) { return d->name && strcmp(d->name, "language") == 0; }

void set_value(SANE_Handle device, const sane_api_table* api, uintptr_t option, void* value) {
  SANE_Int info = 0;
  api->control_option_ex(device, option, SANE_ACTION_SET_VALUE, value, &info);
}

void apply_stored(SANE_Handle device, const sane_api_table* api, int number, const SANE_Option_Descriptor* d,
                  const std::string& bytes) {
  const size_t size = d->size > 0 ? static_cast<size_t>(d->size) : 0;
  if (d->type == SANE_TYPE_STRING) {
    // A stored text comes from a file: it never runs past the option's size.
    const std::string stored = twainui::fit_utf8(bytes, size);
    const char* shown = from_default_language(stored.c_str(), nullptr);
    const std::string text = twainui::fit_utf8(shown ? shown : stored, size);
    std::vector<char> buffer(size + 4, '\0');
    memcpy(buffer.data(), text.data(), text.size());
    set_value(device, api, static_cast<uintptr_t>(number), buffer.data());
    return;
  }
  std::vector<char> buffer(std::max(size, sizeof(SANE_Word)), '\0');
  memcpy(buffer.data(), bytes.data(), std::min(bytes.size(), buffer.size()));
  set_value(device, api, static_cast<uintptr_t>(number), buffer.data());
}

}  // namespace

void apply_scheme_to_device(SANE_Handle device, const sane_api_table* api, gb::sane_config_schm* scheme) {
  if (!api || !api->control_option_ex || !api->get_option_descriptor_ex) return;
  SANE_Int count = 0;
  api->control_option_ex(device, 0, SANE_ACTION_GET_VALUE, &count, nullptr);
  std::map<std::string, std::pair<int, const SANE_Option_Descriptor*>> options;
  for (int n = 1; n < count; ++n) {
    const SANE_Option_Descriptor* d = api->get_option_descriptor_ex(device, static_cast<uintptr_t>(n));
    if (!d || d->type == SANE_TYPE_BUTTON || d->type == SANE_TYPE_GROUP || is_language(d)) continue;
    api->control_option_ex(device, static_cast<uintptr_t>(n), SANE_ACTION_SET_AUTO, nullptr, nullptr);
    if (d->name) options.emplace(d->name, std::make_pair(n, d));
  }
  custom_tone_record reset = initial_tone_record();
  set_value(device, api, SANE_OPT_ID_CUSTOM_GAMMA, &reset);
  if (!scheme) return;

  std::string name, bytes;
  for (bool more = scheme->first_config(name, bytes); more; more = scheme->next_config(name, bytes)) {
    if (gb::sane_config_schm::is_option_data(name)) {
      // Extra data comes from a file: applied only when its length is right.
      if (name == "is-custom-gamma" && bytes.size() == sizeof(custom_tone_record)) {
        custom_tone_record record;
        memcpy(&record, bytes.data(), sizeof record);
        set_value(device, api, SANE_OPT_ID_CUSTOM_GAMMA, &record);
      } else if (name == "is-custom-area" && bytes.size() == area_unit_size) {
        int32_t unit = 0;
        memcpy(&unit, bytes.data(), sizeof unit);
        if (unit >= 0 && unit <= 2) area_unit_index = unit;
      }
      continue;
    }
    const auto found = options.find(name);
    if (found == options.end()) continue;
    apply_stored(device, api, found->second.first, found->second.second, bytes);
  }
}
