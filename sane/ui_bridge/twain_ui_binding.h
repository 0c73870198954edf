// The process-wide binding of the settings interface library: loaded by
// initialize, forgotten and unloaded by uninitialize. Each entry point is
// null when the library or that export is missing; callers test it before
// every call and fall back as their operation says.
#pragma once

#include "twain_ui_api.h"

struct twain_ui_binding {
  void* module = nullptr;
  twain_ui_choose_scanner choose_scanner = nullptr;
  twain_ui_apply_current_config apply_current_config = nullptr;
  twain_ui_show_setting_ui show_setting_ui = nullptr;
  twain_ui_show_progress_ui show_progress_ui = nullptr;
  twain_ui_show_messagebox_ui show_messagebox_ui = nullptr;
  twain_ui_close_ui close_ui = nullptr;
  twain_ui_free_fn twain_ui_free = nullptr;
  twain_ui_apply_given_config apply_given_config = nullptr;
  twain_ui_get_config_content get_config_content = nullptr;
};

// The current binding. Changed only by load_twain_ui and unload_twain_ui,
// which the binding exports run while no driver object exists.
const twain_ui_binding& twain_ui();

// Loads "libRyTwainUI.so" from the library's own folder and binds its nine
// exports; a library that cannot be loaded is logged and leaves them null.
void load_twain_ui();
// close_ui(-1) when bound, then forgets the entry points and unloads.
void unload_twain_ui();

// Tests put a fake binding in place (and an empty one back).
void set_twain_ui_for_test(const twain_ui_binding& binding);
