// The five plain exports through which the TWAIN data source binds the
// library by name.
#include <cstdio>
#include <exception>
#include <string>

#include "device_matching.h"
#include "event_callback_slot.h"
#include "lang.h"
#include "sane_manager.h"
#include "scanner.h"
#include "twain_log.h"
#include "twain_ui_binding.h"
#include "utf16_text.h"

#define BINDING_API __attribute__((visibility("default")))

namespace {

// An error box of open_scanner: the settings interface's when bound, else a
// log line and stderr.
void open_error(const char* text_default_language, int status) {
  const std::string text = from_default_language(text_default_language, nullptr);
  if (twain_ui().show_messagebox_ui) {
    twain_ui().show_messagebox_ui(scanner::find_host_window(), 0, text.c_str(), status);
    return;
  }
  const std::string caption = from_default_language("错误", nullptr);
  twain_log::line(1, "%s: %s\r\n", caption.c_str(), text.c_str());
  fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

}  // namespace

extern "C" {

// 0 when the SANE layer started (the driver is started by the manager),
// 276 when it could not be started.
BINDING_API int initialize(int) {
  try {
    twain_log::open();
    load_twain_ui();
    // In place before the manager starts the driver, so that images come
    // with their event.
    callback_slot::store(&route_scanner_event, nullptr);
    sane_manager::instance();
    return 0;
  } catch (const std::exception& e) {
    twain_log::line(1, "The SANE layer did not start: %s\r\n", e.what());
    return SANE_BINDING_NOT_STARTED;
  }
}

BINDING_API int open_scanner(int device_id, ISaneInvoker** out, bool show_error) {
  if (!out) return SCANNER_ERR_INVALID_PARAMETER;
  try {
    if (list_matching_devices(device_id).empty()) {
      if (show_error) open_error("没有找到扫描仪！", SCANNER_ERR_DEVICE_NOT_FOUND);
      return SCANNER_ERR_DEVICE_NOT_FOUND;
    }
    auto object = ref_holder<scanner>::adopt(new scanner(device_id));
    const int status = object->last_error();
    if (status == 0) {
      *out = object.detach();  // the data source's reference
      return 0;
    }
    object.reset();
    *out = nullptr;
    if (show_error) open_error("打开扫描仪失败。", status);
    return status;
  } catch (const std::exception&) {
    *out = nullptr;
    return SCANNER_ERR_INSUFFICIENT_MEMORY;
  }
}

BINDING_API bool is_scanner_online(int device_id) {
  try {
    return !list_matching_devices(device_id).empty();
  } catch (const std::exception&) {
    return false;
  }
}

BINDING_API int uninitialize(int) {
  callback_slot::clear();
  sane_manager::destroy();
  twain_log::close();
  unload_twain_ui();
  return 0;
}

BINDING_API void log_info(const wchar_t* text, int level) {
  try {
    twain_log::write(wide_to_utf16(text), level);
  } catch (const std::exception&) {
    // A line that cannot be converted is lost; the caller is not told.
  }
}

}  // extern "C"
