// Construction and the device's configuration word.
#include "models/kx_scanner_cindra.h"

#include <cstring>

#include "edition.h"
#include "engine/image_prc_param.h"
#include "models/cindra_wire.h"
#include "models/option_sets.h"
#include "paper_codes.h"
#include "platform/scanner_log.h"

namespace model_code = kx::edition::model_code;

namespace {

// Driver paper code, TWAIN paper code, device code A (default), device code
// B (the Cindra code on 600 dpi firmware).
struct paper_row {
  int paper;
  uint16_t twain;
  uint32_t code_a;
  uint32_t code_b;
};
// Row 0 is what on_paper_changed falls back to for an unknown paper, so it must stay first. The
// columns differ in two rows only, match_original (0 against 18) and max_size_auto_crop (17
// against 19); column A gives those two the codes of a3 and max_size.
constexpr paper_row paper_rows[] = {
    // driver paper             TWAIN size                       A  B
    {paper::a3,                 twain_size::a3,                  0, 0},
    {paper::a4,                 twain_size::a4,                  1, 1},
    {paper::a4_landscape,       twain_size::a4,                  2, 2},
    {paper::a5,                 twain_size::a5,                  3, 3},
    {paper::a5_landscape,       twain_size::a5,                  4, 4},
    {paper::a6,                 twain_size::a6,                  5, 5},
    {paper::a6_landscape,       twain_size::a6,                  6, 6},
    {paper::b4,                 twain_size::iso_b4,              7, 7},
    {paper::b5,                 twain_size::jis_b5,              8, 8},
    {paper::b5_landscape,       twain_size::jis_b5,              9, 9},
    {paper::b6,                 twain_size::iso_b6,              10, 10},
    {paper::b6_landscape,       twain_size::iso_b6,              11, 11},
    {paper::letter,             twain_size::us_letter,           14, 14},
    {paper::letter_landscape,   twain_size::us_letter,           15, 15},
    {paper::double_letter,      twain_size::us_ledger,           12, 12},
    {paper::legal,              twain_size::us_legal,            13, 13},
    {paper::match_original,     twain_size::none,                0, 18},
    {paper::max_size_auto_crop, twain_size::max_size_auto_crop,  17, 19},
    {paper::max_size,           twain_size::max_size,            17, 17},
    {paper::three_part_sheet,   twain_size::max_size,            16, 16},
};

}  // namespace

// check_device_at_open comes before the settings because it can reach refresh_firmware_dpi, which
// sets the firmware flags that on_paper_changed, on_paper_check_changed and on_resolution_changed
// read. A setter run while the settings load needs them in place.
kx_scanner_cindra::kx_scanner_cindra(const std::string& name, int model, usb_io* io)
    : kx_scanner(0, name, io, model), paper_table_(model) {
  check_device_at_open();
  const std::string version = get_firmware_version();
  const std::string serial = get_serial_num();
  if (version.empty() || serial.empty()) return;

  // Dates compare as text, which gives their order in time because both have six digits: "230303"
  // turns the feature off, "230724" and "231001" turn it on. The empty date of a failed read sorts
  // below the limit and turns it off.
  firmware_sup_morr_ = firmware_date() >= "230724";
  if (load_settings_file(model) != SCANNER_ERR_OK)
    init_settings(builtin_option_text(model == model_code::cindra ? option_set::cindra
                                                                  : option_set::dulvar));
}

kx_scanner_cindra::~kx_scanner_cindra() { close(true); }

int kx_scanner_cindra::on_closing(bool) { return SCANNER_ERR_OK; }

int kx_scanner_cindra::on_color_mode_changed(int& mode) {
  params_3288::set(dsp_config_, params_3288::isColor, mode > 1);
  return SCANNER_ERR_OK;
}

// A paper without a row is replaced by the first row: the caller's paper is rewritten to match,
// the word and twain_paper_ are still updated, and SCANNER_ERR_NOT_EXACT tells the caller about
// the swap.
int kx_scanner_cindra::on_paper_changed(int& paper) {
  const paper_row* row = nullptr;
  for (const paper_row& r : paper_rows)
    if (r.paper == paper) row = &r;
  int ret = SCANNER_ERR_OK;
  if (!row) {
    row = &paper_rows[0];
    paper = row->paper;
    ret = SCANNER_ERR_NOT_EXACT;
  }
  // The flag counts as it stands at this call; if firmware_sup_dpi_600 changes later, this method
  // has to run again to pick the other column.
  const bool column_b = model_ == model_code::cindra && firmware_sup_dpi_600;
  params_3288::set(dsp_config_, params_3288::pageSize, column_b ? row->code_b : row->code_a);
  twain_paper_ = row->twain;
  return ret;
}

// Switching on is refused without 600 dpi firmware: the caller's flag goes back to false and the
// bit keeps its earlier value. Switching off goes through on every firmware.
int kx_scanner_cindra::on_paper_check_changed(bool& on) {
  if (on && !firmware_sup_dpi_600) {
    on = false;
    return SCANNER_ERR_DEVICE_NOT_SUPPORT;
  }
  params_3288::set(dsp_config_, params_3288::enableSizeDetect, on);
  return SCANNER_ERR_OK;
}

// sup_600 is tested first and hides sup_300. With it, 600 gets its own class, 450 the 300 class
// and 240 the 200 class. With sup_300 alone, 600 gets the 300 class; with neither, every
// resolution ends in the 200 class.
int kx_scanner_cindra::dpi_class(int dpi, bool sup_300, bool sup_600) {
  if (sup_600) {
    if (dpi == 600) return cindra::dpi_class_600;
    return dpi >= 300 && dpi <= 598 ? cindra::dpi_class_300 : cindra::dpi_class_200;
  }
  if (sup_300) return dpi < 300 ? cindra::dpi_class_200 : cindra::dpi_class_300;
  return cindra::dpi_class_200;
}

// dpi stays as requested even where the class is lower, so the caller's resolution and the
// device's can differ: 600 on firmware with only the 300 feature sets dpi_class_300.
int kx_scanner_cindra::on_resolution_changed(int& dpi) {
  const int cls = dpi_class(dpi, firmware_sup_dpi_300, firmware_sup_dpi_600);
  params_3288::set(dsp_config_, params_3288::dpi, static_cast<uint32_t>(cls));
  log_printf(LOG_LEVEL_DEBUG,
             "on_resolution_changed is dpi:%d  .set device dpi(%d),firmware_sup_dpi_300 is :%d\n",
             dpi, cls, firmware_sup_dpi_300 ? 1 : 0);
  return SCANNER_ERR_OK;
}

int kx_scanner_cindra::on_ultrasonic_check_changed(bool& on) {
  params_3288::set(dsp_config_, params_3288::doubleFeeded, on);
  return SCANNER_ERR_OK;
}

int kx_scanner_cindra::on_staple_check_changed(bool&) { return SCANNER_ERR_OK; }
int kx_scanner_cindra::on_skew_check_changed(bool&) { return SCANNER_ERR_OK; }
int kx_scanner_cindra::on_skew_check_level_changed(int&) { return SCANNER_ERR_OK; }
int kx_scanner_cindra::get_feed_strength(int&) { return SCANNER_ERR_DEVICE_NOT_SUPPORT; }
int kx_scanner_cindra::on_feed_strength_changed(int) { return SCANNER_ERR_DEVICE_NOT_SUPPORT; }
int kx_scanner_cindra::on_photo_mode_changed(bool&) { return SCANNER_ERR_DEVICE_NOT_SUPPORT; }
int kx_scanner_cindra::on_auto_strength_changed(bool) { return SCANNER_ERR_DEVICE_NOT_SUPPORT; }
int kx_scanner_cindra::on_feed_strength_value_changed(double) {
  return SCANNER_ERR_DEVICE_NOT_SUPPORT;
}
int kx_scanner_cindra::on_wait_scan_changed(bool&) { return SCANNER_ERR_DEVICE_NOT_SUPPORT; }
int kx_scanner_cindra::wake_from_sleep() { return SCANNER_ERR_DEVICE_NOT_SUPPORT; }
int kx_scanner_cindra::get_device_log(std::string&) { return SCANNER_ERR_DEVICE_NOT_SUPPORT; }
int kx_scanner_cindra::device_action1() { return SCANNER_ERR_DEVICE_NOT_SUPPORT; }
int kx_scanner_cindra::device_action2(unsigned, void*, unsigned*) {
  return SCANNER_ERR_DEVICE_NOT_SUPPORT;
}

// The bit is inverted: test on writes 0, test off writes 1. The word starts with it set, as
// 0x20400 is bit 17 (isCorrect) plus bit 10 (enableLed).
int kx_scanner_cindra::set_cis_raw_test(bool on) {
  params_3288::set(dsp_config_, params_3288::isCorrect, on ? 0 : 1);
  cis_raw_test_ = on;
  return SCANNER_ERR_OK;
}

int kx_scanner_cindra::get_roller_life() { return model_ == model_code::cindra ? 150000 : 200000; }

// photo and morr get no line of their own; read them from the closing value as bits 12 (4096) and
// 13 (8192).
void kx_scanner_cindra::log_dsp_config(const uint32_t& word) {
  using namespace params_3288;
  log_printf(LOG_LEVEL_DEBUG, "dsp_config.params_3288.doubleFeeded:%d\r\n", int(get(word, doubleFeeded)));
  log_printf(LOG_LEVEL_DEBUG, "dsp_config.params_3288.dpi:%d\r\n", int(get(word, dpi)));
  log_printf(LOG_LEVEL_DEBUG, "dsp_config.params_3288.dstHeight:%d\r\n", int(get(word, dstHeight)));
  log_printf(LOG_LEVEL_DEBUG, "dsp_config.params_3288.enableLed:%d\r\n", int(get(word, enableLed)));
  log_printf(LOG_LEVEL_DEBUG, "dsp_config.params_3288.enableStable:%d\r\n", int(get(word, enableStable)));
  log_printf(LOG_LEVEL_DEBUG, "dsp_config.params_3288.isColor:%d\r\n", int(get(word, isColor)));
  log_printf(LOG_LEVEL_DEBUG, "dsp_config.params_3288.isCorrect:%d\r\n", int(get(word, isCorrect)));
  log_printf(LOG_LEVEL_DEBUG, "dsp_config.params_3288.pageSize:%d\r\n", int(get(word, pageSize)));
  log_printf(LOG_LEVEL_DEBUG, "dsp_config.params_3288.reversed1:%d\r\n", int(get(word, reversed1)));
  log_printf(LOG_LEVEL_DEBUG, "dsp_config.params_3288.reversed2:%d\r\n", int(get(word, reversed2)));
  log_printf(LOG_LEVEL_DEBUG, "dsp_config.params_3288.enableSizeDetect:%d\r\n",
             int(get(word, enableSizeDetect)));
  log_printf(LOG_LEVEL_DEBUG, "dsp_config.params_3288.value:%d\r\n", int(word));
}

// Adjusts a copy of the word, so the changes for paper, quality, filter and multi-out last for one
// send and the setters' choices in dsp_config_ survive. dstHeight is the exception and goes into
// dsp_config_ itself, in hundreds: a height of 2338 gives (2338 + 200) / 100 = 25.
int kx_scanner_cindra::writedown_device_configuration(bool apply) {
  using namespace params_3288;
  if (!apply) return SCANNER_ERR_OK;
  uint32_t w = dsp_config_;
  set(w, photo, is_photo_mode_);
  // Multi-out decides isColor alone, and its value 3 clears the bit even for a color mode.
  // Otherwise a filter in mode 0 or 1 sets the bit that on_color_mode_changed had cleared.
  const unsigned mode = image_prc_param_.get(prc::mode);
  if (is_multiout_)
    set(w, isColor, image_prc_param_.get(prc::multi_out) != 3);
  else if (mode <= 1 && image_prc_param_.get(prc::filter) != 0)
    set(w, isColor, 1);
  if (twain_paper_ == twain_size::none || twain_paper_ == twain_size::max_size_auto_crop ||
      twain_paper_ == twain_size::max_size || twain_paper_ == twain_size::three_part_sheet)
    set(w, enableSizeDetect, 0);
  // Only 300 and up need lowering, since dpi_class already answers the 200 class below that.
  // resolution_ itself stays, so a 300 dpi scan can go out with the 200 class.
  if (is_quality_ == 0 && resolution_ >= 300) {
    log_printf(LOG_LEVEL_DEBUG, "writedown_device_configuration is_quality_ is .(%d)\n", is_quality_);
    set(w, dpi, cindra::dpi_class_200);
  }
  set(w, morr, image_prc_param_.is_on(prc::rid_morr) && firmware_sup_morr_);
  // This second check goes by the driver's paper code because twain_paper_ can't tell orientation:
  // a4 and a4_landscape both map to twain_size::a4.
  const unsigned paper_code = image_prc_param_.get(prc::paper);
  if (paper::skips_size_check(static_cast<int>(paper_code)))
    set(w, enableSizeDetect, 0);
  // The word above already went together: the device gets this height with
  // the next writedown.
  const auto a4 = paper_table_.get_size(twain_size::a4, 200, img_param_.paperorientation);
  set(dsp_config_, dstHeight, static_cast<uint32_t>((a4.second + 200) / 100));

  // The mutex is recursive, so a caller that already holds it may call this. Only the block goes
  // out; no answer is read for this command.
  std::lock_guard<std::recursive_mutex> lock(io_lock_);
  const int ret = command(cindra::command::configuration, w, 0);
  log_dsp_config(w);
  log_printf(LOG_LEVEL_DEBUG, "writedown_device_configuration is .(%s)\n", kx_scanner_err_name(ret));
  return ret;
}
