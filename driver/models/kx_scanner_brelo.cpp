// The Brelo family: construction, the params_dsp word of the options, unsupported operations.
#include "models/kx_scanner_brelo.h"

#include "edition.h"
#include "models/brelo_wire.h"
#include "models/option_sets.h"
#include "paper_codes.h"
#include "platform/scanner_log.h"
#include "usb/usb_io.h"

#include <algorithm>
#include <iterator>

namespace {

// Keeps the capture settings as bit fields of dsp_config_ and sends that word to the device. The
// option handlers change only the cached word, and writedown_device_configuration carries it over,
// from the constructor with an explicit zero word and from start() with the current settings.
// Handlers take most options by reference, so they can correct a value and report
// SCANNER_ERR_NOT_EXACT. Paper codes go through a table that yields both the TWAIN size and the
// device's number. Requests the family does not support return a fixed answer without any USB
// traffic.
struct brelo_paper {
  int code;
  uint16_t twain;
  // Goes into the five-bit dsp_paper field, so a new row must stay within 0 to 31; dsp_set would
  // cut off higher bits without an error. Several rows may share a number: a4_landscape, a5 and a6
  // are all 2.
  unsigned device;
};

// Searched in this order; the first row stands in for an unknown code.
const brelo_paper paper_table[] = {
    // driver paper             TWAIN size                       device
    {paper::a3,                 twain_size::a3,                  0},
    {paper::k8,                 twain_size::k8,                  0},
    {paper::a4,                 twain_size::a4,                  1},
    {paper::a4_landscape,       twain_size::a4,                  2},
    {paper::k16,                twain_size::k16,                 0},
    {paper::k16_landscape,      twain_size::k16,                 0},
    {paper::a5,                 twain_size::a5,                  2},
    {paper::a5_landscape,       twain_size::a5,                  2},
    {paper::a6,                 twain_size::a6,                  2},
    {paper::a6_landscape,       twain_size::a6,                  2},
    {paper::b4,                 twain_size::iso_b4,              0},
    {paper::b5,                 twain_size::jis_b5,              0},
    {paper::b5_landscape,       twain_size::jis_b5,              1},
    {paper::b6,                 twain_size::iso_b6,              2},
    {paper::b6_landscape,       twain_size::iso_b6,              2},
    {paper::letter,             twain_size::us_letter,           14},
    {paper::letter_landscape,   twain_size::us_letter,           1},
    {paper::double_letter,      twain_size::us_ledger,           2},
    {paper::legal,              twain_size::us_legal,            0},
    {paper::match_original,     twain_size::none,                0},
    {paper::max_size_auto_crop, twain_size::max_size_auto_crop,  16},
    {paper::max_size,           twain_size::max_size,            16},
    {paper::three_part_sheet,   twain_size::three_part_sheet,    16},
};

}  // namespace

kx_scanner_brelo::kx_scanner_brelo(const std::string& name, usb_io* io)
    : kx_scanner(0, name, io, kx::edition::model_code::tovan) {
  // A zero word is passed explicitly to both calls, so they do not depend on dsp_config_.
  uint32_t initial = 0;
  writedown_device_configuration(true, &initial);
  log_dsp_config(&initial);
  dsp_config_ = 0;
  // The built-in option text is used for every load result other than SCANNER_ERR_OK, so the
  // object never goes on without a settings source.
  if (load_settings_file(kx::edition::model_code::brelo) != SCANNER_ERR_OK)
    init_settings(builtin_option_text(option_set::tovan_brelo));
}

// The threads call the overrides until they are joined.
kx_scanner_brelo::~kx_scanner_brelo() { close(true); }

// Shifts the field down to bit 0 and masks it to its width. With dsp_skew_level (shift 11, width
// 3), the word 0x2800 gives 5. The mask is built by shifting 1u, so a width must stay below 32.
unsigned kx_scanner_brelo::dsp_get(uint32_t word, dsp_field f) {
  return (word >> f.shift) & ((1u << f.width) - 1);
}

// Clears the field before inserting the value and leaves all other bits alone. Setting
// dsp_skew_level to 5 in 0x0400 uses the mask 0x3800 and gives 0x2C00. A value too wide for its
// field loses its high bits instead of spilling into the neighbour, so callers must limit it
// first.
void kx_scanner_brelo::dsp_set(uint32_t& word, dsp_field f, unsigned value) {
  const uint32_t mask = ((1u << f.width) - 1) << f.shift;
  word = (word & ~mask) | ((value << f.shift) & mask);
}

// Sends `word`, or dsp_config_ when `word` is null. The color adjustments are made on a local
// copy, so dsp_config_ keeps what the option handlers stored and the adjustment is worked out anew
// for each write. With `send` false nothing is written and the result is success.
int kx_scanner_brelo::writedown_device_configuration(bool send, const uint32_t* word) {
  if (!send) return SCANNER_ERR_OK;
  uint32_t value = word ? *word : dsp_config_;
  // With multi-output on, that option alone decides the color bit: 3 clears it, other values set
  // it. Otherwise a mode of 0 or 1 combined with a nonzero filter forces the bit on, although
  // on_color_mode_changed stores 0 for such modes.
  if (is_multiout_)
    dsp_set(value, dsp_color, image_prc_param_.get(prc::multi_out) == 3 ? 0 : 1);
  else if (image_prc_param_.get(prc::mode) <= 1 && image_prc_param_.get(prc::filter) != 0)
    dsp_set(value, dsp_color, 1);

  int ret;
  {
    std::lock_guard<std::recursive_mutex> io(io_lock_);
    // A failure is only returned here and does not touch status_; start() stores it there itself.
    ret = write_block(brelo::command::configuration, value, 0, false);
  }
  log_printf(LOG_LEVEL_WARNING, "writedown_device_configuration is .(%s)\n", kx_scanner_err_name(ret));
  return ret;
}

// Does more than log: it also sets the USB timeout to 200, so moving or removing a call can affect
// later transfers.
void kx_scanner_brelo::log_dsp_config(const uint32_t* word) {
  const uint32_t w = word ? *word : dsp_config_;
  {
    std::lock_guard<std::recursive_mutex> io(io_lock_);
    if (usb_) usb_->set_timeout(200);
  }
  // Each row is taken from the same copy `w`, so the lines agree with each other. dsp_not_raw_test
  // has no row of its own and shows only within the final whole value.
  const struct {
    const char* format;
    unsigned value;
  } rows[] = {
      {"\r\ndsp_config.params_dsp.color:%d\r\n", dsp_get(w, dsp_color)},
      {"dsp_config_.params_dsp.double_feed_enbale:%d\r\n", dsp_get(w, dsp_double_feed)},
      {"dsp_config_.params_dsp.dpi:%d\r\n", dsp_get(w, dsp_dpi)},
      {"dsp_config_.params_dsp.enable_sizecheck:%d\r\n", dsp_get(w, dsp_size_check)},
      {"dsp_config_.params_dsp.paper:%d\r\n", dsp_get(w, dsp_paper)},
      {"dsp_config_.params_dsp.pc_correct:%d\r\n", dsp_get(w, dsp_pc_correct)},
      {"dsp_config_.params_dsp.screw_detect_enable:%d\r\n", dsp_get(w, dsp_skew)},
      {"dsp_config_.params_dsp.screw_detect_level:%d\r\n", dsp_get(w, dsp_skew_level)},
      {"dsp_config_.params_dsp.stable_enbale:%d\r\n", dsp_get(w, dsp_staple)},
      {"dsp_config_.params_dsp.unused_one:%d\r\n", dsp_get(w, dsp_unused_one)},
      {"dsp_config_.params_dsp.unused_two:%d\r\n", dsp_get(w, dsp_unused_two)},
      {"dsp_config_.params_dsp.value:%d\r\n", w},
  };
  // The formats use %d, so a word with its top bit set is printed as a negative number.
  for (const auto& row : rows) log_printf(LOG_LEVEL_DEBUG, row.format, static_cast<int>(row.value));
}

// Nothing is sent to the device on closing, whether or not it is forced.
int kx_scanner_brelo::on_closing(bool) { return SCANNER_ERR_OK; }

// Modes 0 and 1 store 0, higher modes store 1. The device learns of it at the next configuration
// write.
int kx_scanner_brelo::on_color_mode_changed(int& mode) {
  dsp_set(dsp_config_, dsp_color, mode > 1);
  return SCANNER_ERR_OK;
}

// Takes the TWAIN size and the device number from the same row, so the two cannot disagree. For a4
// that is twain_size::a4 and 1. A code without a row takes the first row's values, hands 0 back to
// the caller as the paper and returns SCANNER_ERR_NOT_EXACT.
int kx_scanner_brelo::on_paper_changed(int& paper) {
  const auto* end = std::end(paper_table);
  const auto* row = std::find_if(std::begin(paper_table), end,
                                 [paper](const brelo_paper& r) { return r.code == paper; });
  int ret = SCANNER_ERR_OK;
  if (row == end) {
    row = std::begin(paper_table);
    paper = 0;
    ret = SCANNER_ERR_NOT_EXACT;
  }
  twain_paper_ = row->twain;
  dsp_set(dsp_config_, dsp_paper, row->device);
  return ret;
}

int kx_scanner_brelo::on_paper_check_changed(bool& on) {
  dsp_set(dsp_config_, dsp_size_check, on);
  return SCANNER_ERR_OK;
}

// The field gets 1 whatever resolution is asked for, and the caller's value stays as it was.
int kx_scanner_brelo::on_resolution_changed(int&) {
  dsp_set(dsp_config_, dsp_dpi, 1);
  return SCANNER_ERR_OK;
}

int kx_scanner_brelo::on_ultrasonic_check_changed(bool& on) {
  dsp_set(dsp_config_, dsp_double_feed, on);
  return SCANNER_ERR_OK;
}

int kx_scanner_brelo::on_staple_check_changed(bool& on) {
  dsp_set(dsp_config_, dsp_staple, on);
  return SCANNER_ERR_OK;
}

int kx_scanner_brelo::on_skew_check_changed(bool& on) {
  dsp_set(dsp_config_, dsp_skew, on);
  return SCANNER_ERR_OK;
}

// Clamps to 0 to 7, the range of the three-bit field, and hands the corrected level back: 9
// becomes 7 and -2 becomes 0. Without the clamp, dsp_set would keep only the low bits of 9 and
// store 1.
int kx_scanner_brelo::on_skew_check_level_changed(int& level) {
  int ret = SCANNER_ERR_OK;
  if (level < 0 || level > 7) {
    level = std::clamp(level, 0, 7);
    ret = SCANNER_ERR_NOT_EXACT;
  }
  dsp_set(dsp_config_, dsp_skew_level, static_cast<unsigned>(level));
  return ret;
}

int kx_scanner_brelo::get_feed_strength(int&) { return SCANNER_ERR_DEVICE_NOT_SUPPORT; }
int kx_scanner_brelo::on_feed_strength_changed(int) { return SCANNER_ERR_DEVICE_NOT_SUPPORT; }
int kx_scanner_brelo::on_photo_mode_changed(bool&) { return SCANNER_ERR_DEVICE_NOT_SUPPORT; }
// Unlike its neighbours this one reports success, although it changes nothing.
int kx_scanner_brelo::on_auto_strength_changed(bool) { return SCANNER_ERR_OK; }
int kx_scanner_brelo::on_feed_strength_value_changed(double) { return SCANNER_ERR_DEVICE_NOT_SUPPORT; }
int kx_scanner_brelo::on_wait_scan_changed(bool&) { return SCANNER_ERR_DEVICE_NOT_SUPPORT; }

// The bit has the opposite sense of the argument: switching the raw test on clears bit 14,
// switching it off sets it.
int kx_scanner_brelo::set_cis_raw_test(bool on) {
  cis_raw_test_ = on;
  dsp_set(dsp_config_, dsp_not_raw_test, !on);
  return SCANNER_ERR_OK;
}

// A fixed figure; the device is not asked.
int kx_scanner_brelo::get_roller_life() { return 450000; }
std::string kx_scanner_brelo::get_ip() { return std::string(); }

int kx_scanner_brelo::get_history_count(unsigned, void*, unsigned*) {
  return SCANNER_ERR_DEVICE_NOT_SUPPORT;
}
int kx_scanner_brelo::wake_from_sleep() { return SCANNER_ERR_DEVICE_NOT_SUPPORT; }
int kx_scanner_brelo::get_device_log(std::string&) { return SCANNER_ERR_DEVICE_NOT_SUPPORT; }
int kx_scanner_brelo::set_device_word3(int) { return SCANNER_ERR_DEVICE_NOT_SUPPORT; }
int kx_scanner_brelo::device_action1() { return SCANNER_ERR_DEVICE_NOT_SUPPORT; }
int kx_scanner_brelo::update_firmware(const std::string&) { return SCANNER_ERR_DEVICE_NOT_SUPPORT; }
int kx_scanner_brelo::device_action2(unsigned, void*, unsigned*) {
  return SCANNER_ERR_DEVICE_NOT_SUPPORT;
}
int kx_scanner_brelo::set_device_word2(int) { return SCANNER_ERR_DEVICE_NOT_SUPPORT; }
int kx_scanner_brelo::get_device_word2(int&) { return SCANNER_ERR_DEVICE_NOT_SUPPORT; }
int kx_scanner_brelo::set_devs_distortion_check_val(float) { return SCANNER_ERR_DEVICE_NOT_SUPPORT; }
int kx_scanner_brelo::get_devs_distortion_check_val(float&) { return SCANNER_ERR_DEVICE_NOT_SUPPORT; }

// The device has no calibration: the request must not keep the reading
// loop's time limit switched off.
int kx_scanner_brelo::set_auto_flat(int) {
  auto_flat_requested_ = false;
  return SCANNER_ERR_DEVICE_NOT_SUPPORT;
}
