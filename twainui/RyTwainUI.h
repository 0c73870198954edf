// The exports of libRyTwainUI.so. The nine that the SANE library binds by
// name are declared in sane/twain_ui_api.h, which this header includes; the
// ones below serve the TWAIN application library and Qt hosts.
//
// Threads: every export may be called from any thread. Windows are made only
// on the library's GUI thread: a private one in a host without a Qt
// application, the host's own GUI thread otherwise.
#pragma once

#include "twain/twain_types.h"
#include "twain_ui_api.h"

extern "C" {
// Modal: lists the SANE back ends (names[i] with library paths[i], up to the
// first null of either array); the chosen one is loaded and its entry points
// resolved: *library (a KxDll the caller destroys), *table and name (a buffer
// that holds the longest name with its zero). A cancel gives null, an all-null
// table and "". No host of this system calls it.
int show_srclist_ui(const char** names, const char** paths, host_window_handle parent, void** library,
                    sane_api_table* table, char* name);
// Modal: lists count TWAIN identities, the last one named default_name
// preselected; *out gets the chosen one, all zero after a cancel.
int show_twain_srclist_ui(const Twpp::TW_IDENTITY* first, int count, const char* default_name, host_window_handle parent,
                          Twpp::TW_IDENTITY* out);
// Lets Qt handle the events pending for the calling thread, once.
void pump_ui_message();
}
