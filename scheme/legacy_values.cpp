// Legacy option values converted into the current value bytes.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "legacy_migration.h"

namespace gb {

namespace {

const char* fixed_names[] = {"tl-x", "br-x", "tl-y", "br-y", "gamma", "search-hole-range-l", "search-hole-range-r",
                             "search-hole-range-t", "search-hole-range-b", "feed-strength-value"};
const char* int_names[] = {"binary-threshold", "bkg-color-range", "noise-size", "blank-sensitivity", "resolution",
                           "brightness", "contrast", "threshold", "anti-noise-level", "margin", "scan-count",
                           "askew-range", "dog-ear-size"};

template <size_t N>
bool listed(const char* (&names)[N], const char* name) {
  for (const char* n : names)
    if (std::strcmp(n, name) == 0) return true;
  return false;
}

// The leading number of a text the way the C library reads it, but without
// the locale: a host program may have set one with a decimal comma. Null
// when a second sign follows, which reads as no number.
const char* number_start(const std::string& text, bool& negative) {
  const char* p = text.c_str();
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  return (*p == '+' || *p == '-') ? nullptr : p;
}

int32_t clamp_to_int(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

int32_t read_fixed(const std::string& text) {
  bool negative = false;
  const char* p = number_start(text, negative);
  if (!p) return 0;
  double d = 0;
  std::from_chars(p, text.c_str() + text.size(), d);
  auto f = static_cast<float>(negative ? -d : d);
  return clamp_to_int(static_cast<double>(f) * 65536.0);
}

int32_t read_int(const std::string& text) {
  bool negative = false;
  const char* p = number_start(text, negative);
  if (!p) return 0;
  long long v = 0;
  auto r = std::from_chars(p, text.c_str() + text.size(), v);
  if (r.ec == std::errc::result_out_of_range) v = std::numeric_limits<long long>::max();
  return clamp_to_int(static_cast<double>(negative ? -v : v));
}

std::string int_bytes(int32_t v) {
  std::string out(sizeof v, '\0');
  std::memcpy(out.data(), &v, sizeof v);
  return out;
}

}  // namespace

void legacy_value_convert(const char* option_name, std::string& value, void*) {
  if (listed(fixed_names, option_name))
    value = int_bytes(read_fixed(value));
  else if (listed(int_names, option_name))
    value = int_bytes(read_int(value));
  else if (value == "true")
    value = int_bytes(1);
  else if (value == "false")
    value = int_bytes(0);
}

}  // namespace gb
