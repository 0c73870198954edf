// The image queue as the data source sees it, and the device questions it
// asks between pages.
#include <chrono>
#include <cstring>
#include <thread>

#include "sane_log.h"
#include "sane_manager.h"
#include "scanned_img.h"
#include "scanner.h"
#include "twain_log.h"

namespace {

void sleep_2ms() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

std::atomic<scanner::pump_one_message> message_pump{&sleep_2ms};

}  // namespace

void scanner::set_message_pump(pump_one_message pump) { message_pump = pump ? pump : &sleep_2ms; }

bool scanner::has_image(int timeout_ms) { return wait_image(timeout_ms) > 0; }

// Each pass counts 2 ms of the time-out whether the host handled a message
// or the thread slept. Any negative time-out waits like -1: until a page
// comes or the scan ends.
//
// The flag is read before the count: the driver queues a scan's last page
// before it reports the end, so a count read after seeing the end holds
// that page. Read the other way round, the page and the end can both come
// between the two reads, and the wait would answer 0 with a page queued.
int scanner::wait_image(int timeout_ms) {
  bool running = scanning_;
  int count = static_cast<int>(images_.count());
  while (running && count == 0) {
    if (timeout_ms == 0) break;
    message_pump.load()();
    running = scanning_;
    count = static_cast<int>(images_.count());
    if (timeout_ms > 0) {
      if (timeout_ms < 3) break;
      timeout_ms -= 2;
    }
  }
  twain_log::line(1, "Wait image count = %d\r\n", count);
  return count;
}

IScanImg* scanner::take_image(int) {
  scanned_img* img = images_.first_with_ref();
  if (!img) return nullptr;
  twain_log::line(1, "Begin transferring image %d of %p\r\n", transferred_count_ + 1, static_cast<void*>(img));
  return img;
}

bool scanner::get_image_info(SANE_Parameters* params, uint64_t* bytes, int* dpi) {
  const bool found = images_.inspect_first([&](scanned_img& img) {
    if (params) img.parameters(params);
    if (bytes) *bytes = img.bytes();
    if (dpi) *dpi = img.dpi();
  });
  if (!found && bytes) *bytes = 0;
  return found;
}

bool scanner::discard_image() { return images_.discard_first(); }

int scanner::image_transferred(IScanImg* image) {
  ++transferred_count_;
  if (!notify_progress(15, nullptr, transferred_count_)) {
    std::lock_guard<std::mutex> lock(dialog_lock_);
    if (indicator_dialog_) indicator_dialog_->image_transferred();
  }
  twain_log::line(1, "Transferring image %d of %p finished.\r\n", transferred_count_, static_cast<void*>(image));
  return 0;
}

bool scanner::is_online() {
  const SANE_Handle h = handle_;
  if (!h) return false;
  std::string serial;
  return read_io_text(h, IO_CTRL_CODE_GET_SERIAL_NUM, serial) != SCANNER_ERR_DEVICE_NOT_FOUND;
}

bool scanner::is_paper_on() {
  sane_manager* manager = sane_manager::existing();
  if (!manager) return false;
  kx_scanner* driver = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(manager->lock());
    if (opened_device* device = manager->device_of(handle_)) driver = device->driver;
  }
  if (!driver) return false;
  int32_t paper = 0;
  unsigned length = sizeof(paper);
  const int status = kx_scanner_control(driver, IO_CTRL_CODE_GET_PAPER_ON, &paper, &length);
  if (status == SCANNER_ERR_CONFIGURATION_CHANGED) {
    sane_log(1, "the setting '0x%08x' affects other options value, RELOAD ...\n", IO_CTRL_CODE_GET_PAPER_ON);
    std::lock_guard<std::recursive_mutex> lock(manager->lock());
    if (opened_device* device = manager->device_of_driver(driver)) manager->refresh_values(*device);
  }
  return to_sane_status(status) == SANE_STATUS_GOOD && paper == 1;
}

void scanner::set_transfer_mechanism(int mechanism) { transfer_mechanism_ = mechanism; }

void scanner::set_compression(int compression, uint64_t detail) {
  std::lock_guard<std::mutex> lock(format_lock_);
  final_format_.compression = static_cast<uint32_t>(compression);
  memcpy(final_format_.compression_detail, &detail, sizeof(detail));
}
