// Collecting a driver option's values into [current, default, items] or
// [current, default, minimum, maximum, step].
#pragma once

#include <string>
#include <vector>

#include "sane_invoker.h"

// Gathers what the driver reports about one option into a single vector. readOption passes a
// record through get_value to collectOptionValue, which sorts the reported values by their flag
// bits, and finish then shapes the result by kind. Kinds 0 and 2 give the five-value range form,
// other kinds the list form.
template <typename T>
struct OptionValues {
  T current{};
  T def{};
  T minimum{};
  T maximum{};
  T step{};
  int kind = 0;
  std::vector<T>* values = nullptr;
  int* kindOut = nullptr;

  void finish() {
    if (kindOut) *kindOut = kind;
    if (!values) return;
    if (kind != 0 && kind != 2) {
      values->insert(values->begin(), def);
      values->insert(values->begin(), current);
    } else {
      *values = {current, def, minimum, maximum, step};
    }
  }
};

template <typename T>
bool collectOptionValue(const void* value, unsigned flags, unsigned kind, void* param) {
  auto* record = static_cast<OptionValues<T>*>(param);
  const T v = *static_cast<const T*>(value);
  record->kind = static_cast<int>(kind);
  if (flags & 2) record->current = v;
  if (flags & 1) record->def = v;
  if (flags & 4) record->minimum = v;
  if (flags & 8) record->maximum = v;
  if (flags & 16) {
    record->step = v;
    return true;
  }
  // A step has already returned above, so it is not an item. Items 100, 200 (flag 1) and 300 (flag
  // 2) of kind 1 end up as [300, 200, 100, 200, 300].
  if (record->values) record->values->push_back(v);
  return true;
}

// The finished vector of one option (always at least two entries).
template <typename T>
std::vector<T> readOption(ISaneInvoker* scanner, int id) {
  std::vector<T> values;
  OptionValues<T> record;
  record.values = &values;
  if (scanner && id > 0) scanner->get_value(id, &collectOptionValue<T>, &record);
  record.finish();
  return values;
}
