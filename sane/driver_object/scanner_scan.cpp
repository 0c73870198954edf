// Starting and stopping a scan. The device is started on scan_thread_; the
// pages and the end come later as driver events.
#include <chrono>
#include <cstring>

#include "sane_manager.h"
#include "scanner.h"
#include "twain_ui_binding.h"

namespace {

// The driver handle of an open device, or null.
kx_scanner* driver_of(SANE_Handle handle) {
  sane_manager* manager = sane_manager::existing();
  if (!handle || !manager) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(manager->lock());
  opened_device* device = manager->device_of(handle);
  return device ? device->driver : nullptr;
}

int start_device(SANE_Handle handle) {
  kx_scanner* driver = driver_of(handle);
  return to_sane_status(driver ? kx_scanner_start(driver) : SCANNER_ERR_INVALID_PARAMETER);
}

}  // namespace

int scanner::start() {
  // Nothing of a scan stopped before (a reset or a disable in the middle of
  // a batch) may reach this one: it ends first, then its pages go.
  wait_driver_scan_end();
  {
    std::lock_guard<std::mutex> lock(driver_scan_lock_);
    driver_scan_running_ = true;
  }
  values_.clear();
  images_.clear();
  transferred_count_ = 0;
  stop_requested_ = false;
  scanning_ = true;
  host_window_handle owner = nullptr;
  {
    std::lock_guard<std::mutex> lock(dialog_lock_);
    if (setting_dialog_) owner = setting_dialog_->window();
  }
  host_window_ = owner ? owner : find_host_window();
  if (scan_thread_.joinable()) scan_thread_.join();
  scan_thread_ = std::thread(&scanner::scan_start, this);
  return 0;
}

void scanner::scan_start() {
  const SANE_Handle h = handle_;
  int status = start_device(h);
  // A device that ran out of paper after a good start is asked once more;
  // the first start of the object is never repeated.
  if (status == SANE_STATUS_NO_DOCS && start_status_ == 0) status = start_device(h);

  if (status == SANE_STATUS_GOOD) {
    final_image_format current{};
    unsigned length = sizeof(current);
    sane_manager* manager = sane_manager::existing();
    const bool read = manager && manager->io_control(h, IO_CTRL_CODE_GET_FINAL_IMAGE_FORMAT, &current,
                                                      &length) == SANE_STATUS_GOOD;
    std::lock_guard<std::mutex> lock(format_lock_);
    if (read) {
      current.compression = final_format_.compression;
      memcpy(current.compression_detail, final_format_.compression_detail, sizeof(current.compression_detail));
      final_format_ = current;
    } else {
      final_format_.format = 2;
    }
  } else {
    // The scan ends here: a wait for its pages answers with this failure.
    last_error_ = status;
    show_start_failure(status);
    driver_scan_ended();
  }
  start_status_ = status;
}

void scanner::driver_scan_ended() {
  std::lock_guard<std::mutex> lock(driver_scan_lock_);
  driver_scan_running_ = false;
  driver_scan_ended_.notify_all();
}

void scanner::wait_driver_scan_end() {
  // The driver ends a stopped scan within its own limits; this bound only
  // keeps a device that never answers from holding the caller for ever.
  std::unique_lock<std::mutex> lock(driver_scan_lock_);
  driver_scan_ended_.wait_for(lock, std::chrono::seconds(60), [this] { return !driver_scan_running_; });
  driver_scan_running_ = false;
}

void scanner::show_start_failure(int status) {
  const char* text = kx_scanner_err_description(status);
  if (twain_ui().show_progress_ui && indicator_on_ &&
      notify_progress(SCANNER_EVENT_SCAN_FINISHED, const_cast<char*>(text), status))
    return;  // the display shows it; scanning ends when it closes
  if (twain_ui().close_ui) twain_ui().close_ui(UI_CLOSE_PROGRESS);
  show_message(host_window_, status, text, "启动失败", 0);
  scanning_ = false;
}

int scanner::stop() {
  stop_requested_ = true;
  if (kx_scanner* driver = driver_of(handle_)) kx_scanner_stop(driver);
  return 0;
}

int scanner::pop_value() { return values_.take(); }
