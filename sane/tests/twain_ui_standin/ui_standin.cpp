// A stand-in for the settings interface library: each export that the build
// asks for (STANDIN_CHOOSE, STANDIN_CONFIG, STANDIN_SETTING, STANDIN_PROGRESS,
// STANDIN_MESSAGE, STANDIN_CLOSE) records its call in the probe and answers
// from it; the others are missing, as in a partial library.
#include <cstdlib>
#include <cstring>

#include "ui_standin_probe.h"

#ifdef STANDIN_CONFIG
namespace {

char* copy_of(const std::string& text) {
  char* block = static_cast<char*>(malloc(text.size() + 1));
  memcpy(block, text.c_str(), text.size() + 1);
  return block;
}

}  // namespace
#endif

extern "C" {

// Present in every variant: the library loads even when none of the bound
// exports is there.
STANDIN_API void pump_ui_message() {}

#ifdef STANDIN_CHOOSE
STANDIN_API int choose_scanner(const std::vector<device_candidate>* devices) {
  ui_standin_probe& probe = standin_probe();
  {
    std::lock_guard<std::mutex> guard(probe.lock);
    probe.candidates = *devices;
  }
  probe.record("choose_scanner");
  std::lock_guard<std::mutex> guard(probe.lock);
  return probe.choose_answer;
}
#endif

#ifdef STANDIN_CONFIG
// Reads the device's product id by fixed id and an option by its name
// through the extended entries, as the settings interface does.
STANDIN_API char* apply_current_config(const char* device_name, SANE_Handle device, const sane_api_table* api) {
  SANE_Int product = -1;
  if (api->control_option_ex(device, SANE_OPT_ID_PID, SANE_ACTION_GET_VALUE, &product, nullptr) != SANE_STATUS_GOOD)
    product = -1;
  const SANE_Option_Descriptor* by_name =
      api->get_option_descriptor_ex(device, reinterpret_cast<uintptr_t>("resolution"));
  ui_standin_probe& probe = standin_probe();
  {
    std::lock_guard<std::mutex> guard(probe.lock);
    probe.applied_device = device_name;
    probe.applied_handle = device;
    probe.table = *api;
    probe.product_id = product;
    probe.option_by_name = by_name && by_name->name ? by_name->name : "";
  }
  probe.record("apply_current_config");
  return copy_of("默认设置");
}

STANDIN_API int apply_given_config(const char* text, SANE_Handle, const sane_api_table*) {
  ui_standin_probe& probe = standin_probe();
  {
    std::lock_guard<std::mutex> guard(probe.lock);
    probe.given_text = text;
  }
  probe.record("apply_given_config");
  std::lock_guard<std::mutex> guard(probe.lock);
  return probe.given_answer;
}

STANDIN_API char* get_config_content(const char*, int) {
  ui_standin_probe& probe = standin_probe();
  probe.record("get_config_content");
  std::lock_guard<std::mutex> guard(probe.lock);
  return probe.has_content ? copy_of(probe.content) : nullptr;
}

STANDIN_API void twain_ui_free(void* block) {
  free(block);
  ui_standin_probe& probe = standin_probe();
  {
    std::lock_guard<std::mutex> guard(probe.lock);
    ++probe.freed;
  }
  probe.record("twain_ui_free");
}
#endif

#ifdef STANDIN_SETTING
STANDIN_API int show_setting_ui(SANE_Handle device, host_window_handle parent, const sane_api_table*,
                                const char* device_name, bool with_scan, ui_result_callback on_result) {
  ui_standin_probe& probe = standin_probe();
  {
    std::lock_guard<std::mutex> guard(probe.lock);
    probe.setting_handle = device;
    probe.setting_parent = parent;
    probe.setting_device = device_name;
    probe.with_scan = with_scan;
    probe.setting_result = std::move(on_result);
  }
  probe.record("show_setting_ui");
  return 0;
}
#endif

#ifdef STANDIN_PROGRESS
STANDIN_API int show_progress_ui(host_window_handle, ui_result_callback on_result, progress_event_callback* notify) {
  ui_standin_probe& probe = standin_probe();
  *notify = [](int event, void*, int value) { standin_probe().record_progress(event, value); };
  {
    std::lock_guard<std::mutex> guard(probe.lock);
    probe.progress_result = std::move(on_result);
  }
  probe.record("show_progress_ui");
  return 0;
}
#endif

#ifdef STANDIN_MESSAGE
STANDIN_API int show_messagebox_ui(host_window_handle, int code, const char* text, int) {
  ui_standin_probe& probe = standin_probe();
  {
    std::lock_guard<std::mutex> guard(probe.lock);
    probe.messages.push_back(std::to_string(code) + ": " + (text ? text : ""));
  }
  probe.record("show_messagebox_ui");
  return 0;
}
#endif

#ifdef STANDIN_CLOSE
// Closing a display detaches it: its result callback is dropped.
STANDIN_API int close_ui(int flags) {
  ui_standin_probe& probe = standin_probe();
  ui_result_callback setting, progress;
  {
    std::lock_guard<std::mutex> guard(probe.lock);
    if (flags & UI_CLOSE_PROGRESS) progress.swap(probe.progress_result);
    if (flags & UI_CLOSE_SETTING) setting.swap(probe.setting_result);
  }
  probe.record("close_ui(" + std::to_string(flags) + ")");
  return 0;
}
#endif

}  // extern "C"
