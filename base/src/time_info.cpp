// The time exports: tick count, intervals and local time.
#include <ctime>

#include "KxBase.h"

namespace {
// Ticks are nanoseconds of the monotonic clock, so one division turns the difference of two ticks
// into seconds. Local time comes from the wall clock instead: setting that clock moves it, but not
// the ticks.
constexpr double kTicksPerSecond = 1e9;
}

extern "C" KXBASE_API int KxBase_GetTickCount(uint64_t* tick) {
  if (!tick) return KXBASE_ERR_INVALIDARG;
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return KXBASE_ERR_FAIL;
  *tick = static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
  return KXBASE_ERR_OK;
}

extern "C" KXBASE_API int KxBase_GetIntervalSeconds(uint64_t begin, uint64_t end, double* seconds) {
  // An end before the begin is refused, as the unsigned difference would wrap to a huge number;
  // equal ticks give 0.
  if (!seconds || end < begin) return KXBASE_ERR_INVALIDARG;
  *seconds = static_cast<double>(end - begin) / kTicksPerSecond;
  return KXBASE_ERR_OK;
}

extern "C" KXBASE_API int KxBase_GetLocalTime(KxTimeInfo* time) {
  if (!time) return KXBASE_ERR_INVALIDARG;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  if (!localtime_r(&now.tv_sec, &local)) return KXBASE_ERR_FAIL;
  // tm counts years from 1900 and months from 0: March 2024 arrives as 124 and 2.
  time->year = static_cast<uint16_t>(local.tm_year + 1900);
  time->month = static_cast<uint16_t>(local.tm_mon + 1);
  time->day = static_cast<uint16_t>(local.tm_mday);
  time->dayOfWeek = static_cast<uint16_t>(local.tm_wday);
  time->hour = static_cast<uint16_t>(local.tm_hour);
  time->minute = static_cast<uint16_t>(local.tm_min);
  time->second = static_cast<uint16_t>(local.tm_sec);
  time->milliseconds = static_cast<uint16_t>(now.tv_nsec / 1000000);
  return KXBASE_ERR_OK;
}
