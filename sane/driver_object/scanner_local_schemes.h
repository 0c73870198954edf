// The layer's own scheme store (the older form of the scheme classes), kept
// only when the settings interface library offers no show_setting_ui.
#pragma once

#include <sane/sane.h>

namespace gb {
class scanner_cfg;
}

// Records the default value of an option of an open device into the store's
// shared default set: 4 bytes for bool, integer and fixed-point options, the
// text in the driver's default language for strings (an empty one is not
// recorded), nothing for other types.
void record_local_default(gb::scanner_cfg& store, SANE_Handle handle, int number, const SANE_Option_Descriptor& d);
