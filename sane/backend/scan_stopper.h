// Stops scans on behalf of sane_rysane_cancel, which frontends call from
// signal handlers: the request only stores the handle in an atomic slot and
// posts a semaphore; a small thread calls the driver's stop, which takes locks
// and may wait.
#pragma once

#include "kx_scanner.h"

namespace scan_stopper {
// Starts and joins the thread (with the manager).
void start();
void stop();
// Async-signal-safe: asks to stop the scan of this driver handle.
void request(kx_scanner* driver);
// True once for a handle whose cancel has not been taken yet.
bool take_cancel(kx_scanner* driver);
// Forgets a handle about to be closed; waits for a stop of it under way.
void forget(kx_scanner* driver);
}  // namespace scan_stopper
