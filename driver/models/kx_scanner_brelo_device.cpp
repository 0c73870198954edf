// Request blocks and the device-information operations.
#include "models/kx_scanner_brelo.h"

#include "models/brelo_wire.h"
#include "platform/scanner_log.h"
#include "usb/usb_io.h"

#include <vector>

namespace command = brelo::command;

// Builds the request blocks and reads the answers that the other operations rest on. write_block
// and read_block expect the caller to hold io_lock_; query and read_text take it for the whole
// exchange, so no other request under that lock can slip between a request and its answer. Plain
// setters send one block and do not wait for a reply. With `store` set, a failure also lands in
// status_; otherwise it is only returned. A block counts as sent only when its full size went out,
// and a shorter transfer becomes SCANNER_ERR_IO.
int kx_scanner_brelo::write_block(uint32_t command, uint32_t data, uint32_t length, bool store) {
  if (!usb_) return SCANNER_ERR_DEVICE_NOT_FOUND;
  usbcb block;
  block.command = command;
  block.u32_Data = data;
  block.length = length;
  int len = sizeof(block);
  int ret = usb_->write_bulk(&block, &len);
  if (ret == SCANNER_ERR_OK && len != static_cast<int>(sizeof(block))) ret = SCANNER_ERR_IO;
  if (ret != SCANNER_ERR_OK && store) status_ = ret;
  return ret;
}

// Reads into a local block and copies it only on full success, so `answer` keeps its old content
// after an error. A transfer of any other size than one block is SCANNER_ERR_DATA_DAMAGED.
int kx_scanner_brelo::read_block(usbcb& answer, bool store) {
  int len = sizeof(answer);
  usbcb got;
  int ret = usb_ ? usb_->read_bulk(&got, &len) : SCANNER_ERR_DEVICE_NOT_FOUND;
  if (ret == SCANNER_ERR_OK && len != static_cast<int>(sizeof(got))) ret = SCANNER_ERR_DATA_DAMAGED;
  if (ret == SCANNER_ERR_OK)
    answer = got;
  else if (store)
    status_ = ret;
  return ret;
}

// `got` goes in as the wanted length and comes back as the count moved, which may be smaller.
// Callers therefore loop and advance by `got`.
int kx_scanner_brelo::read_bytes(void* buf, int length, int& got) {
  got = length;
  const int ret = usb_ ? usb_->read_bulk(buf, &got) : SCANNER_ERR_DEVICE_NOT_FOUND;
  if (ret != SCANNER_ERR_OK) return ret;
  // A read that moves nothing would never finish the transfer.
  return got > 0 ? SCANNER_ERR_OK : SCANNER_ERR_TIMEOUT;
}

// The lock spans both transfers, and the helpers run inside it. `out` is written only on success,
// so callers can preset a default.
int kx_scanner_brelo::query(uint32_t command, uint32_t& out, bool store) {
  std::lock_guard<std::recursive_mutex> io(io_lock_);
  int ret = write_block(command, 0, 0, store);
  if (ret != SCANNER_ERR_OK) return ret;
  usbcb answer;
  ret = read_block(answer, store);
  if (ret == SCANNER_ERR_OK) out = answer.u32_Data;
  return ret;
}

// Collects the text over as many reads as it takes: for 10 bytes, a first read of 6 is followed by
// a request for 4. A read error is stored in status_ and ends the loop, and the part received so
// far is still returned. An empty result can thus mean an error as well as an empty text.
std::string kx_scanner_brelo::read_text(uint32_t command, uint32_t data, uint32_t length) {
  std::lock_guard<std::recursive_mutex> io(io_lock_);
  if (write_block(command, data, 0, true) != SCANNER_ERR_OK) return std::string();
  std::vector<char> text(length);
  uint32_t done = 0;
  while (done < length) {
    int got = 0;
    const int ret = read_bytes(text.data() + done, static_cast<int>(length - done), got);
    if (ret != SCANNER_ERR_OK) {
      status_ = ret;
      break;
    }
    done += static_cast<uint32_t>(got);
  }
  // Only the `done` bytes that arrived are used, then the text is cut at its first zero byte, so
  // padding is dropped: "AB" followed by zeros becomes "AB".
  std::string out(text.data(), done);
  out.resize(out.find('\0') == std::string::npos ? out.size() : out.find('\0'));
  return out;
}

std::string kx_scanner_brelo::get_firmware_version() { return read_text(command::firmware_version, brelo::firmware_version_size,
                   brelo::firmware_version_size); }

std::string kx_scanner_brelo::get_serial_num() { return read_text(command::get_serial, brelo::get_serial_size, brelo::get_serial_size); }

int kx_scanner_brelo::set_serial_num(const std::string& sn) {
  // Refused before anything is sent, so an overlong number leaves the device untouched.
  if (sn.size() > brelo::serial_size) return SCANNER_ERR_INVALID_PARAMETER;
  std::lock_guard<std::recursive_mutex> io(io_lock_);
  int ret = write_block(command::set_serial, 0, brelo::serial_size, false);
  if (ret != SCANNER_ERR_OK) return ret;
  std::vector<char> text(sn.begin(), sn.end());
  int len = static_cast<int>(text.size());
  // The text follows its announcing block under the same lock. usb_ needs no check here because
  // write_block has already returned an error if it is null.
  ret = usb_->write_bulk(text.data(), &len);
  if (ret == SCANNER_ERR_OK && len != static_cast<int>(text.size())) ret = SCANNER_ERR_IO;
  return ret;
}

int kx_scanner_brelo::set_device_word1(int value) {
  std::lock_guard<std::recursive_mutex> io(io_lock_);
  return write_block(command::set_word1, static_cast<uint32_t>(value), 0, false);
}

int kx_scanner_brelo::get_device_word1(int& value) {
  uint32_t out = 0;
  const int ret = query(command::get_word1, out, false);
  if (ret == SCANNER_ERR_OK) value = static_cast<int>(out);
  return ret;
}

// The flag must be set before start(), which reads it to limit the scan to one sheet.
int kx_scanner_brelo::start_one_paper_test(unsigned code, void* data, unsigned* len) {
  testing_one_paper_ = true;
  return start(code, data, len);
}

// The arguments are ignored; the request is a single block with a fixed length value.
int kx_scanner_brelo::set_roller_num(unsigned, void*, unsigned*) {
  std::lock_guard<std::recursive_mutex> io(io_lock_);
  return write_block(command::roller_reset, 0, brelo::roller_reset_length, true);
}

// `on` is 0 after a failed query too, so start(), which looks only at this value, treats that case
// as no paper.
int kx_scanner_brelo::get_scanner_paperon(int& on) {
  uint32_t out = 0;
  const int ret = query(command::paper_on, out, true);
  on = ret == SCANNER_ERR_OK && out != 0;
  return ret;
}

// An answer that is neither awake nor asleep leaves `awake` as the caller set it, with a
// successful return.
int kx_scanner_brelo::get_scan_is_sleep(int& awake) {
  uint32_t out = 0;
  const int ret = query(command::is_sleep, out, true);
  if (ret != SCANNER_ERR_OK) return ret;
  if (out == brelo::sleep_answer::awake)
    awake = 1;
  else if (out == brelo::sleep_answer::asleep)
    awake = 0;
  return ret;
}

int kx_scanner_brelo::get_sleep_time(int& seconds) {
  uint32_t out = 0;
  const int ret = query(command::get_sleep, out, true);
  if (ret != SCANNER_ERR_OK) return ret;
  log_printf(LOG_LEVEL_DEBUG, "usbcb.u32_Data = %d\r\n", static_cast<int>(out));
  seconds = static_cast<int>(out);
  return ret;
}

int kx_scanner_brelo::set_sleep_time(int seconds) {
  std::lock_guard<std::recursive_mutex> io(io_lock_);
  return write_block(command::set_sleep, static_cast<uint32_t>(seconds), 0, true);
}

// This counter and the roller count are queried without storing, so a failed read does not change
// status_.
int kx_scanner_brelo::get_scanned_num(int& count) {
  uint32_t out = 0;
  const int ret = query(command::scanned_count, out, false);
  if (ret == SCANNER_ERR_OK) count = static_cast<int>(out);
  return ret;
}

int kx_scanner_brelo::get_roller_num(int& count) {
  uint32_t out = 0;
  const int ret = query(command::roller_count, out, false);
  if (ret == SCANNER_ERR_OK) count = static_cast<int>(out);
  return ret;
}
