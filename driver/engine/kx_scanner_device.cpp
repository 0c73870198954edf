// The USB device a scanner object holds: taken at construction, replaced at
// a reconnect, closed and released at close.
#include "engine/kx_scanner_object.h"

#include "platform/scanner_log.h"
#include "usb/usb_io.h"

void kx_scanner::take_usb_device(usb_io* io) {
  std::lock_guard<std::recursive_mutex> lock(io_lock_);
  usb_ = ref_holder<usb_io>::share(io);
  // A null io leaves status_ at its earlier value, and the next line then sets online_ to false.
  if (usb_) status_ = usb_->last_error();
  online_ = usb_ && status_ == SCANNER_ERR_OK;
}

void kx_scanner::replace_usb_device(usb_io* io) {
  std::lock_guard<std::recursive_mutex> lock(io_lock_);
  usb_ = ref_holder<usb_io>::share(io);
  // Unlike take_usb_device, a null io leaves both status_ and online_ as they were.
  if (usb_) {
    status_ = usb_->last_error();
    online_ = status_ == SCANNER_ERR_OK;
  }
}

void kx_scanner::close_usb_device() {
  std::lock_guard<std::recursive_mutex> lock(io_lock_);
  // The holder keeps its reference after the close, so usb_ still tests true until
  // release_usb_device drops it; neither step changes online_ or status_.
  if (usb_) usb_->close();
}

void kx_scanner::release_usb_device() {
  std::lock_guard<std::recursive_mutex> lock(io_lock_);
  usb_.reset();
}

void kx_scanner::on_device_reconnected() {
  std::lock_guard<std::recursive_mutex> lock(io_lock_);
  if (usb_)
    log_printf(LOG_LEVEL_DEBUG, "%04x:%04x reconnected.\n", usb_->vendor_id(), usb_->product_id());
}
