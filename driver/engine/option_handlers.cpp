// The handler map and the handlers of the image options: flags, numbers and
// the string options that map to codes.
#include <lang.h>

#include <cstring>

#include "edition.h"
#include "engine/kx_scanner_object.h"
#include "engine/option_texts.h"
#include "platform/scanner_log.h"

namespace {

// Turns a raw option write into scanner state. register_setting_handlers ties each option name to
// a member function, which reads the caller's buffer as a one-byte flag, a 32-bit integer, a
// double or a text and stores the result in a member or in a bit field of image_prc_param_.
// Checked values are adjusted first, and an adjusted value goes back into the same buffer with the
// answer NOT_EXACT, so caller and driver agree on what is in force. Where the device family has a
// say, the handler also calls an on_..._changed hook, whose status is handled case by case.
// Handlers that affect other options answer RELOAD_OPT_PARAM instead.
constexpr char kBkgColorRange[] = "bkg-color-range";
// These names are arrays because a string literal cannot be a template argument, while a static
// array can. The same constant serves as map key and as the name the handler checks against, so
// the two cannot drift apart.
constexpr char kNoiseSize[] = "noise-size";
constexpr char kBlankSensitivity[] = "blank-sensitivity";
constexpr char kThreshold[] = "threshold";
constexpr char kAntiNoiseLevel[] = "anti-noise-level";
constexpr char kMargin[] = "margin";
constexpr char kDogEarSize[] = "dog-ear-size";
constexpr char kTlX[] = "tl-x";
constexpr char kTlY[] = "tl-y";
constexpr char kBrX[] = "br-x";
constexpr char kBrY[] = "br-y";
constexpr char kHoleL[] = "search-hole-range-l";
constexpr char kHoleR[] = "search-hole-range-r";
constexpr char kHoleT[] = "search-hole-range-t";
constexpr char kHoleB[] = "search-hole-range-b";

// A flag is exactly one byte and any nonzero value counts as true. A caller that passes an int is
// read by its first byte only: on a little-endian machine 256 would come out as false.
bool bool_value(const void* data) { return *static_cast<const uint8_t*>(data) != 0; }

// Writes one byte, 0 or 1, so a one-byte buffer is enough for a flag that is handed back.
void put_bool(void* data, bool v) { *static_cast<uint8_t*>(data) = v ? 1 : 0; }

// Copies four bytes instead of dereferencing an int pointer, because the caller's buffer need not
// be aligned. The buffer must hold at least four readable bytes.
int int_value(const void* data) {
  int32_t v;
  memcpy(&v, data, sizeof(v));
  return v;
}

// The value passes through an int32_t so that exactly four bytes are written, matching what
// int_value reads.
void put_int(void* data, int v) {
  const int32_t w = v;
  memcpy(data, &w, sizeof(w));
}

// Reads eight bytes by copy, for the same alignment reason as int_value. A caller that supplies a
// float or an int for such an option would be misread.
double double_value(const void* data) {
  double v;
  memcpy(&v, data, sizeof(v));
  return v;
}

void put_double(void* data, double v) { memcpy(data, &v, sizeof(v)); }

const char* status_name(int status) { return kx_scanner_err_name(status); }

}  // namespace

// Assigning the whole map replaces its former content, so a second call gives the same result. A
// new option needs an entry here. setting_restore also walks this map, so a name without an entry
// is not reset by it.
void kx_scanner::register_setting_handlers() {
  setting_map_ = {
      {"restore", &kx_scanner::setting_restore},
      {"help", &kx_scanner::setting_help},
      {"mode", &kx_scanner::setting_mode},
      {"is-multiout", &kx_scanner::setting_is_multiout},
      {"multiout-type", &kx_scanner::setting_multiout_type},
      {"filter", &kx_scanner::setting_filter},
      {"is-rid-multiout-red", &kx_scanner::setting_is_rid_multiout_red},
      {"is-rid-answer-sheet-red", &kx_scanner::setting_is_rid_answer_sheet_red},
      {"is-erase-bkg", &kx_scanner::setting_prc_bit<prc::erase_bkg.shift>},
      {"is-noise-optimize", &kx_scanner::setting_prc_bit<prc::noise_optimize.shift>},
      {"is-exchange", &kx_scanner::setting_prc_bit<prc::exchange.shift>},
      {"is-split", &kx_scanner::setting_prc_bit<prc::split.shift>},
      {"is-rid-hole", &kx_scanner::setting_prc_bit<prc::rid_hole.shift>},
      {"is-dark-sample", &kx_scanner::setting_prc_bit<prc::dark_sample.shift>},
      {"is-rotate-bkg-180", &kx_scanner::setting_prc_bit<prc::rotate_bkg_180.shift>},
      {"is-check-dog-ear", &kx_scanner::setting_prc_bit<prc::check_dog_ear.shift>},
      {"is-anti-permeate", &kx_scanner::setting_prc_bit<prc::anti_permeate.shift>},
      {"is-err-extension", &kx_scanner::setting_prc_bit<prc::err_extension.shift>},
      {"is-erase-black-frame", &kx_scanner::setting_prc_bit<prc::erase_black_frame.shift>},
      {"is-anti-skew", &kx_scanner::setting_prc_bit<prc::anti_skew.shift>},
      {kBkgColorRange, &kx_scanner::setting_int_member<&kx_scanner::bkg_color_range_, kBkgColorRange>},
      {kNoiseSize, &kx_scanner::setting_int_member<&kx_scanner::noise_size_, kNoiseSize>},
      {kBlankSensitivity,
       &kx_scanner::setting_int_member<&kx_scanner::blank_sensitivity_, kBlankSensitivity>},
      {kThreshold, &kx_scanner::setting_int_member<&kx_scanner::threshold_, kThreshold>},
      {kAntiNoiseLevel, &kx_scanner::setting_int_member<&kx_scanner::anti_noise_level_, kAntiNoiseLevel>},
      {kMargin, &kx_scanner::setting_int_member<&kx_scanner::margin_, kMargin>},
      {kDogEarSize, &kx_scanner::setting_int_member<&kx_scanner::dog_ear_size_, kDogEarSize>},
      {"brightness", &kx_scanner::setting_brightness},
      {"contrast", &kx_scanner::setting_contrast},
      {"gamma", &kx_scanner::setting_gamma},
      {"search-hole-range", &kx_scanner::setting_search_hole_range},
      {"paper", &kx_scanner::setting_paper},
      {"is-size-check", &kx_scanner::setting_is_size_check},
      {"page", &kx_scanner::setting_page},
      {"resolution", &kx_scanner::setting_resolution},
      {"sharpen", &kx_scanner::setting_sharpen},
      {"bkg-fill-mode", &kx_scanner::setting_bkg_fill_mode},
      {"permeate-level", &kx_scanner::setting_permeate_level},
      {"is-rid-morr", &kx_scanner::setting_is_rid_morr},
      {"is-rid-grid", &kx_scanner::setting_is_rid_grid},
      {"is-ultrosonic", &kx_scanner::setting_is_ultrosonic},
      {"is-staple", &kx_scanner::setting_is_staple},
      {"is-check-askew", &kx_scanner::setting_is_check_askew},
      {"askew-range", &kx_scanner::setting_askew_range},
      {"double-feed", &kx_scanner::setting_double_feed},
      {"scan-mode", &kx_scanner::setting_scan_mode},
      {"scan-count", &kx_scanner::setting_scan_count},
      {"direction", &kx_scanner::setting_direction},
      {"is-custom-gamma", &kx_scanner::setting_bool_member<&kx_scanner::is_custom_gamma_>},
      {"is-custom-area", &kx_scanner::setting_bool_member<&kx_scanner::is_custom_area_>},
      {"is-fill-color", &kx_scanner::setting_bool_member<&kx_scanner::is_fill_color_>},
      {"is-rid-hole-l", &kx_scanner::setting_bool_member<&kx_scanner::is_rid_hole_l_>},
      {"is-rid-hole-r", &kx_scanner::setting_bool_member<&kx_scanner::is_rid_hole_r_>},
      {"is-rid-hole-t", &kx_scanner::setting_bool_member<&kx_scanner::is_rid_hole_t_>},
      {"is-rid-hole-b", &kx_scanner::setting_bool_member<&kx_scanner::is_rid_hole_b_>},
      {"reverse-bw", &kx_scanner::setting_reverse_bw},
      {"discardblank", &kx_scanner::setting_bool_member<&kx_scanner::is_discard_blank_>},
      {kTlX, &kx_scanner::setting_custom_area<0, kTlX>},
      {kTlY, &kx_scanner::setting_custom_area<1, kTlY>},
      {kBrX, &kx_scanner::setting_custom_area<2, kBrX>},
      {kBrY, &kx_scanner::setting_custom_area<3, kBrY>},
      {kHoleL, &kx_scanner::setting_ratio_member<&kx_scanner::rid_hole_range_l_, kHoleL>},
      {kHoleR, &kx_scanner::setting_ratio_member<&kx_scanner::rid_hole_range_r_, kHoleR>},
      {kHoleT, &kx_scanner::setting_ratio_member<&kx_scanner::rid_hole_range_t_, kHoleT>},
      {kHoleB, &kx_scanner::setting_ratio_member<&kx_scanner::rid_hole_range_b_, kHoleB>},
      {"image-quality", &kx_scanner::setting_image_quality},
      {"is-photo-mode", &kx_scanner::setting_is_photo_mode},
      {"binary-threshold", &kx_scanner::setting_binary_threshold},
      {"feed-strength", &kx_scanner::setting_feed_strength},
      {"time-to-sleep", &kx_scanner::setting_time_to_sleep},
      {"is-auto-strength", &kx_scanner::setting_is_auto_strength},
      {"feed-strength-value", &kx_scanner::setting_feed_strength_value},
      {"is-wait-scan", &kx_scanner::setting_is_wait_scan},
      {"fold-type", &kx_scanner::setting_fold_type},
      {"color-correction", &kx_scanner::setting_color_correction},
      {"wait-scan-exit", &kx_scanner::setting_wait_scan_exit},
      {"language", &kx_scanner::setting_language},
      {"dev-vid", &kx_scanner::setting_dev_vid},
      {"dev-pid", &kx_scanner::setting_dev_pid},
      {"dev-name", &kx_scanner::setting_dev_name},
      {"dev-model", &kx_scanner::setting_dev_model},
      {"dev-sn", &kx_scanner::setting_dev_sn},
      {"fmw-ver", &kx_scanner::setting_fmw_ver},
      {"ip-addr", &kx_scanner::setting_ip_addr},
      {"roll-cnt", &kx_scanner::setting_roll_cnt},
      {"total-cnt", &kx_scanner::setting_total_cnt},
      {"devs-log", &kx_scanner::setting_devs_log},
      {"motor-ver", &kx_scanner::setting_motor_ver},
      {"initial-boot-time", &kx_scanner::setting_initial_boot_time},
  };
}

// Common shapes.

int kx_scanner::set_string_code(const std::string& name, void* data, int* len, value_table table,
                                int not_found, int& code, std::string* text_out) {
  // Shared path of the text options: read, check, look up the code, write back if needed.
  // not_found is used only when even the checked text has no code in the table. The caller stores
  // the code itself, and text_out receives the text after adjustment.
  std::string text = read_text_value(name, data, len);
  // The check can replace the text in place, so it has to run before the lookup. Otherwise the
  // code would belong to the requested text while the buffer named the adjusted one.
  const bool exact = check_string_setting(name, text);
  code = value_code_of(table, text, not_found);
  if (text_out) *text_out = text;
  if (exact) return SCANNER_ERR_OK;
  write_text_value(name, data, len, text);
  return SCANNER_ERR_NOT_EXACT;
}

// The member is assigned first and then checked in place, so it ends up holding the adjusted
// number. For an option limited to 0..255, a request of 300 leaves the same in-range number in the
// member and in the buffer, with the answer NOT_EXACT.
int kx_scanner::set_int_checked(const std::string& name, int& member, void* data) {
  member = int_value(data);
  if (check_int_setting(name, member)) return SCANNER_ERR_OK;
  put_int(data, member);
  return SCANNER_ERR_NOT_EXACT;
}

// Counterpart of set_int_checked for doubles. The member changes even when the answer is
// NOT_EXACT, so callers must not take that status as a refusal.
int kx_scanner::set_float_checked(const std::string& name, double& member, void* data) {
  member = double_value(data);
  if (check_float_setting(name, member)) return SCANNER_ERR_OK;
  put_double(data, member);
  return SCANNER_ERR_NOT_EXACT;
}

// One instance per flag, chosen by bit position. The field is always one bit wide, so this suits
// only single-bit fields; wider ones such as the page or filter code need their own handler.
template <unsigned Shift>
int kx_scanner::setting_prc_bit(void* data, int*) {
  image_prc_param_.set(prc_field{Shift, 1}, bool_value(data) ? 1 : 0);
  return SCANNER_ERR_OK;
}

// Member and Name must describe the same option, since the name selects the limits and the pointer
// selects where the number goes. The unused length parameter keeps the signature that the handler
// map requires.
template <int kx_scanner::*Member, const char* Name>
int kx_scanner::setting_int_member(void* data, int*) {
  return set_int_checked(Name, this->*Member, data);
}

// For flags with no limits and no hook: the value is stored at once, nothing is written back and
// the answer is OK.
template <bool kx_scanner::*Member>
int kx_scanner::setting_bool_member(void* data, int*) {
  this->*Member = bool_value(data);
  return SCANNER_ERR_OK;
}

// The per-edge hole ratios and the custom-area corners are range-checked
// too: a value outside the option's range is adjusted, never taken as is.
template <double kx_scanner::*Member, const char* Name>
int kx_scanner::setting_ratio_member(void* data, int*) {
  // The ratio is stored unscaled, unlike rid_hole_range_, which setting_search_hole_range
  // multiplies by 100.
  return set_float_checked(Name, this->*Member, data);
}

// The corner index is fixed as 0 for tl-x, 1 for tl-y, 2 for br-x and 3 for br-y. set_paper_area
// relies on the same order when it fits the corners to a new paper.
template <int Corner, const char* Name>
int kx_scanner::setting_custom_area(void* data, int*) {
  return set_float_checked(Name, custom_area_[Corner], data);
}

// Colour and multi-stream output.

int kx_scanner::setting_is_multiout(void* data, int*) {
  is_multiout_ = bool_value(data);
  log_printf(LOG_LEVEL_DEBUG, "image_prc_param_.bits.multi_out %d\n", is_multiout_ ? 1 : 0);
  // The reload answer tells the caller that other options may have changed along with this one.
  return SCANNER_ERR_RELOAD_OPT_PARAM;
}

int kx_scanner::setting_multiout_type(void* data, int* len) {
  // The request is read separately because set_string_code may overwrite the buffer with an
  // adjusted text, and the log is to show what was asked for.
  const std::string requested = read_text_value("multiout-type", data, len);
  int code = 0;
  std::string text;
  const int ret = set_string_code("multiout-type", data, len, value_table::multiout_type, 0, code, &text);
  image_prc_param_.set(prc::multi_out, static_cast<unsigned>(code));
  const std::string old = multiout_type_text_;
  multiout_type_text_ = text;
  log_printf(LOG_LEVEL_DEBUG, "set multi_out type from %s to %s = %s\n", old.c_str(), requested.c_str(),
             status_name(ret));
  // An adjusted text is already in the buffer by now. The exact or NOT_EXACT result goes only to
  // the log, since the reload answer takes its place.
  return SCANNER_ERR_RELOAD_OPT_PARAM;
}

int kx_scanner::setting_filter(void* data, int* len) {
  int code = 0;
  const int ret = set_string_code("filter", data, len, value_table::filter, 0, code);
  image_prc_param_.set(prc::filter, static_cast<unsigned>(code));
  // The hook is called again with the current colour mode so that the family can take the new
  // filter into account. It gets a local copy, so a code it changes does not reach prc::mode here.
  int mode = static_cast<int>(image_prc_param_.get(prc::mode));
  on_color_mode_changed(mode);
  return ret;
}

// Switching this on tells the family to go to colour mode 2, the same code setting_mode falls back
// to. The mode field itself is not written here, and switching off calls no hook.
int kx_scanner::setting_is_rid_multiout_red(void* data, int*) {
  const bool on = bool_value(data);
  image_prc_param_.set(prc::rid_multiout_red, on ? 1 : 0);
  if (on) {
    int colour = 2;
    on_color_mode_changed(colour);
  }
  return SCANNER_ERR_OK;
}

// Works like setting_is_rid_multiout_red on a separate bit. Neither handler clears the other's
// bit, so both can be set together.
int kx_scanner::setting_is_rid_answer_sheet_red(void* data, int*) {
  const bool on = bool_value(data);
  image_prc_param_.set(prc::rid_answer_sheet_red, on ? 1 : 0);
  if (on) {
    int colour = 2;
    on_color_mode_changed(colour);
  }
  return SCANNER_ERR_OK;
}

// Numbers.

int kx_scanner::setting_brightness(void* data, int*) {
  const int ret = set_int_checked("brightness", bright_, data);
  // Logged after the check, so the number shown is the one in force and not necessarily the one
  // requested.
  log_printf(LOG_LEVEL_WARNING, "set bright_ = %d\r\n", bright_);
  return ret;
}

int kx_scanner::setting_contrast(void* data, int*) {
  const int ret = set_int_checked("contrast", contrast_, data);
  log_printf(LOG_LEVEL_WARNING, "set contrast_ = %d\r\n", contrast_);
  return ret;
}

int kx_scanner::setting_gamma(void* data, int*) { return set_float_checked("gamma", gamma_, data); }

int kx_scanner::setting_search_hole_range(void* data, int*) {
  // The check works in the option's own unit, a ratio, so it runs on a local variable and the
  // buffer also keeps a ratio.
  double ratio = 0;
  const int ret = set_float_checked("search-hole-range", ratio, data);
  // The member holds a percentage: an accepted ratio of 0.25 is stored as 25.0, while the caller
  // still sees 0.25.
  rid_hole_range_ = ratio * 100;
  log_printf(LOG_LEVEL_WARNING, "set rid_hole_range_ = %f\r\n", rid_hole_range_);
  return ret;
}

// The threshold keeps to its range: a value outside 0..255 is adjusted and
// answered NOT_EXACT rather than cut to its low 8 bits.
int kx_scanner::setting_binary_threshold(void* data, int*) {
  const int ret = set_int_checked("binary-threshold", black_white_image_threshold_, data);
  // A checked value in 0..255 passes the mask unchanged, for instance 200 stays 200. The mask only
  // keeps the member within eight bits whatever the check let through.
  black_white_image_threshold_ &= 0xFF;
  return ret;
}

int kx_scanner::setting_feed_strength_value(void* data, int*) {
  double value = 0;
  const int ret = set_float_checked("feed-strength-value", value, data);
  // The family receives the value after the range check. This handler keeps no copy of its own.
  const int family = on_feed_strength_value_changed(value);
  // A family status outranks NOT_EXACT, so a caller that gets an error here may still find an
  // adjusted number in its buffer.
  return family ? family : ret;
}

// While scan-mode is the text of code 0, the count in the buffer is ignored and scan_count_
// becomes -1. setting_scan_mode applies the same rule from the other side, so the order in which
// the two options are set does not matter for that mode.
int kx_scanner::setting_scan_count(void* data, int*) {
  const std::string continuous = value_text_of(value_table::scan_mode, 0);
  int ret = SCANNER_ERR_OK;
  if (get_setting_text("scan-mode", "cur") == continuous) {
    scan_count_ = -1;
  } else {
    // A count the device cannot take is brought into the option's range.
    ret = set_int_checked("scan-count", scan_count_, data);
  }
  log_printf(LOG_LEVEL_DEBUG, "set scanning pages to %d\n", scan_count_);
  return ret;
}

// The level has to pass two judges, the option's range and then the family. OK is returned only
// when both take it as it is; otherwise the level as it stands after both steps is written back,
// and a family status wins over NOT_EXACT.
int kx_scanner::setting_askew_range(void* data, int*) {
  int level = int_value(data);
  const bool exact = check_int_setting("askew-range", level);
  const int family = on_skew_check_level_changed(level);
  if (family == SCANNER_ERR_OK && exact) return SCANNER_ERR_OK;
  put_int(data, level);
  return family ? family : SCANNER_ERR_NOT_EXACT;
}

// Flags the family applies.

int kx_scanner::setting_is_ultrosonic(void* data, int*) {
  // The hook works on a local flag. On a nonzero status the flag, as the hook left it, goes back
  // to the buffer; on success the buffer stays untouched.
  bool on = bool_value(data);
  const int ret = on_ultrasonic_check_changed(on);
  if (ret) put_bool(data, on);
  return ret;
}

// Same write-back rule as setting_is_ultrosonic: no member is set here, and the buffer changes
// only when the hook answers with a nonzero status.
int kx_scanner::setting_is_staple(void* data, int*) {
  bool on = bool_value(data);
  const int ret = on_staple_check_changed(on);
  if (ret) put_bool(data, on);
  return ret;
}

// Switches the skew check itself; its level is a separate option, handled by setting_askew_range.
int kx_scanner::setting_is_check_askew(void* data, int*) {
  bool on = bool_value(data);
  const int ret = on_skew_check_changed(on);
  if (ret) put_bool(data, on);
  return ret;
}

int kx_scanner::setting_is_photo_mode(void* data, int*) {
  is_photo_mode_ = bool_value(data);
  // The hook gets a copy, so is_photo_mode_ keeps the requested value even if the hook changes its
  // argument.
  bool on = is_photo_mode_;
  on_photo_mode_changed(on);
  return SCANNER_ERR_OK;
}

int kx_scanner::setting_is_auto_strength(void* data, int*) {
  // setting_feed_strength reads this member and does nothing while it is true, so the flag is in
  // place before the hook runs.
  is_auto_strength_ = bool_value(data);
  return on_auto_strength_changed(is_auto_strength_);
}

int kx_scanner::setting_reverse_bw(void* data, int*) {
  is_reverse_bw_ = bool_value(data);
  return SCANNER_ERR_OK;
}

int kx_scanner::setting_is_rid_morr(void* data, int*) {
  // The limit is inclusive: at 300 the request is stored, at 301 it is refused. Above the limit
  // even a request to switch off gets the unsupported answer, though the result is off either way.
  if (resolution_ <= 300) {
    image_prc_param_.set(prc::rid_morr, bool_value(data) ? 1 : 0);
    return SCANNER_ERR_OK;
  }
  put_bool(data, false);
  image_prc_param_.set(prc::rid_morr, 0);
  // Above the limit the grid bit is cleared too, since setting_is_rid_grid has the same resolution
  // limit.
  image_prc_param_.set(prc::rid_grid, 0);
  return SCANNER_ERR_DEVICE_NOT_SUPPORT;
}

int kx_scanner::setting_is_rid_grid(void* data, int*) {
  if (resolution_ <= 300) {
    image_prc_param_.set(prc::rid_grid, bool_value(data) ? 1 : 0);
    return SCANNER_ERR_OK;
  }
  // The false written back makes the caller's value agree with the cleared bit. Unlike
  // setting_is_rid_morr, this refusal leaves the other bit alone.
  put_bool(data, false);
  image_prc_param_.set(prc::rid_grid, 0);
  return SCANNER_ERR_DEVICE_NOT_SUPPORT;
}

int kx_scanner::setting_is_wait_scan(void* data, int*) {
  bool on = bool_value(data);
  // Switching off is accepted on every device; only switching on needs firmware that can wait for
  // paper. On a refusal the hook is not called.
  if (firmware_sup_wait_paper_ || !on) {
    is_wait_scan_ = on;
    on_wait_scan_changed(on);
    return SCANNER_ERR_OK;
  }
  is_wait_scan_ = false;
  put_bool(data, false);
  return SCANNER_ERR_DEVICE_NOT_SUPPORT;
}

// Only the models tested here depend on the firmware flag; others take the value as it comes.
// prune_settings uses the same condition to remove the option, so a change to one belongs in both.
int kx_scanner::setting_color_correction(void* data, int*) {
  is_color_correction_ = bool_value(data);
  const bool fremo_like = kx::edition::is_fremo_code(model_) || model_ == kx::edition::model_code::galtu;
  if (is_color_correction_ && fremo_like && !firmware_sup_color_corr_) {
    is_color_correction_ = false;
    put_bool(data, false);
    return SCANNER_ERR_DEVICE_NOT_SUPPORT;
  }
  return SCANNER_ERR_OK;
}

// String options with a value table.

int kx_scanner::setting_page(void* data, int* len) {
  const std::string requested = read_text_value("page", data, len);
  int code = 1;
  std::string text;
  // A text with no code in the table becomes code 1 here, where most handlers of this kind fall
  // back to 0.
  const int ret = set_string_code("page", data, len, value_table::page, 1, code, &text);
  // The old text is derived from the bit field, so it must be fetched before the new code is
  // stored.
  const std::string old = value_text_of(value_table::page, static_cast<int>(image_prc_param_.get(prc::page)));
  image_prc_param_.set(prc::page, static_cast<unsigned>(code));
  log_printf(LOG_LEVEL_DEBUG, "Change page from %s to %s = %s\n", old.c_str(), requested.c_str(),
             status_name(ret));
  return ret;
}

int kx_scanner::setting_sharpen(void* data, int* len) {
  const std::string requested = read_text_value("sharpen", data, len);
  // Taken before the field changes, because the previous text is not kept anywhere else in this
  // handler.
  const std::string old = value_text_of(value_table::sharpen, static_cast<int>(image_prc_param_.get(prc::sharpen)));
  int code = 0;
  const int ret = set_string_code("sharpen", data, len, value_table::sharpen, 0, code);
  image_prc_param_.set(prc::sharpen, static_cast<unsigned>(code));
  log_printf(LOG_LEVEL_DEBUG, "Change sharpen from %s to %s = %d\n", old.c_str(), requested.c_str(), code);
  return ret;
}

int kx_scanner::setting_bkg_fill_mode(void* data, int* len) {
  int code = 0;
  // The answer may be NOT_EXACT although a code is stored: the code then belongs to the adjusted
  // text.
  const int ret = set_string_code("bkg-fill-mode", data, len, value_table::bkg_fill_mode, 0, code);
  image_prc_param_.set(prc::bkg_fill_mode, static_cast<unsigned>(code));
  return ret;
}

// prune_settings removes this option for some models; on the others it follows the usual path of
// check, code and bit field.
int kx_scanner::setting_permeate_level(void* data, int* len) {
  const std::string requested = read_text_value("permeate-level", data, len);
  const std::string old =
      value_text_of(value_table::permeate_level, static_cast<int>(image_prc_param_.get(prc::permeate_level)));
  int code = 0;
  const int ret = set_string_code("permeate-level", data, len, value_table::permeate_level, 0, code);
  image_prc_param_.set(prc::permeate_level, static_cast<unsigned>(code));
  log_printf(LOG_LEVEL_DEBUG, "Change is_permeate_lv from %s to %s = %d\n", old.c_str(), requested.c_str(), code);
  return ret;
}

// The quality choice is checked against its list; an adjusted text is
// written back so that the recorded value is the one in force.
int kx_scanner::setting_image_quality(void* data, int* len) {
  const std::string requested = read_text_value("image-quality", data, len);
  const std::string old = value_text_of(value_table::image_quality, is_quality_);
  int code = 0;
  const int ret = set_string_code("image-quality", data, len, value_table::image_quality, 0, code);
  // The code is kept in a plain member, not in image_prc_param_, and is set even when the text had
  // to be adjusted.
  is_quality_ = code;
  log_printf(LOG_LEVEL_DEBUG, "Change quality from '%s' to '%s' = %s\n", old.c_str(), requested.c_str(),
             status_name(ret));
  return ret;
}

// There is no list check and no write-back: a text without a code is stored as 2 and still
// answered with OK.
int kx_scanner::setting_fold_type(void* data, int* len) {
  fold_type_ = value_code_of(value_table::fold_type, read_text_value("fold-type", data, len), 2);
  return SCANNER_ERR_OK;
}

// The adjusted text is written back, so "cur" names the mode in force.
int kx_scanner::setting_scan_mode(void* data, int* len) {
  int code = 0;
  std::string text;
  const int ret = set_string_code("scan-mode", data, len, value_table::scan_mode, 0, code, &text);
  // Compares the adjusted text and not the request, so a text that the check turned into the one
  // of code 0 also sets the count to -1.
  if (text == value_text_of(value_table::scan_mode, 0)) {
    scan_count_ = -1;
  } else {
    // Leaving that mode brings back the count recorded in the option model. With "cur" at 5,
    // scan_count_ becomes 5; a missing option, a missing "cur" or one that is not an integer gives
    // -1. The type test matters because get<int>() throws on a string.
    const auto count = setting_jsn_.is_object() ? setting_jsn_.find("scan-count") : setting_jsn_.end();
    scan_count_ = count != setting_jsn_.end() && count->contains("cur") && (*count)["cur"].is_number_integer()
                      ? (*count)["cur"].get<int>()
                      : -1;
  }
  log_printf(LOG_LEVEL_DEBUG, "set scanning pages to %d\n", scan_count_);
  return ret;
}

// Any text that is none of the four actions is answered with the text of
// code 0 written back, so that the recorded value is the one in force.
int kx_scanner::setting_double_feed(void* data, int* len) {
  const std::string text = read_text_value("double-feed", data, len);
  const std::string discard_and_stop = double_feed_text_of(0);
  // Firmware without this capability accepts only the text of code 0. The test comes before the
  // lookup, so a refused request leaves double_feed_mode_ as it was.
  if (!firmware_sup_double_img && text != discard_and_stop) {
    write_text_value("double-feed", data, len, double_feed_text_of(2));
    return SCANNER_ERR_DEVICE_NOT_SUPPORT;
  }
  // The flag separates a real match from a fallback, which the returned code alone could not tell
  // apart.
  bool known = false;
  double_feed_mode_ = double_feed_code_of(text, &known);
  if (known) return SCANNER_ERR_OK;
  write_text_value("double-feed", data, len, discard_and_stop);
  return SCANNER_ERR_NOT_EXACT;
}

int kx_scanner::setting_direction(void* data, int* len) {
  const std::string requested = read_text_value("direction", data, len);
  const std::string old =
      value_text_of(value_table::direction, static_cast<int>(image_prc_param_.get(prc::direction)));
  int code = 0;
  const int ret = set_string_code("direction", data, len, value_table::direction, 0, code);
  image_prc_param_.set(prc::direction, static_cast<unsigned>(code));
  log_printf(LOG_LEVEL_DEBUG, "Change text direction from '%s' to '%s' = %s\n", old.c_str(), requested.c_str(),
             status_name(ret));
  // The processor is created, loaded and unloaded under its lock, so that other users of img_prc_
  // that take the lock do not meet it halfway through the change.
  std::lock_guard<decltype(image_processor_lock_)> guard(image_processor_lock_);
  // Only code 4 needs text recognition. The processor is created on demand for it, and if that
  // yields null the load is skipped without changing the answer.
  if (code == 4) {
    if (!img_prc_) img_prc_ = create_image_processor(model_, isx86_Advan_);
    if (img_prc_) img_prc_->load_text_direction_ocr();
  } else if (img_prc_) {
    // Any other direction releases the recognition data, but no processor is created just to do
    // that.
    img_prc_->free_text_direction_ocr();
  }
  return ret;
}

int kx_scanner::setting_feed_strength(void* data, int* len) {
  // With automatic strength on, a manual choice is ignored and answered OK, without reading the
  // buffer or calling the hook.
  if (is_auto_strength_) return SCANNER_ERR_OK;
  const std::string text = read_text_value("feed-strength", data, len);
  const int code = value_code_of(value_table::feed_strength, text, 0);
  // Choosing the strength already in force ends here, which spares the device a needless command.
  if (code == feed_strength_) return SCANNER_ERR_OK;
  const int ret = on_feed_strength_changed(code);
  const std::string old = value_text_of(value_table::feed_strength, feed_strength_);
  // Updated only when the family accepts. After a failure the member still matches the device, and
  // the same request will be tried again instead of being taken as unchanged.
  if (ret == SCANNER_ERR_OK) feed_strength_ = code;
  log_printf(LOG_LEVEL_DEBUG, "setfeedmode from '%s' to '%s' = %s\n", old.c_str(), text.c_str(), status_name(ret));
  return ret;
}

// Turns the table code into minutes and then into seconds for set_sleep_time. Code 4, for example,
// gives 30 minutes and a call with 1800.
int kx_scanner::setting_time_to_sleep(void* data, int* len) {
  const std::string text = read_text_value("time-to-sleep", data, len);
  const int code = value_code_of(value_table::sleep_time, text, -1);
  int minutes = -1;
  switch (code) {
    // A text that is not in the table gets the same treatment as code 0: both give -1.
    case -1:
    case 0: minutes = -1; break;
    case 1: minutes = 5; break;
    case 2: minutes = 10; break;
    case 4: minutes = 30; break;
    case 5: minutes = 60; break;
    case 6: minutes = 120; break;
    case 7: minutes = 240; break;
    default: minutes = code; break;
  }
  // -1 is passed on as it is, because multiplying it would turn the marker into -60.
  const int ret = set_sleep_time(minutes == -1 ? -1 : minutes * 60);
  const std::string old = std::to_string(sleep_time_);
  // The member holds minutes, not seconds, and changes only if the call succeeded.
  if (ret == SCANNER_ERR_OK) sleep_time_ = minutes;
  log_printf(LOG_LEVEL_DEBUG, "set sleeptime from (%s)min to (%s)min = %s\n", old.c_str(),
             std::to_string(minutes).c_str(), status_name(ret));
  return ret;
}

// A text outside the list is adjusted to the default (60 seconds) and
// written back, so that the recorded value is the one in force.
int kx_scanner::setting_wait_scan_exit(void* data, int* len) {
  std::string text = read_text_value("wait-scan-exit", data, len);
  const bool exact = check_string_setting("wait-scan-exit", text);
  // The table below holds default-language texts, so the checked text is translated for the
  // comparison only. The buffer later receives the untranslated one.
  const std::string plain = to_default_language(text.c_str(), nullptr);
  static const struct {
    const char* text;
    int seconds;
  } exits[] = {{"15s", 15}, {"30s", 30}, {"60s", 60}, {"2min", 120}, {"4min", 240}, {"8min", 480}};
  // Set before the loop so that a text matching no entry leaves 60. The member is in seconds:
  // "2min" gives 120.
  wait_scan_exit_ = 60;
  for (const auto& e : exits) {
    if (plain == e.text) wait_scan_exit_ = e.seconds;
  }
  if (exact) return SCANNER_ERR_OK;
  write_text_value("wait-scan-exit", data, len, text);
  return SCANNER_ERR_NOT_EXACT;
}
