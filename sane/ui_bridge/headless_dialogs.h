// The last tier of the fallback windows, for a process without a display or
// without the window library: nothing is shown, messages go to the log, the
// settings window reports "closed" at once and the progress window "closed"
// at the end of the scan (at once after an error, else after the delay a
// window would wait), each from a reporting thread of its own.
#pragma once

#include <chrono>

#include "fallback_dialogs.h"

// How long a progress window waits after a scan that went well.
constexpr std::chrono::milliseconds headless_close_delay{3000};

// The process's headless maker.
fallback_dialogs* headless_dialog_maker();
