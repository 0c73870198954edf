// Time limits of tests, widened in sanitizer builds, which run the same code
// several times slower.
#pragma once

#include <chrono>

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
inline constexpr int timing_slack = 5;
#else
inline constexpr int timing_slack = 1;
#endif

inline constexpr std::chrono::milliseconds limit_ms(long ms) {
  return std::chrono::milliseconds(ms * timing_slack);
}
