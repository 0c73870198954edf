// What the SANE library and the settings interface library (libRyTwainUI.so)
// exchange: the table of SANE entry points handed to the settings dialogs,
// the result and progress callbacks, the device candidates, and the nine
// optional exports that the SANE library binds.
//
// std::function, std::string and std::vector cross this boundary, so both
// libraries are built by this project with one compiler and standard library.
#pragma once

#include <sane/sane.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sane_invoker.h"

// The SANE entry points of the SANE library, in this order. Entries 3 and 4
// are the extended forms, whose option argument is an option number or fixed
// id below 0x10000 and otherwise the address of the option's name.
struct sane_api_table {
  SANE_Status (*get_devices)(const SANE_Device*** list, SANE_Bool local_only);
  SANE_Status (*open)(SANE_String_Const name, SANE_Handle* handle);
  SANE_Status (*close)(SANE_Handle handle);
  const SANE_Option_Descriptor* (*get_option_descriptor_ex)(SANE_Handle handle, uintptr_t option);
  SANE_Status (*control_option_ex)(SANE_Handle handle, uintptr_t option, SANE_Action action,
                                   void* value, SANE_Int* info);
  SANE_Status (*get_parameters)(SANE_Handle handle, SANE_Parameters* params);
  SANE_Status (*start)(SANE_Handle handle);
  SANE_Status (*read)(SANE_Handle handle, SANE_Byte* buffer, SANE_Int max_length, SANE_Int* length);
  void (*cancel)(SANE_Handle handle);
  SANE_Status (*set_io_mode)(SANE_Handle handle, SANE_Bool non_blocking);
  SANE_Status (*get_select_fd)(SANE_Handle handle, SANE_Int* fd);
  SANE_String_Const (*strstatus)(SANE_Status status);
  SANE_Status (*io_control)(SANE_Handle handle, unsigned code, void* data, unsigned* length);
  SANE_Status (*init)(SANE_Int* version_code, SANE_Auth_Callback authorize);
  void (*exit)();
};

enum ui_result {
  UI_RESULT_CLOSE_INDICATOR = 1,
  UI_RESULT_CANCEL_SCAN = 2,
  UI_RESULT_SCAN = 3,
  UI_RESULT_CLOSE_SETTING = 4,
};
using ui_result_callback = std::function<void(ui_result)>;

// (event, data, value): 8 scanning (data: UTF-8 text or null), 10 one image
// received, 12 finished (data: UTF-8 text or null, value: final status);
// the SANE library also sends 15 with the count of transferred images.
using progress_event_callback = std::function<void(int event, void* data, int value)>;

struct device_candidate {
  int id;
  std::string name;    // UTF-8
  std::string serial;
};

// The exports of the settings interface library, each optional.
extern "C" {
typedef int (*twain_ui_choose_scanner)(const std::vector<device_candidate>* devices);
typedef char* (*twain_ui_apply_current_config)(const char* device_name, SANE_Handle device,
                                                const sane_api_table* api);
typedef int (*twain_ui_show_setting_ui)(SANE_Handle device, host_window_handle parent,
                                        const sane_api_table* api, const char* device_name,
                                        bool with_scan, ui_result_callback on_result);
typedef int (*twain_ui_show_progress_ui)(host_window_handle parent, ui_result_callback on_result,
                                         progress_event_callback* notify);
typedef int (*twain_ui_show_messagebox_ui)(host_window_handle parent, int code, const char* text,
                                           int flags);
typedef int (*twain_ui_close_ui)(int flags);
typedef void (*twain_ui_free_fn)(void* block);
typedef int (*twain_ui_apply_given_config)(const char* text, SANE_Handle device,
                                           const sane_api_table* api);
// The library ignores both arguments.
typedef char* (*twain_ui_get_config_content)(const char* device_name, int reserved);
}

// close_ui flags.
enum {
  UI_CLOSE_PROGRESS = 1,
  UI_CLOSE_SETTING = 2,
  UI_CLOSE_MESSAGE_BOX = 4,
  UI_CLOSE_ALL = 7,
};
