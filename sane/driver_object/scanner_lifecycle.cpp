// The driver object's life: folders and limits at construction, the open of
// its device, its route entry, and the close.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "device_matching.h"
#include "page_folders.h"
#include "private_profile.h"
#include "sane_manager.h"
#include "sane_paths.h"
#include "sane_config_schm.h"
#include "scanner.h"
#include "scanner_cfg.h"
#include "twain_log.h"
#include "twain_ui_binding.h"

scanner::scanner(int device_id) : device_id_(device_id) {
  option_numbers_.fill(-1);
  final_format_.format = 2;
  fill_api_table();
  if (!twain_ui().show_setting_ui) make_local_schemes();
  make_folders();
  read_memory_limit();
  last_error_ = open();
}

scanner::~scanner() {
  // The data source let the object go: nothing more is reported to it, even
  // while the scan thread below is still ending.
  set_event_callback(nullptr, nullptr);
  // Windows first: a modal box of the scan start returns when they close, so
  // the scan thread ends before the device goes.
  ui_hide();
  if (scan_thread_.joinable()) {
    if (scan_thread_.get_id() == std::this_thread::get_id())
      scan_thread_.detach();
    else
      scan_thread_.join();
  }
  close();
  if (local_schemes_) local_schemes_->remove_all_schemes();
}

// Pages go to a folder private to this process: page numbers restart at
// every scan, and another process may scan into the same data folder.
void scanner::make_folders() {
  const std::string base = layer_data_folder();
  config_dir_ = base + "config/";
  mkdir(config_dir_.c_str(), 0700);
  const std::string imgs = base + "imgs/";
  mkdir(imgs.c_str(), 0700);
  image_dir_ = claim_page_folder(imgs);
  // Without a folder of its own the pages go to the shared one: their files
  // are made exclusively, so no other process's page is touched.
  if (image_dir_.empty()) image_dir_ = imgs;
  remove_abandoned_page_folders(imgs);
}

void scanner::read_memory_limit() {
  const std::string value = kx::profile::read_string(config_dir_ + "debug.cfg", "mem", "max_img", "0");
  const long mb = strtol(value.c_str(), nullptr, 10);
  if (mb > 0) images_.set_memory_limit_mb(static_cast<size_t>(mb));
}

int scanner::open() {
  close();
  const std::vector<std::string> names = list_matching_devices(device_id_);
  device_name_.clear();
  if (names.empty()) return SCANNER_ERR_DEVICE_NOT_FOUND;
  const std::string name = names.size() > 1 ? choose_device(names) : names.front();
  if (name.empty()) return SCANNER_ERR_USER_CANCELED;

  SANE_Handle opened = nullptr;
  const int status = sane_manager::instance()->open_device(name.c_str(), &opened);
  if (status != 0) {
    host_window_ = find_host_window();
    show_message(host_window_, status, kx_scanner_err_description(status), "启动失败", 0);
    return status;
  }
  handle_ = opened;
  route_add(opened, this);
  device_name_ = name;
  const std::string base_name = name.substr(0, name.find(" - "));

  const int result = build_option_map();
  if (local_schemes_) load_local_schemes(base_name);
  if (twain_ui().apply_current_config) {
    char* scheme = twain_ui().apply_current_config(device_name_.c_str(), opened, &api_table_);
    if (scheme && twain_ui().twain_ui_free) twain_ui().twain_ui_free(scheme);
  } else if (local_schemes_) {
    auto scheme = ref_holder<gb::sane_config_schm>::adopt(local_schemes_->get_scheme());
    apply_local_scheme(scheme.get());
  }
  warn_roller();
  return result;
}

void scanner::warn_roller() {
  const SANE_Handle h = handle_;
  sane_manager* manager = sane_manager::existing();
  if (!h || !manager || !twain_ui().show_messagebox_ui) return;
  {
    std::lock_guard<std::recursive_mutex> lock(manager->lock());
    if (!manager->device_of(h)) return;
  }
  SANE_Int count = 0, life = 0;
  if (manager->control_option(h, SANE_OPT_ID_ROLLER_COUNT, SANE_ACTION_GET_VALUE, &count, nullptr) != 0 ||
      manager->control_option(h, SANE_OPT_ID_ROLLER_LIFE, SANE_ACTION_GET_VALUE, &life, nullptr) != 0)
    return;
  if (count < (life / 100) * 99) return;
  host_window_ = find_host_window();
  twain_ui().show_messagebox_ui(
      host_window_, 0,
      "纸轮搓纸次数已超过设计使用范围，扫描过程中搓纸失败、歪斜、搓多张等异常频次可能会明显增多，"
      "请注意及时清洁、并联系设备供应商购买替换纸轮！",
      0);
}

int scanner::close() {
  set_event_callback(nullptr, nullptr);
  ui_hide();
  wait_ui_events();
  route_remove(this);
  if (SANE_Handle h = handle_.exchange(nullptr)) {
    if (sane_manager* manager = sane_manager::existing()) manager->close_device(h);
  }
  derived_counter_ = first_derived_id;
  return 0;
}

int scanner::read_io_text(SANE_Handle handle, unsigned code, std::string& out) {
  out.clear();
  sane_manager* manager = sane_manager::instance();
  unsigned length = 0;
  int status = manager->io_control(handle, code, nullptr, &length);
  if (status != SANE_STATUS_NO_MEM) return status;
  std::vector<char> buffer(length + 4, 0);
  length += 4;
  status = manager->io_control(handle, code, buffer.data(), &length);
  if (status == SANE_STATUS_GOOD) out = buffer.data();
  return status;
}
