// Scanning through the plain exports.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "sane_log.h"
#include "sane_manager.h"
#include "scan_stopper.h"

namespace {

// Reads and drops up to `bytes` bytes of the front page; all pages when bytes is 0.
void discard(kx_scanner* driver, uint64_t bytes) {
  std::vector<char> sink(1 << 20);
  uint64_t left = bytes;
  while (bytes == 0 || left > 0) {
    int n = static_cast<int>(bytes == 0 ? sink.size() : std::min<uint64_t>(left, sink.size()));
    const int status = kx_scanner_read_img_data(driver, sink.data(), &n);
    // "No data" that still brings bytes counts as a successful read; the loop ends on another
    // error or on an empty read. When bytes is 0 this is the only way out.
    if ((status != SCANNER_ERR_OK && status != SCANNER_ERR_NO_DATA) || n <= 0) return;
    // The min keeps the unsigned counter from wrapping below zero, also when bytes is 0 and left
    // stays 0. For 1500000 bytes, full reads take 1048576 and then 451424.
    left -= std::min<uint64_t>(left, static_cast<uint64_t>(n));
  }
}

// After a cancel: waits (bounded) until the stopped scan is over and drops
// every page it left, so the next scan starts clean.
void drain(kx_scanner* driver) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (true) {
    unsigned queued = 0;
    const int status = kx_scanner_control(driver, IO_CTRL_CODE_GET_IMAGE_QUEUE_COUNT, nullptr, &queued);
    if (queued > 0) {
      discard(driver, 0);
      continue;
    }
    // OK with an empty queue is taken as a scan still winding down, so the loop polls again after
    // 10 ms; another status or the time limit ends the wait.
    if (status != SCANNER_ERR_OK || std::chrono::steady_clock::now() > limit) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The status a scan ended with. A fault is told on standard error as well, in
// the driver's words, since a frontend shows only SANE's few statuses; this
// runs once per scan, at the start that finds the scan over.
SANE_Status start_status(int driver_status) {
  if (is_fault(driver_status)) tell_fault(driver_status);
  return to_plain_sane_status(driver_status);
}

}  // namespace

// An option that can't be read counts as 0, so a device without "is-custom-area" is never reported
// as empty. Equal edges are empty too: tl-x 50 with br-x 50 gives true.
bool sane_manager::empty_custom_area(kx_scanner* driver) {
  auto word = [&](const char* name) {
    SANE_Word value = 0;
    return get_value(driver, reinterpret_cast<uintptr_t>(name), copy_value_writer, &value) ? value : 0;
  };
  if (!word("is-custom-area")) return false;
  return word("br-x") <= word("tl-x") || word("br-y") <= word("tl-y");
}

// With callbacks registered this only starts the driver. Otherwise each call prepares one page: it
// clears what the last page or a cancel left, starts the driver, asks for the page size and
// records it in device->frame, from which read counts down.
SANE_Status sane_manager::start(SANE_Handle handle) {
  sane_log(0, "sane_start\n");
  kx_scanner* driver = nullptr;
  bool by_events = false;
  bool drain_first = false;
  uint64_t unread = 0;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    opened_device* device = device_of(handle);
    if (!device) return SANE_STATUS_INVAL;
    driver = device->driver;
    by_events = callback_slot::registered();
    if (!by_events) {
      // take_cancel must stand first. Were frame.cancelled tested before it, the pending flag
      // could stay set and the check after the start would cancel the new scan.
      drain_first = scan_stopper::take_cancel(driver) || device->frame.cancelled;
      // Bytes the frontend left unread must be dropped, or the next page would begin with them. It
      // is saved before the frame is reset.
      if (device->frame.active) unread = device->frame.remaining;
      device->frame = plain_frame{};
    }
  }
  // Unlocked: the driver's start may wait while its threads send events whose
  // handlers call back into the layer.
  if (by_events) return start_status(kx_scanner_start(driver));
  if (drain_first)
    drain(driver);
  else if (unread)
    discard(driver, unread);

  if (empty_custom_area(driver)) {
    sane_log(1, "the custom scan area is empty\n");
    tell_fault("the custom scan area is empty: br-x must lie right of tl-x and br-y below tl-y");
    return SANE_STATUS_INVAL;
  }
  int status = kx_scanner_start(driver);
  if (status != SCANNER_ERR_OK) return start_status(status);
  SANE_Parameters params{};
  status = kx_scanner_get_img_info(driver, &params);
  if (status != SCANNER_ERR_OK) return start_status(status);
  int size = 0;
  // Without a buffer the call only asks for the size of the waiting page; a failure leaves size at
  // 0 and is sorted out below.
  kx_scanner_read_img_data(driver, nullptr, &size);

  std::lock_guard<std::recursive_mutex> guard(lock_);
  // Looked up again because the device may have been closed while the lock was free.
  opened_device* device = device_of(handle);
  if (!device) return SANE_STATUS_INVAL;
  if (scan_stopper::take_cancel(driver)) {
    // take_cancel has used up the flag, so the frame remembers it: read keeps answering
    // "cancelled" and the next start drains.
    device->frame.cancelled = true;
    return SANE_STATUS_CANCELLED;
  }
  if (size <= 0) {
    // The scan ended without a page.
    const int last = kx_scanner_get_status(driver);
    // Neither status explains the missing page, so the frontend is told that there are no more
    // documents.
    if (last == SCANNER_ERR_OK || last == SCANNER_ERR_DEVICE_BUSY) return SANE_STATUS_NO_DOCS;
    return start_status(last);
  }
  // Frontends work out the page from the parameters, so size has to equal lines times row bytes:
  // 3300 lines of 2550 bytes need 8415000. The product is taken in 64 bits so that it can't
  // overflow an int.
  if (params.bytes_per_line <= 0 || params.lines <= 0 ||
      static_cast<uint64_t>(params.bytes_per_line) * static_cast<uint64_t>(params.lines) !=
          static_cast<uint64_t>(size)) {
    sane_log(1, "page of %d bytes does not match %d lines of %d bytes\n", size, params.lines,
             params.bytes_per_line);
    // The page is dropped so that the next start doesn't take it for its own.
    discard(driver, static_cast<uint64_t>(size));
    return SANE_STATUS_IO_ERROR;
  }
  device->frame.active = true;
  device->frame.params = params;
  device->frame.remaining = static_cast<uint64_t>(size);
  return SANE_STATUS_GOOD;
}

// While a page is active its recorded parameters are returned; otherwise the driver is asked,
// without the lock. A 1-bit estimate rounds rows up to whole bytes: 2550 pixels give (2550 + 7) /
// 8 = 319.
SANE_Status sane_manager::get_parameters(SANE_Handle handle, SANE_Parameters* params) {
  kx_scanner* driver = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    opened_device* device = device_of(handle);
    if (!params || !device) return SANE_STATUS_INVAL;
    if (device->frame.active) {
      *params = device->frame.params;
      return SANE_STATUS_GOOD;
    }
    driver = device->driver;
  }
  const int status = kx_scanner_get_img_info(driver, params);
  if (status != SCANNER_ERR_OK) return to_plain_sane_status(status);
  // Before a page the driver estimates 1-bit rows by pixels.
  if (params->depth == 1) params->bytes_per_line = (params->pixels_per_line + 7) / 8;
  return SANE_STATUS_GOOD;
}

SANE_Status sane_manager::read(SANE_Handle handle, SANE_Byte* data, SANE_Int max_length,
                               SANE_Int* length) {
  // Cleared before the checks, so each failing return reports zero bytes.
  if (length) *length = 0;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  opened_device* device = device_of(handle);
  if (!device || !data || !length || max_length < 0) return SANE_STATUS_INVAL;
  kx_scanner* driver = device->driver;
  if (callback_slot::registered()) {
    int n = max_length;
    const int status = kx_scanner_read_img_data(driver, data, &n);
    if ((status == SCANNER_ERR_OK || status == SCANNER_ERR_NO_DATA) && n > 0) {
      *length = n;
      return SANE_STATUS_GOOD;
    }
    // An OK without bytes is turned into "no data", which reaches the frontend as EOF.
    return to_plain_sane_status(status == SCANNER_ERR_OK ? SCANNER_ERR_NO_DATA : status);
  }
  plain_frame& frame = device->frame;
  if (scan_stopper::take_cancel(driver)) {
    frame.cancelled = true;
    frame.active = false;
  }
  if (frame.cancelled) return SANE_STATUS_CANCELLED;
  if (!frame.active || frame.remaining == 0) {
    frame.active = false;
    return SANE_STATUS_EOF;
  }
  // Never asks beyond the current page. With 10000 bytes remaining and room for 32768 it reads at
  // most 10000; once remaining is 0, the next call answers EOF.
  int n = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(max_length), frame.remaining));
  const int status = kx_scanner_read_img_data(driver, data, &n);
  if ((status != SCANNER_ERR_OK && status != SCANNER_ERR_NO_DATA) || n <= 0) {
    frame.active = false;
    sane_log(1, "page ended %llu bytes early (0x%x)\n",
             static_cast<unsigned long long>(frame.remaining), status);
    if (is_fault(status)) tell_fault(status);
    // A page cut short must not end as EOF, since the frontend would take it for complete.
    return status == SCANNER_ERR_OK || status == SCANNER_ERR_NO_DATA ? SANE_STATUS_IO_ERROR
                                                                      : to_plain_sane_status(status);
  }
  frame.remaining -= static_cast<uint64_t>(n);
  *length = n;
  return SANE_STATUS_GOOD;
}

// Takes no lock, as it may run in a signal handler. The frame is left alone here; the next read or
// start picks the cancel up through take_cancel.
void sane_manager::cancel(SANE_Handle handle) { scan_stopper::request(to_driver_handle(handle)); }
