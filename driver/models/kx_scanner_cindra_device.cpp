// Block exchanges and the device's queries and settings. Every exchange runs
// under the io lock: an answer read outside it could take the status answer
// the reading loop waits for.
#include <cstring>

#include "models/cindra_wire.h"
#include "models/kx_scanner_cindra.h"
#include "platform/scanner_log.h"
#include "usb/usb_io.h"

namespace {

using io_guard = std::lock_guard<std::recursive_mutex>;
namespace cmd = cindra::command;

// Device texts are a few lines at most.
constexpr uint32_t max_text_size = 65536;
constexpr uint32_t serial_size = cindra::serial_size;

// Copies the bit pattern without converting the number: 1.0f becomes 0x3F800000. Reading the float
// through a cast pointer instead would break the language's aliasing rules.
uint32_t float_bits(float value) {
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

float bits_float(uint32_t bits) {
  float value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

// len goes in as the block size and comes back as the bytes written, so a short write is an error
// even when write_bulk reports success. status_ changes on failure only; a success does not clear
// an earlier error.
int kx_scanner_cindra::write_block(const usbcb& block) {
  if (!usb_) return status_ = SCANNER_ERR_NOT_OPEN;
  usbcb copy = block;
  int len = sizeof copy;
  int ret = usb_->write_bulk(&copy, &len);
  if (ret == SCANNER_ERR_OK && len != int(sizeof copy)) ret = SCANNER_ERR_IO;
  if (ret != SCANNER_ERR_OK) status_ = ret;
  return ret;
}

// Reads into a zeroed local and hands it over only when whole, so after a failure the caller's
// block still holds what it had. A short answer counts as damaged data, while a short write counts
// as an I/O error.
int kx_scanner_cindra::read_block(usbcb& block) {
  if (!usb_) return status_ = SCANNER_ERR_NOT_OPEN;
  usbcb answer{};
  int len = sizeof answer;
  int ret = usb_->read_bulk(&answer, &len);
  if (ret == SCANNER_ERR_OK && len != int(sizeof answer)) ret = SCANNER_ERR_DATA_DAMAGED;
  if (ret != SCANNER_ERR_OK) {
    status_ = ret;
    return ret;
  }
  block = answer;
  return ret;
}

int kx_scanner_cindra::command(uint32_t cmd, uint32_t data, uint32_t length) {
  return write_block(usbcb{cmd, data, length});
}

// Both steps must run under one hold of io_lock_, taken by the caller. answer is written only on
// success, so callers that start with usbcb answer{} see zeros after a failure.
int kx_scanner_cindra::query(uint32_t cmd, uint32_t data, uint32_t length, usbcb& answer) {
  usbcb block{cmd, data, length};
  int ret = write_block(block);
  if (ret == SCANNER_ERR_OK) ret = read_block(block);
  if (ret == SCANNER_ERR_OK) answer = block;
  return ret;
}

int kx_scanner_cindra::read_text(uint32_t size, std::string& text) {
  if (!usb_) return status_ = SCANNER_ERR_NOT_OPEN;
  // The size comes from the device: a broken one must not make us allocate
  // gigabytes for a calibration message.
  if (size > max_text_size) return status_ = SCANNER_ERR_DATA_DAMAGED;
  std::vector<char> buf(size);
  int len = static_cast<int>(size);
  // Size 0 is valid and skips the transfer, giving an empty text. A transfer shorter than size is
  // accepted, and len then holds what arrived.
  const int ret = size ? usb_->read_bulk(buf.data(), &len) : SCANNER_ERR_OK;
  if (ret != SCANNER_ERR_OK) {
    status_ = ret;
    return ret;
  }
  if (!size) len = 0;
  // strnlen keeps the search inside the received bytes, since a text that fills its buffer has no
  // closing zero: 14 bytes with a zero at index 10 give 10 characters, 14 without one give all 14.
  text.assign(buf.data(), strnlen(buf.data(), static_cast<size_t>(len)));
  return ret;
}

// Asks the device on each call; nothing is cached. An empty result is how the constructor and
// firmware_date learn that no version could be read.
std::string kx_scanner_cindra::get_firmware_version() {
  std::string text;
  {
    io_guard lock(io_lock_);
    if (command(cmd::firmware_version, cindra::firmware_version_size, 0) == SCANNER_ERR_OK)
      read_text(cindra::firmware_version_size, text);
  }
  log_printf(LOG_LEVEL_DEBUG, "get_firmware_version:%s\n",
             text.empty() ? "not find devs firmware_version" : text.c_str());
  return text;
}

std::string kx_scanner_cindra::get_serial_num() {
  std::string text;
  {
    io_guard lock(io_lock_);
    if (command(cmd::get_serial, serial_size, 0) == SCANNER_ERR_OK) read_text(serial_size, text);
  }
  log_printf(LOG_LEVEL_DEBUG, "get_serial_num:%s\n",
             text.empty() ? "not find devs get_serial_num" : text.c_str());
  return text;
}

std::string kx_scanner_cindra::get_ip() { return std::string(); }

// Two transfers make up one request, the announcing command and then the raw bytes without a block
// around them, so the lock must cover both.
int kx_scanner_cindra::set_serial_num(const std::string& sn) {
  // The device takes at most the announced 14 bytes as the serial; more
  // would run on into its command stream.
  if (sn.size() > serial_size) return SCANNER_ERR_INVALID_PARAMETER;
  io_guard lock(io_lock_);
  int ret = command(cmd::set_serial, 0, serial_size);
  if (ret != SCANNER_ERR_OK) return ret;
  std::vector<char> bytes(sn.begin(), sn.end());
  int len = static_cast<int>(bytes.size());
  // usb_ needs no test of its own here: without it, command would have answered
  // SCANNER_ERR_NOT_OPEN and the method would have ended above.
  ret = usb_->write_bulk(bytes.data(), &len);
  if (ret == SCANNER_ERR_OK && len != static_cast<int>(bytes.size())) ret = SCANNER_ERR_IO;
  if (ret != SCANNER_ERR_OK) status_ = ret;
  return ret;
}

int kx_scanner_cindra::set_device_word1(int value) {
  io_guard lock(io_lock_);
  return command(cmd::set_word1, static_cast<uint32_t>(value), 0);
}

int kx_scanner_cindra::get_device_word1(int& value) {
  io_guard lock(io_lock_);
  usbcb answer{};
  const int ret = query(cmd::get_word1, 0, 0, answer);
  if (ret == SCANNER_ERR_OK) value = static_cast<int>(answer.u32_Data);
  return ret;
}

int kx_scanner_cindra::start_one_paper_test(unsigned code, void* data, unsigned* len) {
  testing_one_paper_ = true;
  return start(code, data, len);
}

// Sends the roller reset command and sets no number; the three arguments are ignored.
int kx_scanner_cindra::set_roller_num(unsigned, void*, unsigned*) {
  io_guard lock(io_lock_);
  return command(cmd::roller_reset, 0, cindra::reset_length);
}

// Sends the history reset command and gives no count back through data or len.
// refresh_firmware_dpi allows it from firmware date 220303 on; with 220302, or a date it can't
// read, the request is refused before anything is sent.
int kx_scanner_cindra::get_history_count(unsigned, void*, unsigned*) {
  if (!firmware_sup_history_clear_) return SCANNER_ERR_DEVICE_NOT_SUPPORT;
  io_guard lock(io_lock_);
  return command(cmd::history_reset, 0, cindra::reset_length);
}

int kx_scanner_cindra::get_scanner_paperon(int& on) {
  usbcb answer{};
  int ret;
  {
    io_guard lock(io_lock_);
    ret = query(cmd::paper_on, 0, 0, answer);
  }
  if (ret == SCANNER_ERR_OK) on = answer.u32_Data != 0;
  log_printf(LOG_LEVEL_DEBUG, "get_scanner_paperon is(%s)\n",
             ret ? kx_scanner_err_name(ret) : (answer.u32_Data ? "true" : "false"));
  return ret;
}

// awake changes only for the two known answers. Another value still returns SCANNER_ERR_OK, so the
// caller must preset awake to notice it.
int kx_scanner_cindra::get_scan_is_sleep(int& awake) {
  usbcb answer{};
  int ret;
  {
    io_guard lock(io_lock_);
    ret = query(cmd::is_sleep, 0, 0, answer);
  }
  // After a failed query this is the zero from answer{} and no word from the device, which is why
  // ret is tested before each use.
  const uint32_t said = answer.u32_Data;
  if (ret == SCANNER_ERR_OK && said == cindra::sleep_answer::awake) awake = 1;
  if (ret == SCANNER_ERR_OK && said == cindra::sleep_answer::asleep) awake = 0;
  log_printf(LOG_LEVEL_DEBUG, "get_scan_is_sleep is(%s)\n",
             ret ? kx_scanner_err_name(ret)
                 : said == cindra::sleep_answer::awake    ? "awake"
                   : said == cindra::sleep_answer::asleep ? "asleep"
                                                          : "unknown");
  return ret;
}

int kx_scanner_cindra::get_sleep_time(int& seconds) {
  usbcb answer{};
  int ret;
  {
    io_guard lock(io_lock_);
    ret = query(cmd::get_sleep, 0, 0, answer);
  }
  if (ret == SCANNER_ERR_OK) {
    seconds = static_cast<int>(answer.u32_Data);
    log_printf(LOG_LEVEL_DEBUG, "get_sleep_time:%d\n", seconds);
  }
  return ret;
}

int kx_scanner_cindra::set_sleep_time(int seconds) {
  io_guard lock(io_lock_);
  return command(cmd::set_sleep, static_cast<uint32_t>(seconds), 0);
}

int kx_scanner_cindra::get_scanned_num(int& count) {
  io_guard lock(io_lock_);
  usbcb answer{};
  const int ret = query(cmd::scanned_count, 0, 0, answer);
  if (ret == SCANNER_ERR_OK) count = static_cast<int>(answer.u32_Data);
  return ret;
}

int kx_scanner_cindra::get_roller_num(int& count) {
  io_guard lock(io_lock_);
  usbcb answer{};
  const int ret = query(cmd::roller_count, 0, 0, answer);
  if (ret == SCANNER_ERR_OK) count = static_cast<int>(answer.u32_Data);
  return ret;
}

int kx_scanner_cindra::set_device_word3(int value) {
  io_guard lock(io_lock_);
  return command(cmd::set_word3, static_cast<uint32_t>(value), 0);
}

int kx_scanner_cindra::set_device_word2(int value) {
  io_guard lock(io_lock_);
  command(cmd::set_word2, static_cast<uint32_t>(value), 0);
  return SCANNER_ERR_OK;
}

int kx_scanner_cindra::get_device_word2(int& value) {
  io_guard lock(io_lock_);
  usbcb answer{};
  const int ret = query(cmd::get_word2, 0, 0, answer);
  if (ret == SCANNER_ERR_OK) value = static_cast<int>(answer.u32_Data);
  return ret;
}

namespace {
// Matches exactly, unlike dpi_class with its ranges: 240 and 600 both get other here.
uint32_t resolution_class(int dpi) {
  return dpi == 200   ? cindra::distortion_class::dpi_200
         : dpi == 300 ? cindra::distortion_class::dpi_300
                      : cindra::distortion_class::other;
}
}  // namespace

// The float's bits travel in the data field and the resolution class in the length field, so
// resolution_ must already be the one the value belongs to.
int kx_scanner_cindra::set_devs_distortion_check_val(float value) {
  const uint32_t cls = resolution_class(resolution_);
  log_printf(LOG_LEVEL_DEBUG,
             "set_devs_distortion_check_val dpi is:%d,config dpi = %d,distortion_check_val(%f)\n",
             resolution_, int(cls), double(value));
  io_guard lock(io_lock_);
  if (usb_) usb_->set_timeout(5000);
  return command(cmd::set_distortion, float_bits(value), cls);
}

int kx_scanner_cindra::get_devs_distortion_check_val(float& value) {
  const uint32_t cls = resolution_class(resolution_);
  io_guard lock(io_lock_);
  // query would leave no place to set the timeout between the command and the reading of its
  // answer, so the two steps stand apart here under the same lock.
  int ret = command(cmd::get_distortion, 0, cls);
  if (ret != SCANNER_ERR_OK) return ret;
  usb_->set_timeout(3000);
  usbcb answer{};
  ret = read_block(answer);
  if (ret != SCANNER_ERR_OK) return ret;
  value = bits_float(answer.u32_Data);
  log_printf(LOG_LEVEL_DEBUG,
             "get_distortion_check_val dpi is:%d,protocol_dpi = %d get_distortion_check_val(%f)\n",
             resolution_, int(cls), double(value));
  return ret;
}
