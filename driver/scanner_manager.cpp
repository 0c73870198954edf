// The device manager's one instance, its life, the device-list copies and the events it forwards.
#include "scanner_manager.h"

#include <strings.h>

#include "edition.h"
#include "engine/image_id.h"
#include "engine/kx_scanner_object.h"
#include "lang.h"
#include "platform/driver_config.h"
#include "platform/scanner_log.h"
#include "usb/usb_manager.h"

std::atomic<kx_scanner_event_callback> scanner_manager::callback_{nullptr};
std::atomic<bool> scanner_manager::async_{false};
std::atomic<bool> scanner_manager::read_to_end_{true};

namespace {
// Guards creation and destruction; the published pointer is read without it,
// so that a callback running during the start-up events can reach the
// manager.
std::mutex instance_lock;
std::atomic<scanner_manager*> the_manager{nullptr};
}  // namespace

scanner_manager* scanner_manager::instance(kx_scanner_event_callback callback) {
  if (scanner_manager* m = the_manager.load()) return m;
  std::lock_guard<std::mutex> lock(instance_lock);
  if (scanner_manager* m = the_manager.load()) return m;
  callback_ = callback;
  async_ = callback && callback(nullptr, SCANNER_EVENT_QUERY_ASYNC, nullptr, nullptr, nullptr) == 0;
  reset_image_id();
  auto* created = new scanner_manager();
  the_manager = created;
  // Monitoring starts once the manager can be reached: the first events
  // come at once, on the back end's thread.
  created->usb_->register_hotplug(&scanner_manager::on_hotplug, created);
  log_printf(LOG_LEVEL_DEBUG, "async image transferring is %s\n",
             async_ ? "enabled" : "disabled");
  return created;
}

scanner_manager* scanner_manager::existing() { return the_manager.load(); }

void scanner_manager::destroy() {
  std::lock_guard<std::mutex> lock(instance_lock);
  scanner_manager* gone = the_manager.load();
  if (!gone) return;
  {
    std::lock_guard<std::recursive_mutex> list(gone->list_lock_);
    callback_ = nullptr;
  }
  the_manager = nullptr;
  delete gone;
}

scanner_manager::scanner_manager()
    : rows_(kx::edition::supported_devices()),
      settle_ids_(kx::edition::settle_delay_product_ids()) {
  configured_name_ = read_config_value("devs_name", "name");
  const auto web = kx::edition::maker_web(lang_get_cur_code_page());
  web_text_ = web.text;
  web_url_ = web.url;
  usb_ = usb_manager::instance();
}

scanner_manager::~scanner_manager() {
  // Hot-plug events still in flight find the manager closing; the USB
  // manager's threads are joined before the list goes.
  {
    std::lock_guard<std::recursive_mutex> lock(list_lock_);
    closing_ = true;
  }
  usb_manager::clear();
  std::lock_guard<std::recursive_mutex> lock(list_lock_);
  release_list(devices_);
  login_.clear();
}

void scanner_manager::decide_read_eof(const std::string& file_name) {
  const std::string value =
      read_config_value("read_eof", file_name.empty() ? "first" : file_name.c_str());
  bool on;
  if (!value.empty())
    on = value != "0";
  else
    on = strcasecmp(file_name.c_str(), "simple-scan") != 0 &&
         strcasecmp(file_name.c_str(), "scanimage") != 0;
  read_to_end_ = on;
  log_printf(LOG_LEVEL_ALL, "read image data end with EOF: %s\n", on ? "true" : "false");
}

int scanner_manager::forward_event(kx_scanner* handle, int code, void* data, unsigned* len,
                                   void* reserved) {
  kx_scanner_event_callback callback = callback_;
  return callback ? callback(handle, code, data, len, reserved) : 0;
}

std::vector<scanner_manager::device_entry> scanner_manager::copy_list() {
  std::lock_guard<std::recursive_mutex> lock(list_lock_);
  std::vector<device_entry> copy = devices_;
  for (auto& entry : copy) usbscan::libusb_ref_device(entry.device);
  return copy;
}

void scanner_manager::release_list(std::vector<device_entry>& list) {
  for (auto& entry : list) usbscan::libusb_unref_device(entry.device);
  list.clear();
}

void scanner_manager::on_language_changed() {
  std::lock_guard<std::recursive_mutex> lock(list_lock_);
  for (auto& entry : devices_)
    if (entry.scanner) entry.scanner->on_language_changed();
}

int scanner_manager::get_status(kx_scanner* handle) {
  if (!handle->is_online()) return SCANNER_ERR_DEVICE_NOT_FOUND;
  if (handle->is_idle()) return handle->status();
  return SCANNER_ERR_DEVICE_BUSY;
}
