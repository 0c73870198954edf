// Starting, stopping and calibrating a scan, and the device's status poll.
#include "engine/image_prc_param.h"
#include "models/cindra_wire.h"
#include "models/device_states.h"
#include "models/kx_scanner_cindra.h"
#include "platform/clock.h"
#include "platform/scanner_log.h"
#include "usb/usb_io.h"

namespace {

using io_guard = std::lock_guard<std::recursive_mutex>;
using kx::clock::milliseconds;
namespace cmd = cindra::command;

}  // namespace

int kx_scanner_cindra::status_of_state(uint32_t state) { return cindra::status_of_state(state); }

// Sends the status command and reads the answer into the same block, whose length and u32_Data the
// caller then uses. A failed transfer returns its own error, otherwise the device state is
// translated.
int kx_scanner_cindra::get_scanner_status(usbcb& block) {
  io_guard lock(io_lock_);
  // The value stays on the connection after the poll, so later transfers such as the image read
  // run with it as well.
  if (usb_) usb_->set_timeout(2000);
  block = usbcb{cmd::status, 0, 0};
  int ret = write_block(block);
  if (ret != SCANNER_ERR_OK) {
    log_printf(LOG_LEVEL_DEBUG, "get_scanner_status write usb: %s\n", kx_scanner_err_name(ret));
    return ret;
  }
  ret = read_block(block);
  if (ret != SCANNER_ERR_OK) {
    log_printf(LOG_LEVEL_DEBUG, "get_scanner_status read usb: %s\n", kx_scanner_err_name(ret));
    return ret;
  }
  return status_of_state(block.u32_Data);
}

// The checks run from the previous scan through sleep and paper to the configuration, and the
// start command goes out only when they pass. While a previous scan is still busy the call ends
// before clear_queues(), leaving its queues alone.
int kx_scanner_cindra::start(unsigned, void*, unsigned*) {
  bool busy = false;
  int ret = wait_prev_scan_images(busy);
  // Cleared after the wait, so the loop of the previous scan can still tell that it was cancelled.
  user_cancel_ = false;
  if (busy) return ret;
  clear_queues();

  {
    io_guard lock(io_lock_);
    usbcb answer{};
    // Only a clear "asleep" answer refuses the scan; a failed query lets the start go on.
    if (query(cmd::is_sleep, 0, 0, answer) == SCANNER_ERR_OK &&
        answer.u32_Data == cindra::sleep_answer::asleep)
      return status_ = SCANNER_ERR_DEVICE_SLEEPING;
  }
  int paper = 0;
  if ((ret = get_scanner_paperon(paper)) != SCANNER_ERR_OK) return ret;
  if (!paper) return status_ = SCANNER_ERR_DEVICE_NO_PAPER;

  // The paper and resolution handlers run again after the firmware is asked. They take references,
  // so they get local copies and resolution_ is not changed through them.
  if (refresh_) {
    refresh_ = false;
    refresh_firmware_dpi();
    int code = static_cast<int>(image_prc_param_.get(prc::paper));
    on_paper_changed(code);
    int dpi = resolution_;
    on_resolution_changed(dpi);
  }
  if ((ret = writedown_device_configuration(true)) != SCANNER_ERR_OK) return status_ = ret;

  // The image settings of this scan, kept for the processing of its images.
  image_process_param scratch{};
  scratch.contrast = static_cast<float>(contrast_);
  scratch.brightness = static_cast<float>(bright_);
  const unsigned direction = image_prc_param_.get(prc::direction);
  // Direction 4 means no fixed angle here and becomes 0; other values are taken as degrees, so 90
  // becomes 90.0f.
  scratch.imageRotateDegree = direction == 4 ? 0.0f : static_cast<float>(direction);
  if (testing_one_paper_) {
    log_printf(LOG_LEVEL_DEBUG, "scanning mode: testing ONE paper ...\n");
    scratch.scannum = 1;
  } else {
    // Only the low 16 bits are kept: a count of -1 becomes 65535.
    scratch.scannum = static_cast<uint16_t>(scan_count_ & 0xFFFF);
  }
  build_image_process_param(scratch);
  log_dsp_config(dsp_config_);

  {
    io_guard lock(io_lock_);
    if ((ret = command(cmd::start, img_param_.scannum, 0)) != SCANNER_ERR_OK) return ret;
  }
  wake_usb_thread();
  // Gives the woken thread time to begin; without it the wait below could find the thread still
  // idle and return too early.
  kx::clock::sleep_for(milliseconds(300));
  ret = wait_usb_thread_idle(SCANNER_ERR_OK);
  log_printf(LOG_LEVEL_DEBUG, "----------Main start scan status : %s----------\n",
             kx_scanner_err_name(ret));
  return ret;
}

// The reading loop also calls this on the USB thread itself, so it must not wait for that thread
// to finish.
int kx_scanner_cindra::stop() {
  kx_scanner::stop();
  // Set before the stop command: the loop may see STOPPED at once and must
  // know it was asked for.
  user_cancel_ = true;
  int ret;
  {
    io_guard lock(io_lock_);
    ret = command(cmd::stop, 0, 0);
  }
  log_printf(LOG_LEVEL_DEBUG, "Write stop command = %d\n", ret);
  if (status_ == SCANNER_ERR_DEVICE_BUSY) {
    log_printf(LOG_LEVEL_DEBUG, "stop status is busy\r\n");
    kx::clock::sleep_for(milliseconds(2000));
  }
  // A running scan ends when the reading loop sees the stopped state.
  if (ret == SCANNER_ERR_OK) return record_stop_status(SCANNER_ERR_DEVICE_STOPPED);
  return status_;
}

// Reads and drops at most 12 pieces, 6 MiB in all. The first failed read, a time-out included,
// ends the draining and is not reported as an error.
int kx_scanner_cindra::discard_prev_scan_data() {
  constexpr int piece = 512 * 1024;
  std::vector<uint8_t> buf(piece);
  io_guard lock(io_lock_);
  if (!usb_) return SCANNER_ERR_OK;
  usb_->set_timeout(1000);
  for (int reads = 0; reads < 12; ++reads) {
    int len = piece;
    if (usb_->read_bulk(buf.data(), &len) != SCANNER_ERR_OK) break;
    kx::clock::sleep_for(milliseconds(10));
  }
  return SCANNER_ERR_OK;
}

int kx_scanner_cindra::set_auto_flat(int value) {
  int ret;
  {
    io_guard lock(io_lock_);
    ret = command(cmd::auto_flat, static_cast<uint32_t>(value), 0);
  }
  // The reading loop also handles the calibration's messages. A thread that is already running is
  // not woken or waited for.
  if (ret == SCANNER_ERR_OK && usb_thread_waiting()) {
    wake_usb_thread();
    kx::clock::sleep_for(milliseconds(300));
    ret = wait_usb_thread_idle(SCANNER_ERR_OK);
  }
  log_printf(LOG_LEVEL_DEBUG, "set_auto_flat ret: %s\n", kx_scanner_err_name(ret));
  return ret;
}
