// The driver's scaled clock: now, deadlines and sleeps.
#include "clock.h"

#include <cmath>
#include <cstdlib>
#include <thread>

namespace kx::clock {

// Stretches or shrinks the driver's waits by one factor taken from the environment, and converts
// measured time back by the same factor. At 0.01 a 30 s span waits 300 ms, and elapsed_since()
// reports those 300 ms as 30000.
double scale() {
  static const double value = [] {
    const char* text = std::getenv("KX_TIME_SCALE");
    if (!text || !*text) return 1.0;
    char* end = nullptr;
    double v = std::strtod(text, &end);
    // The whole text must parse: "0.5x" falls back to 1, as do zero, negative and infinite values.
    return (end && *end == 0 && std::isfinite(v) && v > 0) ? v : 1.0;
  }();
  return value;
}

steady::duration scaled(milliseconds span) {
  return std::chrono::duration_cast<steady::duration>(
      std::chrono::duration<double, std::milli>(double(span.count()) * scale()));
}

steady::time_point now() { return steady::now(); }

steady::time_point deadline_after(milliseconds span) { return now() + scaled(span); }

void sleep_for(milliseconds span) { std::this_thread::sleep_for(scaled(span)); }

milliseconds elapsed_since(steady::time_point since) {
  double real_ms = std::chrono::duration<double, std::milli>(now() - since).count();
  return milliseconds(static_cast<long long>(real_ms / scale()));
}

}  // namespace kx::clock
