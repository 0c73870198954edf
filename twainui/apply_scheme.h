// Putting a device's options to their automatic values and then to the
// values of a configuration scheme; and the custom area tool's unit, which
// the scheme's extra data of "is-custom-area" carries.
//
// Threads: any thread, with the caller's own handle and table.
#pragma once

#include <sane/sane.h>

#include <atomic>
#include <string>

#include "twain_ui_api.h"

namespace gb {
class sane_config_schm;
}

// 0 millimetres, 1 inches, 2 pixels; kept for the process across dialogs.
extern std::atomic<int> area_unit_index;

// Every option but the language to its automatic value, custom-gamma to the
// initial tone record, then the scheme's values in its order but its language
// (null: only the reset).
void apply_scheme_to_device(SANE_Handle device, const sane_api_table* api, gb::sane_config_schm* scheme);

namespace twainui {

// The text cut to fit limit bytes with its zero, at a UTF-8 character boundary.
std::string fit_utf8(std::string text, size_t limit);

}  // namespace twainui
