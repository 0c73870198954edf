// Reporting an option's values to the data source's collector, one call per
// value (flags 1 default, 2 current, 4 minimum, 8 maximum, 16 step; kind 0
// single value, 1 list member, 2 range part). Each helper stops at the first
// false and answers the last answer.
#pragma once

#include <sane/sane.h>

#include <cstdint>

#include "sane_invoker.h"

enum : unsigned {
  REPORT_DEFAULT = 1,
  REPORT_CURRENT = 2,
  REPORT_MINIMUM = 4,
  REPORT_MAXIMUM = 8,
  REPORT_STEP = 16,
};

enum : unsigned {
  REPORT_SINGLE = 0,
  REPORT_LIST_MEMBER = 1,
  REPORT_RANGE_PART = 2,
};

// The flags of a list member by what it equals.
inline unsigned member_flags(bool is_current, bool is_default) {
  return (is_current ? REPORT_CURRENT : 0u) | (is_default ? REPORT_DEFAULT : 0u);
}

// Equal values: one report with flags 3; else current, then default.
bool report_int_pair(sane_value_report report, void* param, int32_t current, int32_t def);
bool report_bool_pair(sane_value_report report, void* param, bool current, bool def);
bool report_float_pair(sane_value_report report, void* param, float current, float def);
// current, default, minimum, maximum, step as floats (value / 65536).
bool report_fixed_range(sane_value_report report, void* param, SANE_Word current, SANE_Word def,
                        SANE_Word minimum, SANE_Word maximum, SANE_Word step);
