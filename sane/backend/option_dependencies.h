// Conditions under which an option is active ("depend_or" / "depend_and" of
// the driver's JSON), evaluated on the current-value cache.
#pragma once

#include <functional>
#include <string>
#include <vector>

enum class compare_op {
  equal,
  different,
  less,
  less_equal,
  greater,
  greater_equal,
  between,
  not_between,
};

struct condition {
  std::string name;    // the referenced option
  std::string first;   // compared value, or the interval's lower bound
  std::string second;  // the interval's upper bound
  compare_op op = compare_op::equal;
};

struct dependency_record {
  std::string option;
  bool active = true;
  bool any_of = true;  // "depend_or"; false for "depend_and"
  std::vector<condition> conditions;
};

// Parses one condition text. An empty name is left empty (the caller fills in
// the previous condition's name). False when the text does not parse.
bool parse_condition(const std::string& text, condition* out);

// Whether a cached value text satisfies a condition.
bool condition_holds(const condition& c, const std::string& value);

// What evaluation needs of the device: the cached value of a name (false when
// absent) and whether that option is inactive.
struct dependency_view {
  std::function<bool(const std::string& name, std::string* value)> value_of;
  std::function<bool(const std::string& name)> inactive;
  std::function<void(const std::string& name)> missing;  // logs a name absent from the cache
};

bool evaluate(const dependency_record& record, const dependency_view& view);
