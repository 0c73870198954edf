// One clock for the driver's sleeps and time limits. Its scale comes from
// KX_TIME_SCALE (a positive number, 1 when unset or invalid): every span
// handed to scaled(), sleep_for() or deadline_after() is multiplied by it,
// so a test can run the driver's long waits (seconds between polls, 30 s
// limits) in a fraction of the time and still reach every limit.
#pragma once

#include <chrono>

namespace kx::clock {

using steady = std::chrono::steady_clock;
using milliseconds = std::chrono::milliseconds;

// The scale in force; read once per process.
double scale();
// A driver span turned into real time.
steady::duration scaled(milliseconds span);
steady::time_point now();
steady::time_point deadline_after(milliseconds span);
void sleep_for(milliseconds span);
// Real time passed since `since`, in driver milliseconds.
milliseconds elapsed_since(steady::time_point since);

}  // namespace kx::clock
