// How many times slower the sanitizer builds run the same scan: bounds on a
// scan's wall-clock time widen by it.
#pragma once

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
inline constexpr double sanitizer_slowdown = 5;
#else
inline constexpr double sanitizer_slowdown = 1;
#endif
