// Arrival and departure of devices: naming, reattaching an open object to
// its returning device, and events 4 and 5.
#include <algorithm>
#include <cstdio>

#include "edition.h"
#include "engine/kx_scanner_object.h"
#include "platform/clock.h"
#include "platform/ref_holder.h"
#include "platform/scanner_log.h"
#include "scanner_manager.h"
#include "usb/usb_io.h"
#include "usb/usb_manager.h"

// Keeps the device list in step with hot-plug events and reports the changes to the front end.
// on_hotplug turns the user pointer back into the manager and hands over to the arrival or
// departure step, which both hold the list lock and do nothing once the manager is closing. A
// departing device loses its entry unless a scanner object is open on it; then the entry stays,
// marked absent, so that a later arrival of the same row can give the object a new USB connection.
void scanner_manager::on_hotplug(int event, usbscan::libusb_device* device, int vid, int pid,
                                 void* user) {
  auto* self = static_cast<scanner_manager*>(user);
  if (event == USB_EVENT_DEVICE_ARRIVED)
    self->device_arrived(device, vid, pid);
  else if (event == USB_EVENT_DEVICE_LEFT)
    self->device_left(device);
}

int scanner_manager::find_row(int vid, int pid) const {
  const auto& rows = rows_;
  const bool choose_by_name = vid == kx::edition::brand_vendor_id && !configured_name_.empty();
  int found = -1;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].vendor_id != vid || rows[i].product_id != pid) continue;
    found = static_cast<int>(i);
    // Without a choice by name the first match wins. With it the search goes on, so if rows 2 and
    // 5 match the ids and neither carries the configured name, the result is 5.
    if (!choose_by_name || configured_name_ == rows[i].model_designation) break;
  }
  return found;
}

void scanner_manager::send_device_event(int code, kx_scanner* handle, const std::string& name,
                                        int row, int reconnected, unsigned* len) {
  const auto& r = rows_[row];
  char vendor[8], product[8];
  snprintf(vendor, sizeof vendor, "%x", unsigned(r.vendor_id));
  snprintf(product, sizeof product, "%x", unsigned(r.product_id));
  // The event data points to local buffers and to the caller's name, so a callback that wants to
  // keep the texts must copy them.
  device_event_info info{name.c_str(), vendor, product, r.model_designation, reconnected};
  forward_event(handle, code, &info, len, nullptr);
}

void scanner_manager::device_arrived(usbscan::libusb_device* device, int vid, int pid) {
  std::lock_guard<std::recursive_mutex> lock(list_lock_);
  // The destructor sets the flag under this same lock before it stops the USB threads, so a late
  // event leaves the list alone.
  if (closing_) return;
  const int row = find_row(vid, pid);
  if (row < 0) return;

  // The device pointer is tried first. A replugged device usually comes with a new pointer, so the
  // second search takes the first entry of the same row whose open object is offline.
  auto entry = std::find_if(devices_.begin(), devices_.end(),
                            [&](const device_entry& e) { return e.device == device; });
  if (entry != devices_.end()) {
    entry->row = row;
  } else {
    entry = std::find_if(devices_.begin(), devices_.end(), [&](const device_entry& e) {
      return e.row == row && e.scanner && !e.scanner->is_online();
    });
  }

  if (entry != devices_.end() && entry->scanner && !entry->scanner->is_online()) {
    int status = 0;
    reattach(*entry, device, pid, &status);
    // For a returning device len carries the status of the reopening, not the size of the event
    // data; the reconnected flag is 1 only when that status is 0.
    unsigned len = static_cast<unsigned>(status);
    send_device_event(SCANNER_EVENT_DEVICE_ARRIVED, entry->scanner, entry->name, row,
                      status == 0 ? 1 : 0, &len);
    return;
  }

  unsigned len = sizeof(device_event_info);
  const char* product_name = rows_[row].product_name;
  if (entry != devices_.end()) {
    entry->present = true;
    send_device_event(SCANNER_EVENT_DEVICE_ARRIVED, nullptr, product_name, row, 0, &len);
    return;
  }

  device_entry added;
  // The entry's own reference keeps the device alive, so its address cannot pass to another device
  // while later events are matched by pointer.
  added.device = usbscan::libusb_ref_device(device);
  added.row = row;
  added.name = product_name;
  // The first device of a row keeps the plain product name. A second one gets " - 1"; the counter
  // is shared by all rows and never goes back, so the next duplicate of another model gets " - 2".
  if (std::any_of(devices_.begin(), devices_.end(),
                  [&](const device_entry& e) { return e.row == row; })) {
    char suffix[16];
    snprintf(suffix, sizeof suffix, " - %u", name_counter_++);
    added.name += suffix;
  }
  devices_.push_back(added);
  log_printf(LOG_LEVEL_DEBUG, "%s connected.\n", added.name.c_str());
  send_device_event(SCANNER_EVENT_DEVICE_ARRIVED, nullptr, added.name, row, 0, &len);
}

void scanner_manager::reattach(device_entry& entry, usbscan::libusb_device* device, int pid,
                               int* status) {
  // The new reference is taken before the old one is dropped, because both may be the same device
  // and its last reference must not go in between.
  usbscan::libusb_ref_device(device);
  usbscan::libusb_unref_device(entry.device);
  entry.device = device;
  entry.present = true;
  // Devices with a listed product id get one second before they are opened. The caller holds the
  // list lock, so other users of the list wait as well.
  if (std::find(settle_ids_.begin(), settle_ids_.end(), pid) != settle_ids_.end())
    kx::clock::sleep_for(std::chrono::milliseconds(1000));

  usb_io* opened = nullptr;
  *status = usb_->open(device, &opened);
  // The scanner object takes a reference of its own.
  auto io = ref_holder<usb_io>::adopt(opened);
  const auto& row = rows_[entry.row];
  log_printf(LOG_LEVEL_WARNING, "[%04x:%04x]%s re-connected.\n", unsigned(pid),
             unsigned(row.vendor_id), entry.name.c_str());
  // After a failed open the object keeps its former USB device and is not marked online here, so a
  // further arrival can try again.
  if (*status == 0) {
    kx_scanner* scanner = entry.scanner;
    scanner->set_online(false);
    if (io) {
      {
        // The lock covers only the exchange of the USB device and is released before the
        // reconnection step. It is taken after the list lock, as the lock order demands.
        std::lock_guard<std::recursive_mutex> io_lock(scanner->io_lock());
        scanner->replace_usb_device(io.get());
      }
      scanner->on_device_reconnected();
    }
  }
}

void scanner_manager::device_left(usbscan::libusb_device* device) {
  std::lock_guard<std::recursive_mutex> lock(list_lock_);
  if (closing_) return;
  auto entry = std::find_if(devices_.begin(), devices_.end(),
                            [&](const device_entry& e) { return e.device == device; });
  // An entry kept for an open object is already marked absent; a repeated departure ends here and
  // sends no second event.
  if (entry == devices_.end() || !entry->present) return;
  log_printf(LOG_LEVEL_DEBUG, "%s Dis-connected.\n", entry->name.c_str());
  kx_scanner* scanner = entry->scanner;
  // Name and row are copied because the entry may be erased before the event is sent.
  const std::string name = entry->name;
  const int row = entry->row;
  if (scanner) {
    std::lock_guard<std::recursive_mutex> io_lock(scanner->io_lock());
    scanner->set_online(false);
    if (usb_io* io = scanner->usb_device()) {
      io->close();
      io->set_last_error(SCANNER_ERR_DEVICE_NOT_FOUND);
    }
    // The entry keeps its device reference, which is given back by close, by reattach or when the
    // manager is destroyed.
    entry->present = false;
  } else {
    usbscan::libusb_unref_device(entry->device);
    devices_.erase(entry);
  }
  unsigned len = sizeof(device_event_info);
  send_device_event(SCANNER_EVENT_DEVICE_LEFT, scanner, name, row, 0, &len);
}
