// The scanner objects handed out by kx_scanner_open and not closed yet, so
// that a null, stale or foreign handle is refused instead of followed.
#pragma once

#include "kx_scanner.h"

void add_live_handle(kx_scanner* handle);
// False when the handle was not live.
bool remove_live_handle(kx_scanner* handle);
bool is_live_handle(kx_scanner* handle);
