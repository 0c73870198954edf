// Reporting option values to the data source's collector, per option type.
#include "option_value_reports.h"

namespace {

// Hands option values to a callback one at a time, each through a pointer to a local variable that
// is valid only during that call. The pair helpers differ in value type and equality test and
// share this template, which merges equal values into one report. A false answer from the callback
// ends the sequence.
template <typename T>
bool report_pair(sane_value_report report, void* param, T current, T def, bool equal) {
  if (equal) return report(&current, REPORT_CURRENT | REPORT_DEFAULT, REPORT_SINGLE, param);
  if (!report(&current, REPORT_CURRENT, REPORT_SINGLE, param)) return false;
  return report(&def, REPORT_DEFAULT, REPORT_SINGLE, param);
}

}  // namespace

bool report_int_pair(sane_value_report report, void* param, int32_t current, int32_t def) {
  return report_pair(report, param, current, def, current == def);
}

bool report_bool_pair(sane_value_report report, void* param, bool current, bool def) {
  return report_pair(report, param, current, def, current == def);
}

bool report_float_pair(sane_value_report report, void* param, float current, float def) {
  // Neither less nor greater counts as equal, so a NaN on either side also gives a single report.
  return report_pair(report, param, current, def, !(current < def) && !(current > def));
}

bool report_fixed_range(sane_value_report report, void* param, SANE_Word current, SANE_Word def,
                        SANE_Word minimum, SANE_Word maximum, SANE_Word step) {
  const SANE_Word words[] = {current, def, minimum, maximum, step};
  const unsigned flags[] = {REPORT_CURRENT, REPORT_DEFAULT, REPORT_MINIMUM, REPORT_MAXIMUM, REPORT_STEP};
  for (int i = 0; i < 5; ++i) {
    // SANE fixed-point words carry 16 fraction bits: 19660800 becomes 300.0.
    const float value = static_cast<float>(SANE_UNFIX(words[i]));
    if (!report(&value, flags[i], REPORT_RANGE_PART, param)) return false;
  }
  return true;
}
