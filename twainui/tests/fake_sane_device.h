// A SANE device made of option rows, reached through a sane_api_table as the
// settings interface reaches the SANE library, logging every call. Rows give
// each option's descriptor, value and default; an answer rule per option
// gives inexact, unsupported, invalid and reload answers, and an option can
// turn inactive with the value of another.
//
// Threads: the table's functions may be called from any thread; the log and
// the values are guarded by one lock.
#pragma once

#include <sane/sane.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "custom_tone_record.h"
#include "twain_ui_api.h"

namespace fake {

// One row: an option, or a group when type is SANE_TYPE_GROUP.
struct option_row {
  std::string name;
  std::string title;
  SANE_Value_Type type = SANE_TYPE_INT;
  SANE_Constraint_Type constraint = SANE_CONSTRAINT_NONE;
  SANE_Range range{0, 0, 0};
  std::vector<SANE_Word> words;      // a word list, without its count
  std::vector<std::string> strings;  // a string list
  SANE_Int size = sizeof(SANE_Word);
  SANE_Int cap = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
  std::string value;  // raw bytes: a 4-byte word, or the text for strings
  std::string default_value;
  bool auto_allowed = true;
  // Active only while the option named here has this value (raw bytes).
  std::string active_when_option;
  std::string active_when_value;
};

// What a set does besides storing: the status, info bits, and the value the
// device keeps instead of the asked one (empty: the asked one).
struct set_answer {
  SANE_Status status = SANE_STATUS_GOOD;
  SANE_Int info = 0;
  std::string kept;
};
using set_rule = std::function<set_answer(const std::string& asked)>;

struct call {
  std::string function;  // "get_option_descriptor" or "control_option"
  std::string option;    // the name, or "#<number>" / "0x<fixed id>"
  int action = -1;
  std::string value;     // bytes handed in (set) or out (get)
};

class device {
 public:
  explicit device(std::vector<option_row> rows);
  ~device();

  // The table of this device: entries 3 and 4 set, the others null.
  sane_api_table table() const;
  SANE_Handle handle() const { return reinterpret_cast<SANE_Handle>(0x5A4E); }

  void set_rule(const std::string& option, set_rule rule);
  void set_product_id(SANE_Int id) { product_id_ = id; }
  // Answers to fixed-id device information reads; missing ids answer unsupported.
  void set_info(unsigned fixed_id, const std::string& bytes);

  std::vector<call> log() const;
  std::vector<call> sets() const;  // the control_option calls with set actions
  void clear_log();
  std::string value_of(const std::string& option) const;
  int32_t word_of(const std::string& option) const;
  custom_tone_record tone() const;
  void set_tone(const custom_tone_record& record);
  // The option number of a name, -1 when absent.
  int number_of(const std::string& option) const;

 private:
  struct entry;
  static const SANE_Option_Descriptor* get_descriptor(SANE_Handle, uintptr_t option);
  static SANE_Status control(SANE_Handle, uintptr_t option, SANE_Action action, void* value, SANE_Int* info);
  SANE_Status control_locked(uintptr_t option, SANE_Action action, void* value, SANE_Int* info);
  int find(uintptr_t option) const;
  void update_activity();
  std::string label(uintptr_t option) const;

  mutable std::mutex lock_;
  std::vector<entry*> entries_;  // entry 0 is the option count
  std::vector<call> log_;
  SANE_Int product_id_ = 0;
  custom_tone_record tone_;
  std::vector<std::pair<unsigned, std::string>> info_;
};

// Row makers for the common shapes.
std::string word(int32_t value);
option_row group(const std::string& title);
option_row bool_option(const std::string& name, const std::string& title, bool value, bool default_value = false);
option_row int_range(const std::string& name, const std::string& title, SANE_Range range, int32_t value);
option_row fixed_range(const std::string& name, const std::string& title, double min, double max, double step,
                       double value);
option_row string_list(const std::string& name, const std::string& title, std::vector<std::string> list,
                       const std::string& value);

}  // namespace fake
