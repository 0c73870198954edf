// Option access of the driver object: information, values, logs and image
// conversions by id, the enumeration of the id map, and the option-number
// getters.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <lang.h>

#include "derived_option_tables.h"
#include "fixed_ids.h"
#include "option_value_reports.h"
#include "sane_ex.h"
#include "sane_manager.h"
#include "scanner.h"
#include "twain_log.h"

namespace {

// The TWAIN capability id of the language, standing for the option "language".
constexpr int twain_language_id = 4140;

// One row answers for a run of neighbouring ids, tested with first <= id <= last, so a single id
// repeats itself in both fields.
struct info_answer {
  int first, last;  // ids, inclusive
  // The numbers are those type_code and constraint_code produce. For example, {0x8852, 0x8853, 2,
  // 256, 4} describes two read-only integers of 4 bytes without a constraint, and 4 with 256 is a
  // read-only text.
  int type, constraint, size;
};
// Fixed answers of get_option_info for device information.
const info_answer info_answers[] = {
    {0x8849, 0x8849, 2, 256, 4},   {0x8852, 0x8853, 2, 256, 4},   {0x885B, 0x885B, 2, 256, 4},
    {0x884A, 0x8850, 4, 256, 255}, {0x8854, 0x8855, 4, 256, 255}, {0x8859, 0x8859, 4, 256, 255},
    {0x885D, 0x885D, 4, 256, 255}, {0x8866, 0x8866, 4, 256, 255}, {0x8851, 0x8851, 2, 0, 4},
    {0x9902, 0x9902, 2, 0, 4},     {0x9900, 0x9901, 4, 0, 255},   {0x9903, 0x9904, 4, 0, 255}};

// Buttons and groups carry no value and get 0. get_value relies on 4 meaning text, so these
// numbers must stay in step with the info_answers rows.
int type_code(SANE_Value_Type type) {
  switch (type) {
    case SANE_TYPE_BOOL: return 1;
    case SANE_TYPE_INT: return 2;
    case SANE_TYPE_FIXED: return 3;
    case SANE_TYPE_STRING: return 4;
    default: return 0;
  }
}

// The low part tells the kind of constraint (0 none, 1 list, 2 range), and 256 is added for a
// read-only option. A read-only range therefore yields 258 and a writable list yields 1.
int constraint_code(const SANE_Option_Descriptor& d) {
  int code = 0;
  if (d.constraint_type == SANE_CONSTRAINT_RANGE) code = 2;
  else if (d.constraint_type == SANE_CONSTRAINT_WORD_LIST || d.constraint_type == SANE_CONSTRAINT_STRING_LIST) code = 1;
  // Read-only means the value can be detected but set neither by software nor by a control on the
  // device. An option with the hard-select capability is therefore not marked, although software
  // may be unable to set it.
  const bool read_only = (d.cap & SANE_CAP_SOFT_DETECT) && !(d.cap & SANE_CAP_SOFT_SELECT) && !(d.cap & SANE_CAP_HARD_SELECT);
  return read_only ? code + 256 : code;
}

// Only the front is trimmed, and text made of blanks alone becomes empty. The scan-mode
// comparisons use it so that an indented mode name still equals its translated form; trailing
// blanks would still make them differ.
std::string without_leading_blanks(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  return first == std::string::npos ? std::string() : text.substr(first);
}

// The caller's value as the TWAIN log shows it.
std::string value_as_text(SANE_Value_Type type, const void* value) {
  // Large enough for the longest case, "%f" of the most negative float: a sign, 39 digits, the
  // point and 6 decimals make 47 characters.
  char text[64];
  // The caller's layout differs from SANE's: a switch is one byte, a fixed-point option is a
  // float, and a text is a std::string object rather than a char pointer. Passing a SANE word or a
  // C string here would be misread.
  switch (type) {
    case SANE_TYPE_BOOL: return *static_cast<const unsigned char*>(value) ? "true" : "false";
    case SANE_TYPE_INT: snprintf(text, sizeof(text), "%d", *static_cast<const int*>(value)); return text;
    case SANE_TYPE_FIXED: snprintf(text, sizeof(text), "%f", *static_cast<const float*>(value)); return text;
    case SANE_TYPE_STRING: return *static_cast<const std::string*>(value);
    default: return std::string();
  }
}

}  // namespace

// Ids below 0x8801 count as option numbers already and come back unchanged, even 0 or a negative
// one. Higher ids go through the map, where device information ids yield themselves and unknown
// ones yield -1.
int scanner::option_number(int id) const {
  if (id < 0x8801) return id;
  const auto found = id_map_.find(id);
  return found == id_map_.end() ? -1 : found->second;
}

// The language id has to be swapped first: 4140 lies below 0x8801, so option_number would take it
// for an option number. Results of 0 or less all become -1, which leaves callers a single failure
// value to test.
int scanner::resolve_id(int id) const {
  if (id == twain_language_id) id = SANE_OPT_ID_LANGUAGE;
  const int number = option_number(id);
  return number > 0 ? number : -1;
}

// build_option_map enters device information ids as their own value, while the fixed ids of
// options map to the driver's option numbers. An entry equal to its key is thus the mark of device
// information.
bool scanner::is_device_info_id(int id) const {
  const auto found = id_map_.find(id);
  return found != id_map_.end() && found->second == id;
}

// Each output pointer may be null when the caller does not need that part. On a false return none
// of them has been written.
bool scanner::get_option_info(int id, int* value_type, int* constraint, int* size) {
  for (const auto& answer : info_answers) {
    // The fixed answers come before the id map and the descriptors, so these ids are described
    // without asking the device.
    if (id >= answer.first && id <= answer.last) {
      if (value_type) *value_type = answer.type;
      if (constraint) *constraint = answer.constraint;
      if (size) *size = answer.size;
      return true;
    }
  }
  int number = option_number(id);
  // A derived option has no descriptor of its own, so type, constraint and size are those of the
  // option it is built on.
  if (const derived_option* derived = find_derived_option(number)) number = derived->base_option;
  const SANE_Option_Descriptor* d = descriptor_of(number);
  if (!d) return false;
  if (value_type) *value_type = type_code(d->type);
  if (constraint) *constraint = constraint_code(*d);
  if (size) *size = d->size;
  return true;
}

// The value "read" here is really an input: the buffer carries the path to the driver. Just the
// two log ids are accepted, and the result is true only for a status of 0.
bool scanner::get_log(unsigned id, const char* path) {
  if (id != SANE_OPT_ID_DRIVER_LOG && id != SANE_OPT_ID_DEVICE_LOG) return false;
  // The driver takes the path in a buffer of the key's size and may write
  // into it: the caller's text is copied, never lent.
  const device_info* key = device_info_key(id);
  std::vector<char> buffer(static_cast<size_t>(key->size) + 4, '\0');
  // The path must leave room for its terminating zero: with a key size of 256, 255 characters pass
  // and 256 are refused. The refusal is logged in the same form as a driver status.
  if (!path || strlen(path) >= static_cast<size_t>(key->size)) {
    twain_log::line(1, "get log of(%x) = 0x%x\r\n", id, SANE_STATUS_INVAL);
    return false;
  }
  // The terminator is not copied; it comes from the zero-filled buffer.
  memcpy(buffer.data(), path, strlen(path));
  const int status =
      sane_manager::instance()->control_option(handle_, id, SANE_ACTION_GET_VALUE, buffer.data(), nullptr);
  twain_log::line(1, "get log of(%x) = 0x%x\r\n", id, status);
  return status == 0;
}

// Three routes lead to the callback: device information is read by its id, a derived option goes
// to its handler, and an ordinary option goes to get_option_value. A null callback is refused at
// once, since the value has no other way out.
bool scanner::get_value(int id, sane_value_report report, void* param) {
  if (!report) return false;
  sane_manager* manager = sane_manager::instance();
  if (is_device_info_id(id)) {
    const device_info* key = device_info_key(static_cast<unsigned>(id));
    // At least 256 bytes are offered, more if the key asks for more. The extra zero byte below
    // keeps a text that fills the whole room terminated.
    const size_t room = key && key->size > 256 ? static_cast<size_t>(key->size) : 256;
    std::vector<char> buffer(room + 1, '\0');
    if (manager->control_option(handle_, static_cast<uintptr_t>(id), SANE_ACTION_GET_VALUE, buffer.data(),
                                nullptr) != SANE_STATUS_GOOD)
      return false;
    int type = 0;
    get_option_info(id, &type, nullptr, nullptr);
    // Texts reach the callback as a std::string object, other types as the raw bytes of the
    // buffer.
    if (type == 4) {
      const std::string text(buffer.data());
      report(&text, REPORT_CURRENT, REPORT_SINGLE, param);
    } else {
      report(buffer.data(), REPORT_CURRENT, REPORT_SINGLE, param);
    }
    return true;
  }
  const int number = resolve_id(id);
  if (number < 0) return false;
  // A null value with a callback makes the handler read; set_value calls the same handler the
  // other way round, with a value and no callback.
  if (const derived_option* derived = find_derived_option(number))
    return (this->*derived->handler)(derived->base_option, nullptr, report, param) == 0;
  return get_option_value(id, number, report, param);
}

// Reports the current and default values, and the allowed ones where the option has a constraint.
// A callback that returns false merely ends the reporting early: the result stays true, and false
// means the option could not be read or its type is not handled.
bool scanner::get_option_value(int id, int number, sane_value_report report, void* param) {
  // While the scan mode is the continuous one, the stored count has no meaning, so -1 is reported
  // as both current and default. This mirrors set_option_value, where writing -1 switches the
  // mode.
  if (number == option_entry(70)) {
    std::string mode;
    if (current_text(option_entry(69), mode) &&
        without_leading_blanks(mode) == current_language("连续扫描")) {
      const int32_t endless = -1;
      report(&endless, REPORT_CURRENT | REPORT_DEFAULT, REPORT_SINGLE, param);
      return true;
    }
  }
  const SANE_Option_Descriptor* d = descriptor_of(number);
  if (!d) return false;
  int size = 0;
  // The block is owned here and released with free on every way out, including the early returns
  // below.
  std::unique_ptr<void, decltype(&free)> def(default_block(number, &size), &free);
  if (!def) return false;

  switch (d->type) {
    case SANE_TYPE_BOOL: {
      SANE_Word current = 0;
      if (!current_word(number, current)) return false;
      const bool def_on = *static_cast<const unsigned char*>(def.get()) != 0;
      // Both states are listed, whatever the callback returns. With the option on and its default
      // off, false is flagged as the default and true as the current value.
      for (bool member : {false, true})
        report(&member, member_flags((current != 0) == member, def_on == member), REPORT_LIST_MEMBER, param);
      return true;
    }
    case SANE_TYPE_INT:
    case SANE_TYPE_FIXED: {
      const bool fixed = d->type == SANE_TYPE_FIXED;
      SANE_Word current = 0, def_word = 0;
      if (!current_word(number, current)) return false;
      memcpy(&def_word, def.get(), sizeof(def_word));
      // Reading the resolution also refreshes the cached resolution_. A fixed-point value is
      // rounded: the word 13107200 is 200.0 and is kept as 200.
      if (number == option_entry(47))
        resolution_ = fixed ? static_cast<int>(std::lround(SANE_UNFIX(current))) : current;
      auto as_float = [](SANE_Word w) { return static_cast<float>(SANE_UNFIX(w)); };
      // The constraint decides the form of the report: a range gives its parts, a word list gives
      // its members, and without either just the current and default values are given.
      if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
        const SANE_Range& r = *d->constraint.range;
        if (fixed) {
          report_fixed_range(report, param, current, def_word, r.min, r.max, r.quant);
        } else {
          // The two arrays run in parallel, so a change of order in one must be made in the other.
          // The callback may stop after any part.
          const int32_t words[] = {current, def_word, r.min, r.max, r.quant};
          const unsigned flags[] = {REPORT_CURRENT, REPORT_DEFAULT, REPORT_MINIMUM, REPORT_MAXIMUM, REPORT_STEP};
          for (int i = 0; i < 5; ++i)
            if (!report(&words[i], flags[i], REPORT_RANGE_PART, param)) break;
        }
      } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list) {
        const SANE_Word* list = d->constraint.word_list;
        // A SANE word list holds its length in element 0, so members start at index 1. For {3,
        // 200, 300, 600} the loop visits indexes 1 to 3.
        for (SANE_Word i = 1; i <= list[0]; ++i) {
          const unsigned flags = member_flags(list[i] == current, list[i] == def_word);
          const float f = as_float(list[i]);
          const bool go_on = fixed ? report(&f, flags, REPORT_LIST_MEMBER, param)
                                   : report(&list[i], flags, REPORT_LIST_MEMBER, param);
          if (!go_on) break;
        }
      } else if (fixed) {
        report_float_pair(report, param, as_float(current), as_float(def_word));
      } else {
        report_int_pair(report, param, current, def_word);
      }
      return true;
    }
    case SANE_TYPE_STRING: {
      std::string current;
      if (!current_text(number, current)) return false;
      const std::string def_text(static_cast<const char*>(def.get()));
      if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST && d->constraint.string_list) {
        // Unlike the word list, the string list carries no count and ends at a null pointer.
        for (const SANE_String_Const* member = d->constraint.string_list; *member; ++member) {
          const std::string text(*member);
          const unsigned flags = member_flags(text == current, text == def_text);
          bool go_on;
          // Asked for by its TWAIN id, the language is reported as a numeric code; through any
          // other id the same option gives its text.
          if (id == twain_language_id) {
            const int32_t code = code_of_text(language_table, text, 41);
            go_on = report(&code, flags, REPORT_LIST_MEMBER, param);
          } else {
            go_on = report(&text, flags, REPORT_LIST_MEMBER, param);
          }
          if (!go_on) break;
        }
      } else if (current != def_text) {
        if (report(&current, REPORT_CURRENT, REPORT_SINGLE, param))
          report(&def_text, REPORT_DEFAULT, REPORT_SINGLE, param);
      } else {
        report(&current, REPORT_CURRENT | REPORT_DEFAULT, REPORT_SINGLE, param);
      }
      return true;
    }
    default:
      return false;
  }
}

// An unknown id is reported before a null value is, so a null value for an unknown id gives
// SANE_STATUS_UNSUPPORTED. Device information goes straight to the driver and does not mark the
// options as changed.
int scanner::set_value(int id, void* value) {
  sane_manager* manager = sane_manager::instance();
  if (is_device_info_id(id)) {
    if (!value) return SANE_STATUS_INVAL;
    return manager->control_option(handle_, static_cast<uintptr_t>(id), SANE_ACTION_SET_VALUE, value, nullptr);
  }
  const int number = resolve_id(id);
  if (number < 0) return SANE_STATUS_UNSUPPORTED;
  if (!value) return SCANNER_ERR_INVALID_PARAMETER;
  const derived_option* derived = find_derived_option(number);
  if (derived) {
    // Serves the log alone: options registered with base -1 have no base name to print. For those
    // with a base, at most 4 bytes of the value are shown.
    if (const SANE_Option_Descriptor* base = descriptor_of(derived->base_option)) {
      // Only the bytes the option's value has: a switch is one byte.
      int32_t shown = 0;
      memcpy(&shown, value, static_cast<size_t>(std::min(derived->value_size, 4)));
      twain_log::line(0, "set_value of %s(0x%x) of ID %d, base id = %d)\r\n", base->name, shown, number,
                      derived->base_option);
    }
    // Set before the handler runs, so the flag tells that a change was attempted, even if the
    // handler then reports an error.
    options_changed_ = 1;
    return (this->*derived->handler)(derived->base_option, value, nullptr, nullptr);
  }
  const SANE_Option_Descriptor* d = descriptor_of(number);
  if (!d) return SANE_STATUS_UNSUPPORTED;
  options_changed_ = 1;
  return set_option_value(id, number, d, value);
}

// The value must be writable: for switches, integers and fixed-point options the word is copied
// back into it after the write. Texts are only read.
int scanner::set_option_value(int id, int number, const SANE_Option_Descriptor* d, void* value) {
  std::string language;
  // Under the TWAIN id the value points to an int code although the option is a text. It is
  // translated here and kept in language for the write below, because value_as_text would treat
  // the int as a std::string.
  if (id == twain_language_id) {
    const char* text = text_of_code(language_table, *static_cast<const int*>(value));
    // A code the table does not know is replaced by the text of code 41, so an unknown code still
    // selects a language.
    language = current_language(text ? text : text_of_code(language_table, 41));
    twain_log::line(0, "set_value of %s(%s) of ID %d\r\n", d->name, language.c_str(), number);
  } else {
    twain_log::line(0, "set_value of %s(%s) of ID %d\r\n", d->name, value_as_text(d->type, value).c_str(), number);
  }

  if (number == option_entry(70)) {
    // Continuous scanning is a scan mode; the data source sees it as count -1.
    std::string mode;
    const bool endless = current_text(option_entry(69), mode) &&
                         without_leading_blanks(mode) == current_language("连续扫描");
    // Only a disagreement between mode and count changes the mode: a count of 5 in continuous mode
    // selects the counted mode, and -1 in counted mode selects the continuous one. The count
    // itself is still written afterwards, and the returned status is that write's.
    const bool wants_endless = *static_cast<const int*>(value) == -1;
    if (endless && !wants_endless) set_text(option_entry(69), current_language("扫描指定张数"));
    else if (!endless && wants_endless) set_text(option_entry(69), current_language("连续扫描"));
  }

  int status;
  switch (d->type) {
    case SANE_TYPE_BOOL: {
      SANE_Word word = *static_cast<const unsigned char*>(value) ? SANE_TRUE : SANE_FALSE;
      status = set_word(number, word);
      *static_cast<unsigned char*>(value) = word ? 1 : 0;
      break;
    }
    case SANE_TYPE_INT: {
      SANE_Word word = *static_cast<const int*>(value);
      status = set_word(number, word);
      *static_cast<int*>(value) = word;
      break;
    }
    case SANE_TYPE_FIXED: {
      // The float becomes a 16.16 word by scaling and truncating: 0.1 gives 6553.6, hence 6553,
      // which reads back as about 0.09999 if the driver keeps it.
      const double raw = static_cast<double>(*static_cast<const float*>(value)) * 65536.0;
      // Converting a double outside the range of int is undefined, so it is refused first. The
      // limits are exclusive: 32767.5 passes, while 32768 and -32768 do not. Writing the test as a
      // negation also catches NaN, for which both comparisons are false.
      if (!(raw > -2147483648.0 && raw < 2147483648.0)) return SCANNER_ERR_INVALID_PARAMETER;
      SANE_Word word = static_cast<SANE_Word>(raw);
      status = set_word(number, word);
      *static_cast<float*>(value) = static_cast<float>(SANE_UNFIX(word));
      break;
    }
    case SANE_TYPE_STRING:
      status = set_text(number, id == twain_language_id ? language : *static_cast<const std::string*>(value));
      break;
    default:
      status = SANE_STATUS_UNSUPPORTED;
      break;
  }
  // This has to follow the switch, because it reads the value after the copy back and so caches
  // the word that went through set_word, not the caller's original number.
  if (number == option_entry(47)) {
    if (d->type == SANE_TYPE_FIXED)
      resolution_ = static_cast<int>(std::lround(*static_cast<const float*>(value)));
    else if (d->type == SANE_TYPE_INT)
      resolution_ = *static_cast<const int*>(value);
  }
  return to_driver_status(status);
}

int scanner::convert_image_format(image_format_conversion* record) {
  return sane_manager::instance()->io_control(handle_, IO_CTRL_CODE_CONVERT_IMAGE_FORMAT, record, nullptr);
}

int scanner::free_formatted_image(image_format_conversion* record, int value) {
  // What the driver allocated for the caller is the converted image, never
  // the caller's record.
  if (!record) return SANE_STATUS_INVAL;
  // io_control takes the length by pointer, so it needs a variable of its own.
  unsigned length = static_cast<unsigned>(value);
  const int status = sane_manager::instance()->io_control(handle_, IO_CTRL_CODE_FREE_BUFFER, record->dst_data, &length);
  // The pointer is cleared only once the driver has released the image, so the record does not
  // keep a dangling address. On failure it still holds the image and its length.
  if (status == SANE_STATUS_GOOD) {
    record->dst_data = nullptr;
    record->dst_length = 0;
  }
  return status;
}

// Passes the keys of the id map, device information ids included, until the callback returns
// false. The result is 0 in each case, also for a null callback, so it does not tell whether the
// run was cut short.
int scanner::enum_options(sane_option_enum fn, void* param) {
  if (!fn) return 0;
  for (const auto& entry : id_map_)
    if (!fn(static_cast<unsigned>(entry.first), param)) break;
  return 0;
}

int scanner::get_option_none() { return -1; }
// The getters return what build_option_map stored in the slots, and a slot the device did not fill
// holds -1. The slot numbers must match slot_of_fixed_id there; this one and slot 95 are assigned
// singly, outside the run that starts at 24.
int scanner::get_option_color_correction() { return option_entry(22); }
// Start of the run computed as 24 + (id - SANE_OPT_ID_IS_MULTIOUT). An id two above that constant
// lands in slot 26, so changing the order of the ids would shift the getters that follow.
int scanner::get_option_is_multiout() { return option_entry(24); }
int scanner::get_option_multiout_type() { return option_entry(25); }
int scanner::get_option_mode() { return option_entry(26); }
int scanner::get_option_filter() { return option_entry(27); }
int scanner::get_option_is_rid_multiout_red() { return option_entry(28); }
int scanner::get_option_is_rid_answer_sheet_red() { return option_entry(29); }
int scanner::get_option_is_erase_bkg() { return option_entry(30); }
int scanner::get_option_bkg_color_range() { return option_entry(31); }
int scanner::get_option_sharpen() { return option_entry(32); }
int scanner::get_option_is_rid_morr() { return option_entry(33); }
int scanner::get_option_is_rid_grid() { return option_entry(34); }
int scanner::get_option_is_err_extension() { return option_entry(35); }
int scanner::get_option_is_noise_optimize() { return option_entry(36); }
int scanner::get_option_noise_size() { return option_entry(37); }
int scanner::get_option_paper() { return option_entry(38); }
int scanner::get_option_is_custom_area() { return option_entry(39); }
int scanner::get_option_tl_x() { return option_entry(40); }
int scanner::get_option_br_x() { return option_entry(41); }
int scanner::get_option_tl_y() { return option_entry(42); }
int scanner::get_option_br_y() { return option_entry(43); }
int scanner::get_option_is_size_check() { return option_entry(44); }
int scanner::get_option_page() { return option_entry(45); }
int scanner::get_option_blank_sensitivity() { return option_entry(46); }
int scanner::get_option_resolution() { return option_entry(47); }
int scanner::get_option_image_quality() { return option_entry(48); }
int scanner::get_option_is_exchange() { return option_entry(49); }
int scanner::get_option_is_split() { return option_entry(50); }
int scanner::get_option_is_anti_skew() { return option_entry(51); }
// apply_local_scheme reads the same slot and skips custom gamma data when it is -1 or belongs to
// another option.
int scanner::get_option_is_custom_gamma() { return option_entry(52); }
int scanner::get_option_brightness() { return option_entry(53); }
int scanner::get_option_contrast() { return option_entry(54); }
int scanner::get_option_gamma() { return option_entry(55); }
int scanner::get_option_is_erase_black_frame() { return option_entry(56); }
int scanner::get_option_is_dark_sample() { return option_entry(57); }
int scanner::get_option_threshold() { return option_entry(58); }
int scanner::get_option_anti_noise_level() { return option_entry(59); }
int scanner::get_option_margin() { return option_entry(60); }
int scanner::get_option_bkg_fill_mode() { return option_entry(61); }
int scanner::get_option_is_anti_permeate() { return option_entry(62); }
int scanner::get_option_permeate_level() { return option_entry(63); }
// If the device leaves this slot at -1, build_option_map registers derived options for slots 64
// and 65 based on the options in slots 86 and 87.
int scanner::get_option_is_rid_hole() { return option_entry(64); }
int scanner::get_option_search_hole_range() { return option_entry(65); }
int scanner::get_option_is_fill_color() { return option_entry(66); }
int scanner::get_option_is_ultrosonic() { return option_entry(67); }
int scanner::get_option_is_staple() { return option_entry(68); }
// Slots 69 and 70 are used together: reading or writing the count in slot 70 also consults the
// mode in slot 69.
int scanner::get_option_scan_mode() { return option_entry(69); }
int scanner::get_option_scan_count() { return option_entry(70); }
int scanner::get_option_direction() { return option_entry(71); }
int scanner::get_option_is_rotate_bkg_180() { return option_entry(72); }
int scanner::get_option_is_check_dog_ear() { return option_entry(73); }
int scanner::get_option_dog_ear_size() { return option_entry(74); }
int scanner::get_option_is_check_askew() { return option_entry(75); }
int scanner::get_option_askew_range() { return option_entry(76); }
// The exception to the -1 rule: if no option fills this slot, build_option_map puts the fixed id
// SANE_OPT_ID_BINARY_THRESHOLD there, so a result other than -1 does not prove that the device has
// the option.
int scanner::get_option_binary_threshold() { return option_entry(77); }
int scanner::get_option_is_photo_mode() { return option_entry(78); }
int scanner::get_option_double_feed() { return option_entry(79); }
int scanner::get_option_is_wait_scan() { return option_entry(80); }
int scanner::get_option_feed_strength() { return option_entry(81); }
int scanner::get_option_time_to_sleep() { return option_entry(82); }
int scanner::get_option_is_auto_strength() { return option_entry(83); }
int scanner::get_option_feed_strength_value() { return option_entry(84); }
int scanner::get_option_reverse_bw() { return option_entry(85); }
int scanner::get_option_is_rid_hole_l() { return option_entry(86); }
int scanner::get_option_search_hole_range_l() { return option_entry(87); }
int scanner::get_option_is_rid_hole_r() { return option_entry(88); }
int scanner::get_option_search_hole_range_r() { return option_entry(89); }
int scanner::get_option_is_rid_hole_t() { return option_entry(90); }
int scanner::get_option_search_hole_range_t() { return option_entry(91); }
int scanner::get_option_is_rid_hole_b() { return option_entry(92); }
int scanner::get_option_search_hole_range_b() { return option_entry(93); }
int scanner::get_option_fold_type() { return option_entry(94); }
int scanner::get_option_discardblank() { return option_entry(95); }
