// Parsing and evaluating the activity conditions of options.
#include "option_dependencies.h"

#include <cstdlib>
#include <cstring>

namespace {

// Turns a condition text such as "mode==Gray" into a name, an operator and operand texts, and
// later decides from cached values whether a record's conditions hold. parse_condition reads the
// name and operator and leaves bracketed intervals to parse_interval. evaluate gets each value
// through the view's callbacks and hands it to condition_holds. Operands stay text until then, so
// equality compares characters while ordering and intervals compare numbers.
bool blank(char c) { return c == ' ' || c == '\t'; }

// Expects p at the '['. "[10, 20]" gives "10" and " 20"; the blank kept in the second bound does
// no harm, because strtod skips it.
bool parse_interval(const char* p, condition* out) {
  ++p;  // '['
  while (blank(*p)) ++p;
  const char* close = strchr(p, ']');
  if (!close) return false;
  const std::string inside(p, close);
  const size_t comma = inside.find(',');
  if (comma == std::string::npos) return false;
  out->first = inside.substr(0, comma);
  out->second = inside.substr(comma + 1);
  return true;
}

// A text that starts with no number counts as 0.
double number(const std::string& text) { return strtod(text.c_str(), nullptr); }

}  // namespace

bool parse_condition(const std::string& text, condition* out) {
  const char* p = text.c_str();
  while (blank(*p)) ++p;
  const char* start = p;
  while ((*p >= 'a' && *p <= 'z') || *p == '-') ++p;
  out->name.assign(start, p);
  while (blank(*p)) ++p;
  out->second.clear();
  if (p[0] == '=' && p[1] == '=') {
    if (p[2] == '[') {
      out->op = compare_op::between;
      return parse_interval(p + 2, out);
    }
    out->op = compare_op::equal;
    out->first = p + 2;
    return true;
  }
  if (p[0] == '!' && p[1] == '=') {
    if (p[2] == '[') {
      out->op = compare_op::not_between;
      return parse_interval(p + 2, out);
    }
    out->op = compare_op::different;
    out->first = p + 2;
    return true;
  }
  if (p[0] == '<' || p[0] == '>') {
    const bool less = p[0] == '<';
    // The operand starts after the operator: at offset 2 for "<=5", at offset 1 for "<5".
    const bool or_equal = p[1] == '=';
    out->op = less ? (or_equal ? compare_op::less_equal : compare_op::less)
                   : (or_equal ? compare_op::greater_equal : compare_op::greater);
    out->first = p + (or_equal ? 2 : 1);
    return true;
  }
  return false;
}

bool condition_holds(const condition& c, const std::string& value) {
  switch (c.op) {
    case compare_op::equal: return value == c.first;
    case compare_op::different: return value != c.first;
    case compare_op::less: return number(value) < number(c.first);
    case compare_op::less_equal: return !(number(value) > number(c.first));
    case compare_op::greater: return number(value) > number(c.first);
    case compare_op::greater_equal: return !(number(value) < number(c.first));
    case compare_op::between:
      // Both bounds are exclusive: [10,20] holds for 15 but not for 10 or 20, which not_between
      // accepts.
      return number(c.first) < number(value) && number(value) < number(c.second);
    case compare_op::not_between:
      return !(number(c.first) < number(value) && number(value) < number(c.second));
  }
  return false;
}

bool evaluate(const dependency_record& record, const dependency_view& view) {
  // Absent and inactive options are passed over here, so an empty list, or one with nothing
  // usable, gives false.
  if (record.any_of) {
    for (const condition& c : record.conditions) {
      std::string value;
      if (!view.value_of(c.name, &value)) {
        view.missing(c.name);
        continue;
      }
      if (view.inactive(c.name)) continue;
      if (condition_holds(c, value)) return true;
    }
    return false;
  }
  // Here an absent option is passed over but an inactive one fails the record; an empty list gives
  // true.
  bool result = true;
  for (const condition& c : record.conditions) {
    if (!result) break;
    std::string value;
    if (!view.value_of(c.name, &value)) {
      view.missing(c.name);
      continue;
    }
    if (view.inactive(c.name)) return false;
    result = condition_holds(c, value);
  }
  return result;
}
