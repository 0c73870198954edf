// The exports of libRyTwainUI.so. The nine that the SANE library binds by
// name are declared in sane/twain_ui_api.h, which this header includes; the
// ones below serve the TWAIN application library and Qt hosts.
//
// Threads: every export may be called from any thread. Windows are made only
// on the library's GUI thread: a private one in a host without a Qt
// application, the host's own GUI thread otherwise.
#pragma once

#include "twain_ui_api.h"

extern "C" {
// Lets Qt handle the events pending for the calling thread, once.
void pump_ui_message();
}
