// Time limits of tests, widened in sanitizer builds, which run the same code
// several times slower, and the paper stacks of long scans there.
#pragma once

#include <algorithm>
#include <chrono>

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
inline constexpr int timing_slack = 5;
#else
inline constexpr int timing_slack = 1;
#endif

inline constexpr std::chrono::milliseconds limit_ms(long ms) {
  return std::chrono::milliseconds(ms * timing_slack);
}

// Under ThreadSanitizer every page costs many times its normal time while a
// long stack only repeats the hand-overs its first sheets already made: the
// long scans take a few sheets there (the other builds scan them all).
#if defined(__SANITIZE_THREAD__)
inline constexpr int long_stack(int sheets) { return std::min(sheets, 5); }
#else
inline constexpr int long_stack(int sheets) { return sheets; }
#endif
