// The driver's events for the object's device: scanning started (8), a page
// (10) and the end of the scan (12). They run on the driver's event thread
// with the route lock held, so nothing here waits for another thread: the
// fallback progress window is only posted to.
#include <chrono>
#include <cstdio>
#include <thread>

#include "scanned_img.h"
#include "scanner.h"
#include "twain_log.h"
#include "twain_ui_binding.h"

int scanner::on_driver_event(int event, void* data, unsigned* length) {
  switch (event) {
    case SCANNER_EVENT_WORKING:
      on_working(data, length);
      break;
    case SCANNER_EVENT_IMAGE_OK:
      on_image(data);
      break;
    case SCANNER_EVENT_SCAN_FINISHED:
      on_finished(data, length);
      break;
    default:
      break;
  }
  return 0;
}

void scanner::on_working(void* data, unsigned* length) {
  received_count_ = 0;
  bool posted = false;
  {
    std::lock_guard<std::mutex> lock(dialog_lock_);
    if (indicator_dialog_) {
      indicator_dialog_->scanning_started();
      posted = true;
    }
  }
  if (!posted && twain_ui().show_progress_ui && indicator_on_)
    notify_progress(SCANNER_EVENT_WORKING, data, length ? static_cast<int>(*length) : 0);
  on_ui_event(SCANNER_EVENT_WORKING);
  twain_log::line(1, "Scanning ...\r\n");
}

void scanner::on_image(const void* data) {
  const auto* record = static_cast<const scanner_image*>(data);
  if (!record) return;
  ++received_count_;
  char name[32];
  snprintf(name, sizeof(name), "img_%05u.bmp", static_cast<unsigned>(received_count_));
  final_image_format format;
  {
    std::lock_guard<std::mutex> lock(format_lock_);
    format = final_format_;
  }
  auto img = ref_holder<scanned_img>::adopt(new scanned_img(handle_, &record->header, record->data, record->bytes,
                                                            (record->flag >> 4) & 0xFFF, image_dir_ + name,
                                                            transfer_mechanism_, &format));
  if (img->bytes() != 0) {
    img->set_status(static_cast<int>(record->flag & 0xF));
    // Slows the driver down a little while the data source lags behind,
    // but never refuses a page.
    for (int pass = 0; pass < 20 && images_.over_limit() && !stop_requested_; ++pass) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (pass == 0) twain_log::line(1, "Memory usage upto limit! wait up to 100 ms ...\r\n");
    }
    const auto bytes = static_cast<size_t>(img->bytes());
    images_.put(std::move(img), bytes);
  } else {
    img.reset();
  }
  bool posted = false;
  {
    std::lock_guard<std::mutex> lock(dialog_lock_);
    if (indicator_dialog_) {
      indicator_dialog_->image_received();
      posted = true;
    }
  }
  if (!posted) notify_progress(SCANNER_EVENT_IMAGE_OK, const_cast<void*>(data), received_count_);
  twain_log::line(1, "New image(%u) received with %u bytes\r\n", static_cast<unsigned>(received_count_),
                  record->bytes);
}

void scanner::on_finished(void* data, unsigned* length) {
  const unsigned status = length ? *length : 0;
  last_error_ = static_cast<int>(status);
  const std::string text = data ? static_cast<const char*>(data) : "";
  bool window = false, lost = false;
  {
    std::lock_guard<std::mutex> lock(dialog_lock_);
    if (indicator_dialog_) {
      window = true;
      lost = !indicator_dialog_->scan_finished(text, status != 0);
    }
  }
  if (window) {
    if (lost) on_ui_event(SCANNER_EVENT_UI_CLOSE_INDICATOR);  // as if the window had closed
  } else if (!notify_progress(SCANNER_EVENT_SCAN_FINISHED, data, static_cast<int>(status))) {
    if (status != 0) show_message(host_window_, SCANNER_EVENT_SCAN_FINISHED, text, "错误", 0);
    on_ui_event(SCANNER_EVENT_SCAN_FINISHED);
  }
  twain_log::line(1, "Scan finished with error: %u\r\n", status);
  // Last: a start waiting for this end goes on only once the end was told,
  // so that nothing of it reaches the next scan.
  driver_scan_ended();
}
