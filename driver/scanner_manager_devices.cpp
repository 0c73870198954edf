// Enumeration, open and close of devices.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "edition.h"
#include "engine/kx_scanner_object.h"
#include "lang.h"
#include "live_handles.h"
#include "open_failure_text.h"
#include "platform/ref_holder.h"
#include "scanner_creators.h"
#include "scanner_manager.h"
#include "usb/usb_io.h"
#include "usb/usb_manager.h"

namespace {
// Lists the known devices for the front end, and opens and closes scanner objects by device name.
// Enumeration and opening work on a referenced copy of the list, which is released on each way
// out, so open takes the list lock only to store the new object in its entry. Closing goes the
// other way round: the handle is withdrawn from the live handles, detached from its entry, then
// closed and deleted.
void copy_text(char (&field)[256], const char* text) {
  snprintf(field, sizeof field, "%s", text ? text : "");
}
}  // namespace

int scanner_manager::enum_devices(scanner_info* array, int* count) {
  if (!count) return SCANNER_ERR_INVALID_PARAMETER;
  std::vector<device_entry> list = copy_list();
  // A null array counts as no room: with one device the caller gets count 1 and the
  // insufficient-memory status, with no device count 0 and success.
  const int room = array ? *count : 0;
  *count = static_cast<int>(list.size());
  int result = 0;
  if (room < *count) {
    result = SCANNER_ERR_INSUFFICIENT_MEMORY;
  } else {
    const char* maker = from_default_language(kx::edition::maker_name, nullptr);
    for (size_t i = 0; i < list.size(); ++i) {
      const auto& row = rows_[list[i].row];
      scanner_info& info = array[i];
      info.vid = row.vendor_id;
      info.pid = row.product_id;
      copy_text(info.name, list[i].name.c_str());
      copy_text(info.vendor, maker);
      // The model text is the product id in hex without prefix or padding, so 0x0a1 gives "a1".
      snprintf(info.model, sizeof info.model, "%x", unsigned(row.product_id));
      copy_text(info.type, row.model_designation);
    }
  }
  release_list(list);
  return result;
}

int scanner_manager::open(kx_scanner** handle, const char* name) {
  if (!handle) return SCANNER_ERR_INVALID_PARAMETER;
  *handle = nullptr;
  if (!name) return SCANNER_ERR_INVALID_PARAMETER;
  std::vector<device_entry> list = copy_list();
  auto entry = std::find_if(list.begin(), list.end(),
                            [&](const device_entry& e) { return e.name == name; });
  if (entry == list.end()) {
    release_list(list);
    return SCANNER_ERR_DEVICE_NOT_FOUND;
  }

  set_open_failure_text("");
  usb_io* opened = nullptr;
  std::string failure;
  int status = usb_->open(entry->device, &opened, &failure);
  // The scanner object takes a reference of its own.
  auto io = ref_holder<usb_io>::adopt(opened);
  kx_scanner* scanner = nullptr;
  if (status == 0) {
    const auto& row = rows_[entry->row];
    // The caller's handle pointer is passed along as well, which is why the failure branch sets it
    // to null again.
    scanner = create_scanner(row, name, io.get(), handle);
    if (scanner) {
      scanner->set_event_callback(&scanner_manager::forward_event);
      scanner->set_async(async_);
      scanner->set_reverse_bw(!async_);
      scanner->set_model_designation(row.model_designation);
      scanner->set_read_to_end(read_to_end_);
      add_live_handle(scanner);
      std::lock_guard<std::recursive_mutex> lock(list_lock_);
      // The entry found above belongs to the copy. The pointer must go into the live list, so the
      // name is looked up again under the lock.
      for (auto& e : devices_)
        if (e.name == name) e.scanner = scanner;
    } else {
      *handle = nullptr;
      status = SCANNER_ERR_DEVICE_NOT_SUPPORT;
    }
  } else {
    set_open_failure_text(failure);
    if (!failure.empty()) {
      // For this event len carries the status code, not the length of the text.
      unsigned len = static_cast<unsigned>(status);
      std::vector<char> text(failure.begin(), failure.end());
      text.push_back('\0');
      forward_event(nullptr, SCANNER_EVENT_ERROR, text.data(), &len, nullptr);
    }
  }
  release_list(list);
  return scanner ? 0 : status;
}

int scanner_manager::close(kx_scanner* handle, bool flag) {
  // Comes before the handle is used at all: a second close of the same handle ends here instead of
  // touching a deleted object.
  if (!remove_live_handle(handle)) return SCANNER_ERR_INVALID_PARAMETER;
  {
    std::lock_guard<std::recursive_mutex> lock(list_lock_);
    for (auto e = devices_.begin(); e != devices_.end(); ++e) {
      if (e->scanner != handle) continue;
      // Detached under the lock before the object is deleted, so that a hot-plug event cannot find
      // a dangling pointer in the list.
      e->scanner = nullptr;
      // The entry stayed only for the object to come back to.
      if (!e->present) {
        usbscan::libusb_unref_device(e->device);
        devices_.erase(e);
      }
      // The loop must end here, since erasing the entry has made the iterator invalid.
      break;
    }
  }
  handle->close(flag);
  delete handle;
  return 0;
}
