// What the SANE library and the settings interface library (libRyTwainUI.so)
// exchange: the table of SANE entry points handed to the settings dialogs,
// the result and progress callbacks, the device candidates, and the nine
// optional exports that the SANE library binds by name.
//
// Both libraries include this header: the settings interface defines its
// exports with the prototypes below (a definition of another type does not
// compile), and the SANE library calls them through pointers of exactly those
// types.
//
// std::function, std::string and std::vector cross this boundary by value
// and by pointer. Both libraries are therefore built by this project, with
// one compiler and one C++ standard library; a settings interface built
// elsewhere cannot be bound.
#pragma once

#include <sane/sane.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sane_ex.h"
#include "sane_invoker.h"

// The SANE entry points of the SANE library, in this order, each of the type
// of the entry point it holds. Entries 3 and 4 hold the extended forms, whose
// option argument is pointer-sized: an option number or fixed id below
// 0x10000, otherwise the address of the option's name. The SANE library
// fills entries 0 to 12; init and exit stay null.
struct sane_api_table {
  decltype(&sane_rysane_get_devices) get_devices;
  decltype(&sane_rysane_open) open;
  decltype(&sane_rysane_close) close;
  decltype(&sane_rysane_get_option_descriptor_ex) get_option_descriptor_ex;
  decltype(&sane_rysane_control_option_ex) control_option_ex;
  decltype(&sane_rysane_get_parameters) get_parameters;
  decltype(&sane_rysane_start) start;
  decltype(&sane_rysane_read) read;
  decltype(&sane_rysane_cancel) cancel;
  decltype(&sane_rysane_set_io_mode) set_io_mode;
  decltype(&sane_rysane_get_select_fd) get_select_fd;
  decltype(&sane_rysane_strstatus) strstatus;
  decltype(&sane_rysane_io_control) io_control;
  decltype(&sane_rysane_init) init;
  decltype(&sane_rysane_exit) exit;
};
static_assert(sizeof(sane_api_table) == 15 * sizeof(void*), "the table holds 15 entry points");

enum ui_result {
  UI_RESULT_CLOSE_INDICATOR = 1,  // progress display closed
  UI_RESULT_CANCEL_SCAN = 2,      // Cancel pressed in the progress display
  UI_RESULT_SCAN = 3,             // Scan pressed in the settings dialog
  UI_RESULT_CLOSE_SETTING = 4,    // settings dialog closed
};
using ui_result_callback = std::function<void(ui_result)>;

// (event, data, value): 8 scanning (data: UTF-8 text or null), 10 one image
// received, 12 finished (data: UTF-8 text or null, value: final status);
// the SANE library also sends 15 with the count of transferred images.
using progress_event_callback = std::function<void(int event, void* data, int value)>;

struct device_candidate {
  int id;              // the SANE library's key, from 1
  std::string name;    // UTF-8
  std::string serial;
};

// close_ui flags; -1 also ends the caller's tie to the library.
enum {
  UI_CLOSE_PROGRESS = 1,
  UI_CLOSE_SETTING = 2,
  UI_CLOSE_MESSAGE_BOX = 4,
  UI_CLOSE_ALL = 7,
};

// The exports of the settings interface library that the SANE library binds.
extern "C" {
// Modal; the id of the chosen candidate, -1 when none is chosen.
int choose_scanner(const std::vector<device_candidate>* devices);
// Loads the device's scheme file and applies its current scheme; the scheme's
// name, freed with twain_ui_free.
char* apply_current_config(const char* device_name, SANE_Handle device, const sane_api_table* api);
// Returns at once; results come through on_result on the library's GUI thread.
int show_setting_ui(SANE_Handle device, host_window_handle parent, const sane_api_table* api,
                    const char* device_name, bool with_scan, ui_result_callback on_result);
// Returns once the display is shown, *notify filled.
int show_progress_ui(host_window_handle parent, ui_result_callback on_result, progress_event_callback* notify);
int show_messagebox_ui(host_window_handle parent, int code, const char* text, int flags);
// Once it returns, no result of a closed settings window is still to come:
// a report not yet made is dropped and one under way has ended (a call from
// inside on_result waits for nothing).
int close_ui(int flags);
void twain_ui_free(void* block);
// 0 when applied.
int apply_given_config(const char* text, SANE_Handle device, const sane_api_table* api);
// The library's scheme store as base64 text, freed with twain_ui_free. The
// library ignores both arguments.
char* get_config_content(const char* device_name, int reserved);
}

using twain_ui_choose_scanner = decltype(&choose_scanner);
using twain_ui_apply_current_config = decltype(&apply_current_config);
using twain_ui_show_setting_ui = decltype(&show_setting_ui);
using twain_ui_show_progress_ui = decltype(&show_progress_ui);
using twain_ui_show_messagebox_ui = decltype(&show_messagebox_ui);
using twain_ui_close_ui = decltype(&close_ui);
using twain_ui_free_fn = decltype(&twain_ui_free);
using twain_ui_apply_given_config = decltype(&apply_given_config);
using twain_ui_get_config_content = decltype(&get_config_content);
