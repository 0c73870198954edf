// The current value text of every option whose JSON has been read.
#pragma once

#include <string>
#include <vector>

struct cached_value {
  std::string name;
  std::string type;   // the JSON "type"
  std::string value;  // the value text of "cur"
};

class option_value_cache {
 public:
  // Enters or updates; true when an existing entry's value changed.
  bool put(const std::string& name, const std::string& type, const std::string& value);
  const cached_value* find(const std::string& name) const;
  void clear() { entries_.clear(); }

 private:
  std::vector<cached_value> entries_;
};
