// One named set of option values of a scanner.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "scheme_json.h"
#include "scheme_refer.h"

namespace gb {

// Values are stored as upper-case hex of the caller's bytes under the option
// name, extra data under "<name>_data". Only what differs from the recorded
// default is kept.
class sane_config_schm : public refer {
 public:
  sane_config_schm();
  // A scheme of the SANE library's own store: defaults and option numbers are
  // read from the store's shared option table ("<number>" -> name,
  // "<name>_id", "<name>_val", "<name>_type", "<name>_title").
  explicit sane_config_schm(json* option_table);

  std::string get_scheme_name() const { return name_; }
  void set_scheme_name(const char* name) { name_ = name ? name : ""; }

  void set_default_value(int number, const char* name, const void* data, size_t length);
  void copy_default_value(sane_config_schm* other);

  // A value equal to its default removes the value and its extra data.
  void config_changed(int number, const void* data, size_t length, bool is_extra);
  void config_changed(const char* name, const void* data, size_t length, bool is_extra);
  // Stores without comparing with the default.
  void set_config(const char* name, const void* data, size_t length, bool is_extra);
  // The stored value, else the default; false when neither exists.
  bool get_config(const char* name, std::string& bytes);
  bool first_config(std::string& name, std::string& bytes);
  bool next_config(std::string& name, std::string& bytes);
  // Null removes every value.
  void remove_config(const char* name);

  // restore starts from empty values (every option at its default), else
  // from a copy of the current ones.
  void begin_setting(bool restore = false);
  void end_setting(bool cancel);
  bool is_editing() const { return editing_; }

  bool is_equal(sane_config_schm* other);
  // A new scheme (one reference for the caller) with this name, option table
  // and a copy of the values.
  sane_config_schm* copy() const;
  // True while an edit is open and the values differ from those at its
  // start. count: the number of values, -1 when they are neither object nor
  // array, 0 without any.
  bool has_changes(int* count) const;
  // A value as text by SANE type: 0 "true"/"false", 1 decimal, 2 "%f" of
  // the 16.16 fixed-point value, else the bytes as they are.
  static std::string value_as_text(int type, const std::string& bytes);

  bool load_mem(const std::string& text, bool is_base64);
  std::string to_text(bool is_base64, bool set_version);
  // The values printed, "{}" when there are none: a store file stays JSON.
  std::string values_text() const;

  // Cuts a trailing "_data" off the key and says whether it was there.
  static bool is_option_data(std::string& key);

  // Only for schemes of an option table: the recorded option number, or -1.
  int option_number(const char* name) const;

 protected:
  ~sane_config_schm() override;

 private:
  bool default_of(const char* name, std::string& hex) const;
  bool name_of(int number, std::string& name) const;
  void put(const std::string& key, const std::string& hex);
  static bool same_members(const json* a, const json* b);
  bool report(bool found, std::string& key, const std::string& value, std::string& name, std::string& bytes);

  std::string name_;
  json* values_;
  json* backup_ = nullptr;
  bool editing_ = false;
  json* defaults_;
  std::map<int, std::string> option_map_;
  json* option_table_ = nullptr;
};

}  // namespace gb
