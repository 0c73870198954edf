// The Fremo family's registers: construction, the option handlers that
// shape the configuration word, and the device's queries and settings.
#include "models/kx_scanner_fremo.h"

#include <cinttypes>
#include <cstring>
#include <mutex>

#include "edition.h"
#include "models/option_sets.h"
#include "paper_codes.h"
#include "platform/clock.h"
#include "platform/scanner_log.h"
#include "usb/usb_io.h"

namespace {

namespace reg = fremo::reg;
namespace config = fremo::config;

// Ties a driver paper code to the TWAIN size kept for the images and to the code stored in the
// configuration word.
struct paper_row {
  int paper;
  uint16_t twain;
  uint32_t device;
};

// The first row doubles as the fallback for unknown codes, so it must stay first. Orientation
// shows only in the driver and device codes: both A4 rows share one TWAIN size but have device
// codes 1 and 2. Several papers share device code 0, so it cannot be turned back into a paper.
constexpr paper_row paper_table[] = {
    // driver paper             TWAIN size                       device
    {paper::a3,                 twain_size::a3,                  0},
    {paper::k8,                 twain_size::k8,                  0},
    {paper::a4,                 twain_size::a4,                  1},
    {paper::a4_landscape,       twain_size::a4,                  2},
    {paper::k16,                twain_size::k16,                 0},
    {paper::k16_landscape,      twain_size::k16,                 0},
    {paper::a5,                 twain_size::a5,                  3},
    {paper::a5_landscape,       twain_size::a5,                  4},
    {paper::a6,                 twain_size::a6,                  5},
    {paper::a6_landscape,       twain_size::a6,                  6},
    {paper::b4,                 twain_size::iso_b4,              7},
    {paper::b5,                 twain_size::jis_b5,              8},
    {paper::b5_landscape,       twain_size::jis_b5,              9},
    {paper::b6,                 twain_size::iso_b6,              10},
    {paper::b6_landscape,       twain_size::iso_b6,              11},
    {paper::letter,             twain_size::us_letter,           14},
    {paper::letter_landscape,   twain_size::us_letter,           15},
    {paper::double_letter,      twain_size::us_ledger,           12},
    {paper::legal,              twain_size::us_legal,            13},
    {paper::match_original,     twain_size::none,                0},
    {paper::max_size_auto_crop, twain_size::max_size_auto_crop,  16},
    {paper::max_size,           twain_size::max_size,            16},
    {paper::three_part_sheet,   twain_size::three_part_sheet,    16},
};

}  // namespace

kx_scanner_fremo::kx_scanner_fremo(const std::string& name, int model, usb_io* io)
    : kx_scanner(5, name, io, model) {
  refresh_firmware_features();
  log_printf(LOG_LEVEL_DEBUG, "kx_scanner_fremo(%s) constructing ...%s\n", name.c_str(),
             log_address(this).c_str());
  // Cleared before the settings are loaded; clearing it afterwards would wipe any bits the option
  // handlers set during loading.
  config_word_ = 0;
  // When the settings file cannot be loaded, the built-in options are used, chosen by whether the
  // model belongs to the Fremo codes.
  if (load_settings_file(model) != SCANNER_ERR_OK)
    init_settings(builtin_option_text(kx::edition::is_fremo_code(model) ? option_set::eskel_fremo
                                                                              : option_set::galtu));
  std::string first_use;
  get_initial_boot_time(first_use);
}

kx_scanner_fremo::~kx_scanner_fremo() {
  log_printf(LOG_LEVEL_DEBUG, "kx_scanner_fremo(%s) destroyed.\n", name_.c_str());
}

// Sends the value as four bytes, lowest first, whatever the host's byte order: 0x11223344 goes out
// as 44 33 22 11. The lock is recursive, so a caller may hold it across several register requests.
int kx_scanner_fremo::write_register(uint16_t address, uint32_t value) {
  std::lock_guard<std::recursive_mutex> lock(io_lock_);
  if (!usb_) return SCANNER_ERR_DEVICE_NOT_FOUND;
  uint8_t data[4];
  for (int i = 0; i < 4; ++i) data[i] = static_cast<uint8_t>(value >> (8 * i));
  int len = 4;
  return usb_->control_io(fremo::request::type_write, fremo::request::write, address, 0, data, &len);
}

// Puts the four bytes together lowest first, the reverse of write_register(). On failure the
// caller's value is left as it was.
int kx_scanner_fremo::read_register(uint16_t address, uint32_t& value) {
  std::lock_guard<std::recursive_mutex> lock(io_lock_);
  if (!usb_) return SCANNER_ERR_DEVICE_NOT_FOUND;
  uint8_t data[4] = {0, 0, 0, 0};
  int len = 4;
  int ret = usb_->control_io(fremo::request::type_read, fremo::request::read, address, 0, data, &len);
  if (ret == SCANNER_ERR_OK && len != 4) ret = SCANNER_ERR_TIMEOUT;
  if (ret == SCANNER_ERR_OK)
    value = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
            uint32_t(data[3]) << 24;
  return ret;
}

// Success does not clear status_, so an earlier error stays there until something else replaces
// it.
int kx_scanner_fremo::write_register_stored(uint16_t address, uint32_t value) {
  const int ret = write_register(address, value);
  if (ret != SCANNER_ERR_OK) status_ = ret;
  return ret;
}

int kx_scanner_fremo::read_register_stored(uint16_t address, uint32_t& value) {
  const int ret = read_register(address, value);
  if (ret != SCANNER_ERR_OK) status_ = ret;
  return ret;
}

// Writing zero to the register asks for the text, which then arrives on the bulk endpoint. One
// lock covers both steps so that no other bulk read takes the text. An empty result means failure;
// a good one has n + 2 bytes with its padding, so callers must cut it at the first zero.
std::string kx_scanner_fremo::control_fetch(uint16_t address, int n) {
  std::lock_guard<std::recursive_mutex> lock(io_lock_);
  int ret = write_register(address, 0);
  if (ret != SCANNER_ERR_OK) {
    log_printf(LOG_LEVEL_WARNING, "control_fetch(%d, %d) = %s\n", address, n, kx_scanner_err_name(ret));
    return std::string();
  }
  // One byte more than the read may fill, so the text is terminated: for n = 10 the string has 12
  // bytes and at most 11 are read.
  std::string text(static_cast<size_t>(n) + 2, '\0');
  int len = n + 1;
  ret = usb_ ? usb_->read_bulk(&text[0], &len) : SCANNER_ERR_DEVICE_NOT_FOUND;
  if (ret != SCANNER_ERR_OK || len <= 0) {
    log_printf(LOG_LEVEL_WARNING, "control_fetch(%d, %d) - read_bulk %d byte(s) = %s\n", address, n,
               len, kx_scanner_err_name(ret));
    return std::string();
  }
  return text;
}

// Answers -1 when the register cannot be read; the reason is then in status_.
int kx_scanner_fremo::get_device_status() {
  uint32_t value = 0;
  const int ret = read_register_stored(reg::device_status, value);
  if (ret != SCANNER_ERR_OK) {
    log_printf(LOG_LEVEL_WARNING, "get status error: %s\n", kx_scanner_err_name(ret));
    return -1;
  }
  return static_cast<int>(value);
}

// As with the device status, -1 stands for a failed read, so callers must test for it before using
// the number as a count.
int kx_scanner_fremo::get_image_count() {
  uint32_t value = 0;
  return read_register_stored(reg::image_count, value) == SCANNER_ERR_OK ? static_cast<int>(value) : -1;
}

bool kx_scanner_fremo::is_dev_image_process_done() {
  uint32_t value = 0;
  const int ret = read_register_stored(reg::image_processed, value);
  if (ret != SCANNER_ERR_OK) {
    log_printf(LOG_LEVEL_WARNING, "is_dev_image_process_done() error: %s\n",
               kx_scanner_err_name(ret));
    // A failed read answers "done", so a caller polling for the end does not wait on a device that
    // no longer answers. The error is in status_.
    return true;
  }
  return value != 0;
}

int kx_scanner_fremo::pop_first_image() {
  const int ret = write_register_stored(reg::pop_image, 1);
  if (ret != SCANNER_ERR_OK)
    log_printf(LOG_LEVEL_WARNING, "popup first image = %s\n", kx_scanner_err_name(ret));
  return ret;
}

// Changes only the host's copy of the word. The handlers built on it therefore do no USB transfer
// and cannot fail on one; the device learns the setting when the word is sent at a start.
void kx_scanner_fremo::set_config(config::field f, uint32_t value) {
  config::set(config_word_, f, value);
}

// The empty locked scope waits until a transfer on another thread has let go of the connection.
// The features are then read again, since they may differ after a reconnect.
void kx_scanner_fremo::on_device_reconnected() {
  { std::lock_guard<std::recursive_mutex> lock(io_lock_); }
  refresh_firmware_features();
}

int kx_scanner_fremo::on_closing(bool) { return SCANNER_ERR_OK; }

int kx_scanner_fremo::on_color_mode_changed(int& mode) {
  // Modes 0 and 1 clear the field; 2 and above set it.
  set_config(config::color, mode > 1);
  return SCANNER_ERR_OK;
}

// Looks the code up in the table and writes the row found back to the caller. An unknown code
// becomes A3 with SCANNER_ERR_NOT_EXACT, so the caller's paper, twain_paper_ and the configuration
// word agree in either case.
int kx_scanner_fremo::on_paper_changed(int& paper) {
  const paper_row* row = &paper_table[0];
  int ret = SCANNER_ERR_NOT_EXACT;
  for (const paper_row& r : paper_table) {
    if (r.paper == paper) {
      row = &r;
      ret = SCANNER_ERR_OK;
      break;
    }
  }
  paper = row->paper;
  twain_paper_ = row->twain;
  set_config(config::paper, row->device);
  return ret;
}

int kx_scanner_fremo::on_paper_check_changed(bool& on) {
  set_config(config::size_check, on);
  return SCANNER_ERR_OK;
}

// With 600 dpi firmware, 299 selects the 200 class, 300 and 499 the 300 class, and 500 the 600
// class. Other firmware gets the 200 class for every resolution. The caller's dpi is not changed.
int kx_scanner_fremo::on_resolution_changed(int& dpi) {
  uint32_t dpi_class = config::dpi_class_200;
  if (firmware_sup_dpi_600)
    dpi_class = dpi >= 500 ? config::dpi_class_600
                : dpi < 300 ? config::dpi_class_200
                            : config::dpi_class_300;
  set_config(config::dpi, dpi_class);
  return SCANNER_ERR_OK;
}

int kx_scanner_fremo::on_ultrasonic_check_changed(bool& on) {
  set_config(config::double_feed, on);
  return SCANNER_ERR_OK;
}

int kx_scanner_fremo::on_staple_check_changed(bool& on) {
  set_config(config::staple, on);
  return SCANNER_ERR_OK;
}

int kx_scanner_fremo::on_skew_check_changed(bool& on) {
  set_config(config::skew, on);
  return SCANNER_ERR_OK;
}

int kx_scanner_fremo::on_skew_check_level_changed(int& level) {
  // The field counts from 0 while levels count from 1: level 3 is stored as 2. A level below 1
  // would turn into a huge unsigned number.
  set_config(config::skew_level, static_cast<uint32_t>(level - 1));
  return SCANNER_ERR_OK;
}

// The level is written only on success, so the caller keeps its old value when the read fails.
int kx_scanner_fremo::get_feed_strength(int& level) {
  uint32_t value = 0;
  const int ret = read_register_stored(reg::feed_strength_read, value);
  if (ret == SCANNER_ERR_OK) level = static_cast<int>(value);
  return ret;
}

// Goes to the device at once, unlike the options kept in the configuration word, so it can fail
// with a transfer error.
int kx_scanner_fremo::on_feed_strength_changed(int level) {
  return write_register_stored(reg::feed_strength_write, static_cast<uint32_t>(level));
}

int kx_scanner_fremo::on_photo_mode_changed(bool& on) {
  set_config(config::photo, on);
  return SCANNER_ERR_OK;
}

// The write is followed by a read of the acknowledge register. The value read is dropped, but a
// failed read fails the call. The lock keeps the two together.
int kx_scanner_fremo::on_auto_strength_changed(bool on) {
  std::lock_guard<std::recursive_mutex> lock(io_lock_);
  int ret = write_register_stored(reg::auto_strength, on ? 1 : 0);
  if (ret != SCANNER_ERR_OK) return ret;
  uint32_t dropped = 0;
  return read_register_stored(reg::auto_strength_ack, dropped);
}

int kx_scanner_fremo::on_feed_strength_value_changed(double value) {
  const float f = static_cast<float>(value);
  uint32_t bits = 0;
  // The register takes the bit pattern of a 32-bit float, so the bits are copied: 1.0 is sent as
  // 0x3F800000, where a plain cast would send 1.
  memcpy(&bits, &f, sizeof bits);
  int ret = write_register_stored(reg::strength_value, bits);
  if (ret != SCANNER_ERR_OK) return ret;
  uint32_t dropped = 0;
  return read_register_stored(reg::strength_value_ack, dropped);
}

int kx_scanner_fremo::on_wait_scan_changed(bool& on) {
  set_config(config::wait_paper, on);
  return SCANNER_ERR_OK;
}

// Keeps the device's bit and the host's flag in step; changing one alone would leave the two sides
// disagreeing about the mode.
int kx_scanner_fremo::set_cis_raw_test(bool on) {
  set_config(config::raw_test, on);
  cis_raw_test_ = on;
  return SCANNER_ERR_OK;
}

// A fixed number; the device is not asked.
int kx_scanner_fremo::get_roller_life() { return 450000; }

// The text ends at its first zero byte or at the fixed size, whichever comes first. A failed fetch
// gives an empty string.
std::string kx_scanner_fremo::get_firmware_version() {
  std::lock_guard<std::recursive_mutex> lock(io_lock_);
  const std::string text = control_fetch(reg::firmware_version, fremo::firmware_version_size);
  return std::string(text.c_str(), strnlen(text.c_str(), fremo::firmware_version_size));
}

// Asks for the length first and then fetches that many bytes, under one lock so the two belong
// together.
std::string kx_scanner_fremo::get_serial_num() {
  std::lock_guard<std::recursive_mutex> lock(io_lock_);
  uint32_t n = 0;
  if (read_register_stored(reg::serial_num_length, n) != SCANNER_ERR_OK) return std::string();
  // Limited while still unsigned, so a huge length cannot turn negative in the cast. A reported
  // length of 50 is read as 30.
  const int len = static_cast<int>(std::min<uint32_t>(n, fremo::max_short_text));
  if (len <= 0) return std::string();
  std::string text = control_fetch(reg::serial_num, len);
  return std::string(text.c_str(), strnlen(text.c_str(), static_cast<size_t>(len)));
}

std::string kx_scanner_fremo::get_ip() {
  std::lock_guard<std::recursive_mutex> lock(io_lock_);
  const std::string text = control_fetch(reg::ip_address, fremo::ip_address_size);
  return std::string(text.c_str(), strnlen(text.c_str(), fremo::ip_address_size));
}

// The version is written only on success. A length of zero answers SCANNER_ERR_NO_DATA, which
// tells a missing version from a failed request.
int kx_scanner_fremo::get_motor_version(std::string& version) {
  std::lock_guard<std::recursive_mutex> lock(io_lock_);
  uint32_t n = 0;
  const int ret = read_register_stored(reg::motor_version_length, n);
  if (ret != SCANNER_ERR_OK) return ret;
  const int len = static_cast<int>(std::min<uint32_t>(n, fremo::max_short_text));
  if (len <= 0) return SCANNER_ERR_NO_DATA;
  std::string text = control_fetch(reg::motor_version, len);
  // control_fetch() returns no code of its own, so the last stored status is given as the reason,
  // or SCANNER_ERR_NO_DATA when none is stored.
  if (text.empty()) return status_ ? static_cast<int>(status_) : SCANNER_ERR_NO_DATA;
  version.assign(text.c_str(), strnlen(text.c_str(), static_cast<size_t>(len)));
  return SCANNER_ERR_OK;
}

// The length goes to a register first and the bytes follow on the bulk endpoint. The lock covers
// both, since another bulk write in between could be taken for the number.
int kx_scanner_fremo::set_serial_num(const std::string& sn) {
  std::lock_guard<std::recursive_mutex> lock(io_lock_);
  int ret = write_register_stored(reg::serial_num_set, static_cast<uint32_t>(sn.size()));
  if (ret != SCANNER_ERR_OK) return ret;
  // A copy, because the bulk write is given a pointer to writable bytes and sn is const.
  std::string bytes = sn;
  int len = static_cast<int>(bytes.size());
  return usb_ ? usb_->write_bulk(&bytes[0], &len) : SCANNER_ERR_DEVICE_NOT_FOUND;
}

int kx_scanner_fremo::set_device_word1(int value) {
  return write_register_stored(reg::device_word1_write, static_cast<uint32_t>(value));
}

int kx_scanner_fremo::get_device_word1(int& value) {
  uint32_t v = 0;
  const int ret = read_register_stored(reg::device_word1_read, v);
  if (ret == SCANNER_ERR_OK) value = static_cast<int>(v);
  return ret;
}

int kx_scanner_fremo::set_device_word2(int value) {
  return write_register_stored(reg::device_word2_write, static_cast<uint32_t>(value));
}

int kx_scanner_fremo::get_device_word2(int& value) {
  uint32_t v = 0;
  const int ret = read_register_stored(reg::device_word2_read, v);
  if (ret == SCANNER_ERR_OK) value = static_cast<int>(v);
  return ret;
}

int kx_scanner_fremo::set_device_word3(int value) {
  return write_register_stored(reg::device_word3, static_cast<uint32_t>(value));
}

int kx_scanner_fremo::device_action1() { return write_register_stored(reg::device_action1, 0); }

int kx_scanner_fremo::device_action2(unsigned, void*, unsigned*) {
  return write_register_stored(reg::device_action2, 0);
}

int kx_scanner_fremo::start_one_paper_test(unsigned code, void* data, unsigned* len) {
  // Set before the call, so the flag is already in force when start() runs.
  testing_one_paper_ = true;
  return start(code, data, len);
}

// The request is a register read, not a write; the value that comes back is dropped and only the
// success of the read counts.
int kx_scanner_fremo::set_roller_num(unsigned, void*, unsigned*) {
  uint32_t dropped = 0;
  return read_register_stored(reg::roller_reset, dropped);
}

// Any nonzero register value becomes 1. On failure `on` is left untouched, so callers must check
// the result first.
int kx_scanner_fremo::get_scanner_paperon(int& on) {
  uint32_t value = 0;
  const int ret = read_register_stored(reg::paper_on, value);
  if (ret != SCANNER_ERR_OK) return ret;
  on = value != 0;
  if (!on)
    log_printf(LOG_LEVEL_DEBUG, "get_scanner_paperon is(%s)\n",
               kx_scanner_err_description(SCANNER_ERR_DEVICE_NO_PAPER));
  return ret;
}

int kx_scanner_fremo::get_scan_is_sleep(int& awake) {
  uint32_t value = 0;
  const int ret = read_register_stored(reg::awake, value);
  // Only one exact value means awake; any other answer, zero or not, gives 0.
  if (ret == SCANNER_ERR_OK) awake = value == fremo::awake_value;
  return ret;
}

int kx_scanner_fremo::get_sleep_time(int& seconds) {
  uint32_t value = 0;
  const int ret = read_register_stored(reg::sleep_time_read, value);
  if (ret == SCANNER_ERR_OK) seconds = static_cast<int>(value);
  // After a failed read this logs 0, the starting value, while the caller's seconds stay
  // unchanged.
  log_printf(LOG_LEVEL_DEBUG, "get_sleep_time = %d with %s\n", static_cast<int>(value),
             kx_scanner_err_name(ret));
  return ret;
}

int kx_scanner_fremo::set_sleep_time(int seconds) {
  const int ret = write_register_stored(reg::sleep_time_write, static_cast<uint32_t>(seconds));
  log_printf(LOG_LEVEL_DEBUG, "set sleep time to %d = %s\n", seconds, kx_scanner_err_name(ret));
  return ret;
}

int kx_scanner_fremo::get_scanned_num(int& count) {
  uint32_t value = 0;
  const int ret = read_register_stored(reg::scanned_count, value);
  if (ret == SCANNER_ERR_OK) count = static_cast<int>(value);
  return ret;
}

int kx_scanner_fremo::get_roller_num(int& count) {
  uint32_t value = 0;
  const int ret = read_register_stored(reg::roller_count, value);
  if (ret == SCANNER_ERR_OK) count = static_cast<int>(value);
  return ret;
}

// Firmware without this feature is refused before any transfer, and status_ is not touched.
int kx_scanner_fremo::wake_from_sleep() {
  if (!firmware_sup_wake_up_) return SCANNER_ERR_DEVICE_NOT_SUPPORT;
  return write_register_stored(reg::wake_up, 0);
}

// `on` is written even on failure. It becomes false only when the device clearly answers that it
// is counting, so a failed read does not look like count mode; the error itself is in the return
// value.
int kx_scanner_fremo::get_scan_mode(bool& on) {
  uint32_t value = 0;
  const int ret = read_register_stored(reg::scan_mode, value);
  on = ret != SCANNER_ERR_OK || value != fremo::scan_mode_counting;
  if (!on)
    log_printf(LOG_LEVEL_DEBUG, "get_scan_mode: %s\n",
               kx_scanner_err_description(SCANNER_ERR_DEVICE_COUNT_MODE));
  return ret;
}

namespace {

// Picks the read or write register for a resolution. With registers per resolution, 200 uses the
// 200 pair, 240 the 300 pair and 400 the 600 pair. Above 600, or without that support, the common
// pair is used.
uint16_t distortion_register(bool per_resolution, int dpi, bool write) {
  if (!per_resolution || dpi > 600) return write ? reg::distortion_write : reg::distortion_read;
  if (dpi <= 200) return write ? reg::distortion_200_write : reg::distortion_200_read;
  if (dpi <= 300) return write ? reg::distortion_300_write : reg::distortion_300_read;
  return write ? reg::distortion_600_write : reg::distortion_600_read;
}

}  // namespace

// The register depends on resolution_ at the time of the call: a value set at 200 dpi is not the
// one read back at 300 when the firmware keeps them apart. The float is sent as its bit pattern.
int kx_scanner_fremo::set_devs_distortion_check_val(float value) {
  std::lock_guard<std::recursive_mutex> lock(io_lock_);
  uint32_t bits = 0;
  memcpy(&bits, &value, sizeof bits);
  return write_register_stored(distortion_register(firmware_sup_log_export_, resolution_, true),
                               bits);
}

int kx_scanner_fremo::get_devs_distortion_check_val(float& value) {
  std::lock_guard<std::recursive_mutex> lock(io_lock_);
  uint32_t bits = 0;
  const int ret =
      read_register_stored(distortion_register(firmware_sup_log_export_, resolution_, false), bits);
  // Unlike the integer getters, a failed read overwrites the caller's value, with 0.0.
  if (ret != SCANNER_ERR_OK) bits = 0;
  memcpy(&value, &bits, sizeof value);
  return ret;
}
