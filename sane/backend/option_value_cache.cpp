// The current-value cache of options.
#include "option_value_cache.h"

// Keeps one entry per name, searched from the front; put returns false for a new name or when only
// the type changes.
bool option_value_cache::put(const std::string& name, const std::string& type,
                             const std::string& value) {
  for (cached_value& e : entries_) {
    if (e.name != name) continue;
    const bool changed = e.value != value;
    e.type = type;
    e.value = value;
    return changed;
  }
  entries_.push_back({name, type, value});
  return false;
}

// The pointer may dangle once put adds an entry or clear runs.
const cached_value* option_value_cache::find(const std::string& name) const {
  for (const cached_value& e : entries_)
    if (e.name == name) return &e;
  return nullptr;
}
