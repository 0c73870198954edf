// The firmware's date and the features it switches, and the firmware update.
#include <cstdlib>
#include <fstream>

#include "driver_statuses.h"
#include "models/cindra_wire.h"
#include "models/kx_scanner_cindra.h"
#include "platform/clock.h"
#include "platform/driver_paths.h"
#include "platform/scanner_log.h"
#include "usb/usb_io.h"

namespace {

using io_guard = std::lock_guard<std::recursive_mutex>;
namespace cmd = cindra::command;
constexpr uint32_t firmware_piece = 1048576;
// The date whose firmware takes the update beside the driver at once.
const char* const auto_update_date = "230303";

}  // namespace

std::string kx_scanner_cindra::firmware_date() {
  const std::string version = get_firmware_version();
  return version.size() > 4 ? version.substr(4, 6) : std::string();
}

std::string kx_scanner_cindra::update_file_path() const {
  // Never a relative path: without a known driver folder there is no file.
  const std::string folder = get_driver_folder();
  return folder.empty() ? std::string() : folder + "update.zip";
}

void kx_scanner_cindra::check_device_at_open() {
  {
    io_guard lock(io_lock_);
    if (usb_) usb_->set_timeout(2000);
    usbcb answer{};
    if (query(cmd::is_sleep, 0, 0, answer) == SCANNER_ERR_OK &&
        answer.u32_Data != cindra::sleep_answer::awake) {
      status_ = SCANNER_ERR_DEVICE_SLEEPING;
      refresh_ = true;
      return;
    }
  }
  if (firmware_date() == auto_update_date) {
    update_firmware(update_file_path());
    return;
  }
  refresh_firmware_dpi();
  refresh_ = false;
}

void kx_scanner_cindra::refresh_firmware_dpi() {
  const std::string date = firmware_date();
  if (date.empty()) log_printf(LOG_LEVEL_WARNING, "refresh_firmware_dpi: no firmware version\n");
  const long d = date.size() == 6 ? strtol(date.c_str(), nullptr, 10) : 0;
  if (d < 221106) {
    firmware_sup_dpi_300 = false;
    firmware_sup_dpi_600 = false;
  } else if (d < 230210) {
    firmware_sup_dpi_300 = true;
  } else {
    firmware_sup_dpi_600 = true;
  }
  firmware_sup_history_clear_ = d >= 220303;
  log_printf(LOG_LEVEL_DEBUG, "kx_scanner_cindra firmware_sup_dpi_300 :%d ,firmware_sup_dpi_600:%d\n",
             firmware_sup_dpi_300 ? 1 : 0, firmware_sup_dpi_600 ? 1 : 0);
}

int kx_scanner_cindra::update_firmware_package() {
  if (firmware_date() == auto_update_date) update_firmware(update_file_path());
  return SCANNER_ERR_OK;
}

int kx_scanner_cindra::update_firmware(const std::string& path) {
  io_guard lock(io_lock_);
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) {
    log_printf(LOG_LEVEL_WARNING, "update_firmware: cannot open '%s'\n", path.c_str());
    return SCANNER_ERR_NO_DATA;
  }
  const std::streamoff size = file.tellg();
  if (size < 0 || size > 0xFFFFFFFF) return SCANNER_ERR_DATA_DAMAGED;
  // An empty file holds no firmware: the device is not told to take one.
  if (size == 0) {
    log_printf(LOG_LEVEL_WARNING, "update_firmware: '%s' is empty\n", path.c_str());
    return SCANNER_ERR_NO_DATA;
  }
  file.seekg(0);
  const uint32_t total = static_cast<uint32_t>(size);

  int ret = command(cmd::firmware_announce, 0, total);
  if (ret != SCANNER_ERR_OK) return ret;

  // Each piece goes out behind the device's answer to the previous one.
  usbcb header{cmd::firmware_piece, 0, total};
  std::vector<char> piece(firmware_piece);
  for (uint32_t left = total; left > 0;) {
    const uint32_t n = left < firmware_piece ? left : firmware_piece;
    std::fill(piece.begin(), piece.end(), 0);
    if (!file.read(piece.data(), n)) return SCANNER_ERR_DATA_DAMAGED;
    if ((ret = write_block(header)) != SCANNER_ERR_OK) return ret;
    int len = static_cast<int>(n);
    ret = usb_->write_bulk(piece.data(), &len);
    if (ret == SCANNER_ERR_OK && len != static_cast<int>(n)) ret = SCANNER_ERR_IO;
    if (ret != SCANNER_ERR_OK) return status_ = ret;
    if ((ret = read_block(header)) != SCANNER_ERR_OK) return ret;
    kx::clock::sleep_for(kx::clock::milliseconds(10));
    left -= n;
  }
  if ((ret = command(cmd::firmware_sent, 0, 0)) != SCANNER_ERR_OK) return ret;

  // The device ends with done or failed; running out of time is a time-out,
  // not a success.
  usbcb poll{cmd::firmware_result, 0, 0};
  ret = SCANNER_ERR_TIMEOUT;
  const auto deadline = kx::clock::deadline_after(kx::clock::milliseconds(60000));
  while (kx::clock::now() < deadline) {
    kx::clock::sleep_for(kx::clock::milliseconds(1000));
    usb_->set_timeout(3000);
    usbcb answer = poll;
    int r = write_block(poll);
    if (r == SCANNER_ERR_OK) r = read_block(answer);
    if (r != SCANNER_ERR_OK) {
      log_printf(LOG_LEVEL_WARNING, "updata result read_bulk:%s\n", kx_scanner_err_name(r));
      ret = r;
      continue;
    }
    poll = answer;
    ret = SCANNER_ERR_TIMEOUT;
    if (answer.u32_Data == cindra::update_state::done ||
        answer.u32_Data == cindra::update_state::failed) {
      log_printf(LOG_LEVEL_DEBUG, "updata result:%d\n", int(answer.u32_Data));
      // Only the done state says the device took the firmware.
      ret = answer.u32_Data == cindra::update_state::done ? SCANNER_ERR_OK : status_firmware_refused;
      break;
    }
  }
  return ret;
}
