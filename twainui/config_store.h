// The library-wide scheme store that apply_current_config loads and the
// settings dialog edits, and where scheme files live.
//
// Threads: the store pointer is guarded by its own lock; a caller takes a
// reference and uses the store without the lock.
#pragma once

#include <string>

#include "scanner_cfg.h"

namespace twainui {

// "<roaming folder>/DornellScan/Cfg/", or empty when no absolute folder is known.
std::string config_folder();

// The current store with one reference for the caller, or null before the
// first apply_current_config.
gb::ref_ptr<gb::scanner_cfg> current_store();
// Puts a new store in place; the previous one is released.
void replace_store(gb::scanner_cfg* store);

// A new empty store whose default entry shows the Qt translation of
// "default_setting".
gb::scanner_cfg* make_store();

}  // namespace twainui
