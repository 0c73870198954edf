// The derived TWAIN options that stand on driver options: TWAIN codes,
// switches and angles turned into the driver's texts and back, and the
// whole-page hole options of devices that have per-side ones only.
#include <cmath>
#include <cstring>

#include "derived_option_tables.h"
#include "option_value_reports.h"
#include "sane_status_map.h"
#include "scanner.h"

namespace {

// A read of the driver option failed as control_option's GET fails.
constexpr int read_failed = SCANNER_ERR_IO;

// Copies the four bytes out, so the caller's buffer needs no int32_t alignment. It must not be
// null.
int32_t code_value(const void* value) {
  int32_t code;
  memcpy(&code, value, sizeof(code));
  return code;
}

// TWAIN switches arrive as a single byte; reading a wider integer here would pick up bytes beyond
// the value.
bool switch_value(const void* value) { return *static_cast<const unsigned char*>(value) != 0; }

// Callers walk the list up to its null end after this test, so it also rules out a missing
// descriptor and a null list pointer.
bool has_string_list(const SANE_Option_Descriptor* d) {
  return d && d->constraint_type == SANE_CONSTRAINT_STRING_LIST && d->constraint.string_list;
}

// The tolerance is absolute. Near 90 neighbouring floats lie about 7.6e-6 apart, so at such angles
// this amounts to an exact match; the slack helps just for small values.
bool same_angle(float a, float b) { return std::fabs(a - b) < 1e-6f; }

}  // namespace

// Hands out the next pseudo id, keeps the record for find_derived_option and stores the id in the
// slot that a get_option_ex getter reads. close() sets the counter back to first_derived_id, so
// ids start over with the next open and must not be kept across it.
int scanner::register_derived_option(int slot, int base_option, derived_handler handler, int value_size) {
  const int id = derived_counter_++;
  derived_options_.push_back({id, base_option, handler, value_size});
  option_entry(slot) = id;
  return id;
}

// Linear search by id. The result points at the stored record, not at a copy, and is null for an
// id that was not registered.
const scanner::derived_option* scanner::find_derived_option(int pseudo_id) const {
  for (const auto& option : derived_options_)
    if (option.pseudo_id == pseudo_id) return &option;
  return nullptr;
}

// Multi-output as a TWAIN code, where -1 stands for no multi-output. A written code without a text
// in the table is refused, as there is no neutral text to fall back on.
int scanner::handle_ex_multiout_type(int number, void* value, sane_value_report report, void* param) {
  if (!report) {
    const char* text = text_of_code(multi_output_table, code_value(value));
    if (!text) return SCANNER_ERR_INVALID_PARAMETER;
    return to_driver_status(set_text(number, current_language(text)));
  }
  std::string text;
  SANE_Word on = 0;
  if (!current_text(number, text)) return read_failed;
  // The driver keeps a text even while its multi-output switch, entry 24, is off. The text
  // therefore counts as current just when that switch reads nonzero; otherwise the current code is
  // -1.
  const bool multiout = current_word(option_entry(24), on) && on;
  const int current = multiout ? code_of_text(multi_output_table, text, -1) : -1;
  const int def = code_of_text(multi_output_table, default_text(number), -1);
  const SANE_Option_Descriptor* d = descriptor_of(number);
  if (!has_string_list(d)) {
    report_int_pair(report, param, current, def);
    return 0;
  }
  // The driver's list has no member for "off", so -1 is put in front of it. With entry 24 off and
  // a default text that the table knows, this member is current but not default.
  const int32_t none = -1;
  if (!report(&none, member_flags(current == none, def == none), REPORT_LIST_MEMBER, param)) return 0;
  for (const SANE_String_Const* member = d->constraint.string_list; *member; ++member) {
    const int32_t code = code_of_text(multi_output_table, *member, -1);
    if (!report(&code, member_flags(code == current, code == def), REPORT_LIST_MEMBER, param)) break;
  }
  return 0;
}

// Reads and writes both have a fallback: a text without a code in the table reads as 2572, and an
// unknown code still sets a valid text. Neither leads to an error.
int scanner::handle_ex_pixel_type(int number, void* value, sane_value_report report, void* param) {
  if (!report) {
    // An unknown code sets the automatic colour recognition, in the current
    // language as every text the driver takes.
    const char* text = text_of_code(colour_mode_table, code_value(value));
    return to_driver_status(set_text(number, current_language(text ? text : "颜色自动识别")));
  }
  std::string text;
  if (!current_text(number, text)) return read_failed;
  const int current = code_of_text(colour_mode_table, text, 2572);
  const int def = code_of_text(colour_mode_table, default_text(number), 2572);
  const SANE_Option_Descriptor* d = descriptor_of(number);
  if (!has_string_list(d)) {
    report_int_pair(report, param, current, def);
    return 0;
  }
  for (const SANE_String_Const* member = d->constraint.string_list; *member; ++member) {
    // Texts unknown to the table share the code 2572, so that code can be reported more than once.
    const int32_t code = code_of_text(colour_mode_table, *member, 2572);
    if (!report(&code, member_flags(code == current, code == def), REPORT_LIST_MEMBER, param)) break;
  }
  return 0;
}

// Uses the same table as handle_ex_pixel_type but with other fallbacks: an unknown text reads as
// -1 and an unknown code sets 24-bit colour. The read gives just the current and default codes,
// even if the driver option has a list.
int scanner::handle_ex_auto_color(int number, void* value, sane_value_report report, void* param) {
  if (!report) {
    const char* text = text_of_code(colour_mode_table, code_value(value));
    return to_driver_status(set_text(number, current_language(text ? text : "24位彩色")));
  }
  std::string text;
  if (!current_text(number, text)) return read_failed;
  report_int_pair(report, param, code_of_text(colour_mode_table, text, -1),
                  code_of_text(colour_mode_table, default_text(number), -1));
  return 0;
}

// Code 0 covers any text that the table lacks, and an unknown code written switches sharpening
// off.
int scanner::handle_ex_sharpen(int number, void* value, sane_value_report report, void* param) {
  if (!report) {
    const char* text = text_of_code(sharpen_table, code_value(value));
    return to_driver_status(set_text(number, current_language(text ? text : "无")));
  }
  std::string text;
  if (!current_text(number, text)) return read_failed;
  const int current = code_of_text(sharpen_table, text, 0);
  const int def = code_of_text(sharpen_table, default_text(number), 0);
  const SANE_Option_Descriptor* d = descriptor_of(number);
  if (!has_string_list(d)) {
    report_int_pair(report, param, current, def);
    return 0;
  }
  for (const SANE_String_Const* member = d->constraint.string_list; *member; ++member) {
    const int32_t code = code_of_text(sharpen_table, *member, 0);
    if (!report(&code, member_flags(code == current, code == def), REPORT_LIST_MEMBER, param)) break;
  }
  return 0;
}

// Paper sizes as TWAIN codes. A code without a text is refused instead of being replaced, so a
// wrong code does not change the page size.
int scanner::handle_ex_paper(int number, void* value, sane_value_report report, void* param) {
  if (!report) {
    int code = code_value(value);
    // Code 0 is treated as 52 before the lookup, so both codes set the same paper.
    if (code == 0) code = 52;
    const char* text = text_of_code(paper_size_table, code);
    if (!text) return SCANNER_ERR_INVALID_PARAMETER;
    return set_text(number, current_language(text));
  }
  std::string text;
  if (!current_text(number, text)) return read_failed;
  const int current = code_of_text(paper_size_table, text, -1);
  const int def = code_of_text(paper_size_table, default_text(number), -1);
  const SANE_Option_Descriptor* d = descriptor_of(number);
  if (!has_string_list(d)) {
    report_int_pair(report, param, current, def);
    return 0;
  }
  for (const SANE_String_Const* member = d->constraint.string_list; *member; ++member) {
    const int32_t code = code_of_text(paper_size_table, *member, -1);
    // Sizes that have no TWAIN code are left out of the list. If the current paper is one of them,
    // current is -1 and no member is marked as current.
    if (code == -1) continue;
    if (!report(&code, member_flags(code == current, code == def), REPORT_LIST_MEMBER, param)) break;
  }
  return 0;
}

// Orientation is not an option of its own but part of the paper text. The current paper is
// therefore read first, for a write too, since its portrait and landscape pair decides which text
// to set.
int scanner::handle_ex_paper_lateral(int number, void* value, sane_value_report report, void* param) {
  std::string text;
  if (!current_text(number, text)) return read_failed;
  // The pair table is searched with the default-language text, while set_text takes the current
  // language; hence the conversions in both directions.
  const std::string paper = default_language(text);
  const orientation_pair* pair = orientation_pair_of(paper);
  const bool landscape = pair && is_landscape(*pair, paper);
  if (report) {
    report_bool_pair(report, param, landscape, false);
    return 0;
  }
  const bool wanted = switch_value(value);
  // A paper outside the pair table has no landscape partner. Switching on then picks A4 landscape,
  // and switching off has nothing to undo and succeeds.
  if (!pair) return wanted ? to_driver_status(set_text(number, current_language("A4横向"))) : 0;
  // The paper already lies the wanted way, so the driver option is left untouched.
  if (wanted == landscape) return 0;
  return to_driver_status(set_text(number, current_language(wanted ? pair->landscape : pair->portrait)));
}

// Presents a driver text option as a switch: on is one particular text, and a null off_text means
// that off returns to the option's default text.
int scanner::text_switch(int number, void* value, sane_value_report report, void* param, const char* on_text,
                         const char* off_text) {
  const std::string on = current_language(on_text);
  if (!report) {
    if (switch_value(value)) return to_driver_status(set_text(number, on));
    return to_driver_status(set_text(number, off_text ? current_language(off_text) : default_text(number)));
  }
  std::string text;
  if (!current_text(number, text)) return read_failed;
  // Any text other than the on text reads as off. For handle_ex_auto_paper_size, a fixed size such
  // as A5 is off just as A4 is.
  report_bool_pair(report, param, text == on, default_text(number) == on);
  return 0;
}

// Switching off sets A4 and does not bring back the paper that was chosen before.
int scanner::handle_ex_auto_paper_size(int number, void* value, sane_value_report report, void* param) {
  return text_switch(number, value, report, param, "匹配原始尺寸", "A4");
}

int scanner::handle_ex_max_size_crop(int number, void* value, sane_value_report report, void* param) {
  return text_switch(number, value, report, param, "最大扫描尺寸自动裁切", "最大扫描尺寸");
}

int scanner::handle_ex_duplex(int number, void* value, sane_value_report report, void* param) {
  return text_switch(number, value, report, param, "双面", "单面");
}

int scanner::handle_ex_fill_background(int number, void* value, sane_value_report report, void* param) {
  return text_switch(number, value, report, param, "凸多边形", "凹多边形");
}

// Passes no off text, so off restores the driver's default for this option; the receipt and fold
// switches below do the same.
int scanner::handle_ex_discard_blank_page(int number, void* value, sane_value_report report, void* param) {
  return text_switch(number, value, report, param, "跳过空白页（通用）", nullptr);
}

int scanner::handle_ex_discard_blank_receipt(int number, void* value, sane_value_report report, void* param) {
  return text_switch(number, value, report, param, "跳过空白页（发票纸）", nullptr);
}

int scanner::handle_ex_page_fold(int number, void* value, sane_value_report report, void* param) {
  return text_switch(number, value, report, param, "对折", nullptr);
}

// Angles travel as floats. direction_text turns a written one into a driver text, and
// direction_angle does the reverse from default-language texts, which is why texts are converted
// before they are passed to it.
int scanner::handle_ex_direction(int number, void* value, sane_value_report report, void* param) {
  if (!report) {
    float angle;
    memcpy(&angle, value, sizeof(angle));
    return to_driver_status(set_text(number, current_language(direction_text(angle))));
  }
  std::string text;
  if (!current_text(number, text)) return read_failed;
  const float current = direction_angle(default_language(text));
  const float def = direction_angle(default_language(default_text(number)));
  const SANE_Option_Descriptor* d = descriptor_of(number);
  if (!has_string_list(d)) {
    report_float_pair(report, param, current, def);
    return 0;
  }
  for (const SANE_String_Const* member = d->constraint.string_list; *member; ++member) {
    const float angle = direction_angle(default_language(*member));
    if (!report(&angle, member_flags(same_angle(angle, current), same_angle(angle, def)), REPORT_LIST_MEMBER, param))
      break;
  }
  return 0;
}

// One driver option mixes the dropout and the enhancement colours in a single list, and this
// splits it into two TWAIN options. enhance chooses which table is the option's own; an unknown
// code written sets the text for no dropout.
int scanner::colour_filter(int number, void* value, sane_value_report report, void* param, bool enhance) {
  const code_table& own = enhance ? colour_enhance_table : colour_dropout_table;
  const code_table& other = enhance ? colour_dropout_table : colour_enhance_table;
  const SANE_Option_Descriptor* d = descriptor_of(number);
  if (!d) return SCANNER_ERR_DEVICE_NOT_SUPPORT;
  if (!report) {
    const char* text = text_of_code(own, code_value(value));
    return to_driver_status(set_text(number, current_language(text ? text : "不除色")));
  }
  // A text is a value of this option's table, of the other one, or neither (0).
  struct classified {
    bool own;
    bool other;
    int32_t value;
  };
  auto classify = [&](const std::string& text) {
    const std::string t = default_language(text);
    bool found = false;
    // The option's own table is searched first, so a text present in both tables counts as its
    // own.
    int code = code_of_default_text(own, t, 0, &found);
    if (found) return classified{true, false, code};
    code = code_of_default_text(other, t, 0, &found);
    return classified{false, found, code};
  };
  std::string text;
  if (current_text(number, text) && has_string_list(d)) {
    const classified current = classify(text);
    for (const SANE_String_Const* member = d->constraint.string_list; *member; ++member) {
      const classified m = classify(*member);
      // Drops the colours that belong to the sibling option. Neutral texts, with value 0, stay in
      // both lists.
      if (m.other && m.value != 0) continue;
      // While the driver holds a colour of the sibling option, current.own is false and no member
      // is marked current, even if the numeric codes happen to coincide. The default is value 0,
      // not the driver's default text.
      const unsigned flags = member_flags(current.own && m.value == current.value, m.value == 0);
      if (!report(&m.value, flags, REPORT_LIST_MEMBER, param)) break;
    }
  }
  // The data source takes this option's list from the reports alone.
  return SCANNER_ERR_DEVICE_NOT_SUPPORT;
}

int scanner::handle_ex_color_filter(int number, void* value, sane_value_report report, void* param) {
  return colour_filter(number, value, report, param, false);
}

int scanner::handle_ex_color_enhance(int number, void* value, sane_value_report report, void* param) {
  return colour_filter(number, value, report, param, true);
}

// One switch for the whole page over the per-side switches in entries 86 (left) and 88 (right),
// where -1 marks a side the device lacks. A write goes to both sides present.
int scanner::handle_ex_rid_hole_switch(int, void* value, sane_value_report report, void* param) {
  const int left = option_entry(86), right = option_entry(88);
  if (left == -1 && right == -1) return SCANNER_ERR_DEVICE_NOT_SUPPORT;
  if (!report) {
    const SANE_Word on = switch_value(value) ? 1 : 0;
    int status = SANE_STATUS_GOOD;
    for (int side : {left, right})
      if (side != -1) status = set_word(side, on);
    return status;
  }
  SANE_Word current = 0, def = 0;
  const bool left_read = left != -1 && current_word(left, current);
  if (left_read) def = default_word(left);
  // The right side is asked when the left is absent, unreadable or off, so the page reads as on if
  // either side is. With left 0 and right 1, both the current value and the default come from the
  // right; with left 1 the right is not read.
  if (!left_read || current == 0) {
    if (right != -1 && current_word(right, current)) def = default_word(right);
  }
  report_bool_pair(report, param, current == 1, def == 1);
  return 0;
}

// One hole range for the whole page: a write goes to the left side, entry 87, and to the right,
// entry 89, if there is one. Reads take the left side alone, so the left one is required.
int scanner::handle_ex_rid_hole_range(int, void* value, sane_value_report report, void* param) {
  const int left = option_entry(87), right = option_entry(89);
  if (left == -1) return SCANNER_ERR_DEVICE_NOT_SUPPORT;
  if (!report) {
    float ratio;
    memcpy(&ratio, value, sizeof(ratio));
    // The driver takes 16.16 fixed-point words. A ratio of 0.05 gives 3276.8, which the cast below
    // cuts to 3276.
    const double raw = static_cast<double>(ratio) * 65536.0;
    // Written as a negated range test so that NaN fails it as well. Converting a double outside
    // the integer's range is undefined in C++, so ratios of 32768 and up, or -32768 and down, are
    // refused before any side is written.
    if (!(raw > -2147483648.0 && raw < 2147483648.0)) return SANE_STATUS_INVAL;
    int status = SANE_STATUS_GOOD;
    for (int side : {left, right})
      if (side != -1) status = set_word(side, static_cast<SANE_Word>(raw));
    return status;
  }
  SANE_Word current = 0;
  if (!current_word(left, current)) return read_failed;
  const SANE_Word def = default_word(left);
  const SANE_Option_Descriptor* d = descriptor_of(left);
  if (d && d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
    // The limits and the step are the left side's, handed on as raw fixed-point words like current
    // and def.
    const SANE_Range& r = *d->constraint.range;
    report_fixed_range(report, param, current, def, r.min, r.max, r.quant);
  } else {
    // Without a range just the two values are told, converted to floats here: 3276 becomes about
    // 0.04999.
    report_float_pair(report, param, static_cast<float>(SANE_UNFIX(current)), static_cast<float>(SANE_UNFIX(def)));
  }
  return 0;
}
// The getters from here on read entries 96 to 120, one slot per derived option. The result is the
// pseudo id that register_derived_option stored in that slot, not a driver option number, so a
// slot number must stay the same here and at its registration.
int scanner::get_option_ex_multiout_type() { return option_entry(96); }
int scanner::get_option_ex_auto_color() { return option_entry(97); }
int scanner::get_option_ex_pixel_type() { return option_entry(98); }
int scanner::get_option_ex_sharpen() { return option_entry(99); }
int scanner::get_option_ex_paper() { return option_entry(100); }
int scanner::get_option_ex_paper_lateral() { return option_entry(101); }
int scanner::get_option_ex_auto_paper_size() { return option_entry(102); }
int scanner::get_option_ex_max_size_crop() { return option_entry(103); }
int scanner::get_option_ex_direction() { return option_entry(104); }
int scanner::get_option_ex_duplex() { return option_entry(105); }
int scanner::get_option_ex_fill_background() { return option_entry(106); }
int scanner::get_option_ex_discard_blank_page() { return option_entry(107); }
int scanner::get_option_ex_discard_blank_receipt() { return option_entry(108); }
int scanner::get_option_ex_page_fold() { return option_entry(109); }
int scanner::get_option_ex_color_filter() { return option_entry(110); }
int scanner::get_option_ex_color_enhance() { return option_entry(111); }
int scanner::get_option_ex_final_compression() { return option_entry(112); }
int scanner::get_option_ex_final_format() { return option_entry(113); }
int scanner::get_option_ex_serial_number() { return option_entry(114); }
int scanner::get_option_ex_wait_scan() { return option_entry(115); }
int scanner::get_option_ex_rid_hole() { return option_entry(116); }
int scanner::get_option_ex_8105() { return option_entry(117); }
int scanner::get_option_ex_sleep_time() { return option_entry(118); }
int scanner::get_option_ex_firmware_version() { return option_entry(119); }
int scanner::get_option_ex_device_ip() { return option_entry(120); }
